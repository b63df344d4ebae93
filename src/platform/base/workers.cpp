#include "platform/base/workers.h"

#include <sched.h>

#include <algorithm>

namespace cf {

Workers::Workers(int threads) {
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
    {
        std::lock_guard lock(mutex_);
        call_ = call;
        job_ = job;
        pieces_ = pieces;
        next_.store(0, std::memory_order_relaxed);
        busy_ = static_cast<int>(threads_.size());
        ++generation_;
    }
    wake_.notify_all();
    takePieces();
    // The job lives in the caller's frame: every thread must be done with it before returning.
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return busy_ == 0; });
}

void Workers::takePieces() {
    for (int i = next_.fetch_add(1, std::memory_order_relaxed); i < pieces_;
         i = next_.fetch_add(1, std::memory_order_relaxed)) {
        call_(job_, i);
    }
}

void Workers::serve() {
    uint64_t served = 0;
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || generation_ != served; });
            if (stopping_) return;
            served = generation_;
        }
        takePieces();
        std::lock_guard lock(mutex_);
        if (--busy_ == 0) done_.notify_one();
    }
}

}  // namespace cf
