/*
 * Splits a job into numbered pieces shared between a fixed set of threads and the caller.
 * runPieces() publishes the job under the mutex and wakes the threads; all of them then claim
 * pieces from one atomic word, and the caller waits until every piece is finished. There is room
 * for one job only, so calls to runPieces() must not overlap.
 */
#include "platform/base/workers.h"

#include <sched.h>

#include <algorithm>

#include "platform/base/threads.h"

namespace cf {

Workers::Workers(int threads) {
    // The caller works too, so 4 starts three threads and 1 or less starts none.
    const int extra = std::max(threads, 1) - 1;
    threads_.reserve(static_cast<size_t>(extra));
    for (int i = 0; i < extra; ++i) threads_.emplace_back([this] { serve(); });
}

Workers::~Workers() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
}

int Workers::availableCores() {
    if constexpr (!kThreadsAvailable) return 1;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(CPU_COUNT(&set), 1);
    return static_cast<int>(std::max(std::thread::hardware_concurrency(), 1u));
}

void Workers::runPieces(int pieces, Call call, void* job) {
    if (pieces <= 0) return;
    if (threads_.empty() || pieces == 1) {
        for (int i = 0; i < pieces; ++i) call(job, i);
        return;
    }
    Job now{};
    {
        std::lock_guard lock(mutex_);
        current_ = {current_.generation + 1, call, job, pieces};
        now = current_;
        finished_.store(0, std::memory_order_relaxed);
        // The upper half holds the generation and the lower half the next piece, so one
        // compare-and-swap checks both.
        claim_.store(uint64_t{now.generation} << 32, std::memory_order_release);
    }
    wake_.notify_all();
    takePieces(now);
    // The job lives in the caller's frame: every piece must be done with it before returning.
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return finished_.load(std::memory_order_acquire) == pieces; });
}

void Workers::takePieces(const Job& job) {
    for (;;) {
        uint64_t claim = claim_.load(std::memory_order_acquire);
        do {
            // A thread that wakes late finds another generation and leaves, without calling into a
            // job whose frame is gone.
            if (claim >> 32 != job.generation ||
                static_cast<int>(claim & 0xffffffffu) >= job.pieces) {
                return;
            }
        } while (!claim_.compare_exchange_weak(claim, claim + 1, std::memory_order_acq_rel));
        job.call(job.job, static_cast<int>(claim & 0xffffffffu));
        if (finished_.fetch_add(1, std::memory_order_acq_rel) + 1 == job.pieces) {
            // Taking the lock between the count and the notice means the caller is either
            // still to test the count or already waiting: it cannot miss the notice.
            { std::lock_guard lock(mutex_); }
            done_.notify_one();
        }
    }
}

void Workers::serve() {
    uint32_t served = 0;
    for (;;) {
        Job job{};
        {
            std::unique_lock lock(mutex_);
            // Comparing generations means a job published before this thread began to wait is
            // still noticed.
            wake_.wait(lock, [&] { return stopping_ || current_.generation != served; });
            if (stopping_) return;
            job = current_;
            served = job.generation;
        }
        takePieces(job);
    }
}

}  // namespace cf
