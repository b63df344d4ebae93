#pragma once
// A small pool of threads for work that splits into independent pieces within one frame (the
// bands of the screen the compositor draws). The calling thread takes pieces too, so a pool of n
// starts n − 1 threads and a pool of one starts none and runs everything in the caller. Running
// a job allocates nothing: the job is passed by reference and the pieces are handed out by an
// atomic counter.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace cf {

class Workers {
public:
    // `threads` in all, the caller included; at least one.
    explicit Workers(int threads);
    // Wakes the threads, lets them finish and joins them.
    ~Workers();
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;

    int size() const { return static_cast<int>(threads_.size()) + 1; }

    // Calls job(i) once for every i in [0, pieces), spread over the pool, and returns when all
    // have returned. Pieces run in no particular order and must not depend on one another. Not
    // to be called from inside a job, nor from two threads at once.
    template <class Job>
    void run(int pieces, Job& job) {
        runPieces(
            pieces, [](void* j, int i) { (*static_cast<Job*>(j))(i); }, &job);
    }

    // The cores this process may run on (its affinity mask, so `taskset` is respected).
    static int availableCores();

private:
    using Call = void (*)(void*, int);
    // A job as a thread saw it when it woke.
    struct Job {
        uint32_t generation;
        Call call;
        void* job;
        int pieces;
    };
    void runPieces(int pieces, Call call, void* job);
    void serve();
    void takePieces(const Job& job);

    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    bool stopping_ = false;
    Job current_{};  // the newest job; its generation counts jobs
    // The generation of the job being handed out (high half) and its next piece (low half): a
    // thread that wakes after its job is over finds another generation and takes nothing, so the
    // caller waits for the pieces only, never for a thread that is slow to wake.
    std::atomic<uint64_t> claim_{0};
    std::atomic<int> finished_{0};  // pieces of the current job done
};

}  // namespace cf
