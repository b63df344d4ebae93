#pragma once
// Keeps waiting routines so that a frame costs in proportion to the routines that wake: game-second
// waits sit in a timing wheel of short buckets (far wake times in a heap until they come near),
// frame waits and condition waits in lists. Stale entries of stopped routines are skipped by a
// generation check instead of being searched for. Any wait is safe: one that would end past the
// horizon of a run (or is not a number) never ends.
//
// Once the number of waiting routines has peaked, a frame allocates nothing: the buckets share
// one pool of fixed-size chunks, and the per-frame lists keep their capacity from frame to frame.

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/core/routine.h"

namespace cf {

class Scheduler {
public:
    Scheduler();
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    static Scheduler* current();

    // Game time and frame number that new waits are measured from.
    void setClock(double gameTime, uint64_t frame);
    // Moves an idle scheduler (nothing waits yet) to a clock that has run before, as if it had
    // served every frame up to it.
    void resumeAt(double gameTime, uint64_t frame);
    double now() const { return now_; }
    uint64_t frame() const { return frame_; }

    // Runs a fresh routine to its first wait, or resumes a stopped one at once. Does nothing for
    // one that runs or has ended.
    void start(Routine::Handle h, Behaviour* host);
    // Takes a waiting routine off the schedule; it keeps its frame.
    void stop(Routine::promise_type& p);
    // The coroutine is about to be destroyed.
    void forget(Routine::promise_type& p);
    // Frees a routine whose owner is gone, now or, if it is running, once it suspends.
    void discard(Routine::Handle h);

    // Resumes every routine whose wait is over (step 5 of the frame).
    void runFrame();

    // Called by the awaiters.
    void scheduleSeconds(Routine::promise_type& p, double seconds);
    void scheduleFrame(Routine::promise_type& p);
    void scheduleWhile(Routine::promise_type& p, std::function<bool()> condition);

    size_t waitingCount() const { return waiting_; }

private:
    struct Slot {
        Routine::promise_type* promise = nullptr;
        uint32_t generation = 0;
    };
    // A game-second wait. Waits shorter than the epsilon become frame waits, so a timed entry is
    // never due in the frame that queued it.
    struct Timed {
        double wake;
        uint32_t slot;
        uint32_t generation;
    };
    struct Woken {
        uint32_t slot;
        uint32_t generation;
    };
    struct Framed {
        uint64_t frame;
        uint32_t slot;
        uint32_t generation;
    };
    struct Conditional {
        uint64_t frame;
        uint32_t slot;
        uint32_t generation;
        std::function<bool()> condition;
    };
    // A bucket's entries, in the order queued, are a chain of chunks drawn from one pool: the
    // wheel's memory follows the waits in flight, not the busiest moment each bucket has seen.
    static constexpr uint32_t kNoChunk = UINT32_MAX;
    struct TimedChunk {
        static constexpr uint32_t kEntries = 15;  // with the header, four cache lines
        uint32_t count = 0;
        uint32_t next = kNoChunk;
        Timed entries[kEntries];
    };
    struct Bucket {
        uint32_t head = kNoChunk;
        uint32_t tail = kNoChunk;
    };

    static constexpr int kBucketsPerSecond = 128;
    static constexpr int64_t kWheelSize = 1024;  // 8 s ahead; later waits wait in the heap

    uint32_t slotOf(Routine::promise_type& p);
    bool live(uint32_t slot, uint32_t generation) const {
        return slots_[slot].generation == generation && slots_[slot].promise != nullptr;
    }
    void markWaiting(Routine::promise_type& p);
    void insertTimed(const Timed& t);
    void placeIncoming();
    void appendToBucket(int64_t bucket, const Timed& t);
    // Moves the due entries of a bucket to ready_ and drops its stale ones, keeping the order.
    void collectBucket(Bucket& bucket, double due);
    uint32_t takeChunk();
    void releaseChunks(uint32_t first);
    void wake(uint32_t slot, uint32_t generation);
    template <class Entry>
    void wakeAll(const std::vector<Entry>& entries);
    void resume(Routine::promise_type& p);
    void afterResume(Routine::promise_type& p);
    void linkHost(Routine::promise_type& p, Behaviour* host);
    void unlinkHost(Routine::promise_type& p);
    void destroy(Routine::promise_type& p);
    static int64_t bucketOf(double t);

    std::vector<Slot> slots_;
    std::vector<uint32_t> freeSlots_;
    // Game-second waits begun since the last frame, placed in the wheel at the start of the next
    // one, in the order begun: as they wait at least until then, nothing misses them, and a
    // frame's wakes stay a tight loop of resumptions.
    std::vector<Timed> incoming_;
    std::vector<Bucket> wheel_;
    std::vector<TimedChunk> chunks_;
    uint32_t freeChunks_ = kNoChunk;
    std::vector<Timed> far_;  // min-heap by wake time
    int64_t nextBucket_ = 0;
    std::vector<Framed> framed_;
    std::vector<Conditional> conditional_;
    // What runFrame collects before it resumes any routine, and the lists it sorts out of.
    std::vector<Woken> ready_;
    std::vector<Framed> frameReady_;
    std::vector<Framed> conditionReady_;
    std::vector<Framed> framedSorting_;
    std::vector<Conditional> conditionalSorting_;
    bool inRunFrame_ = false;
    size_t waiting_ = 0;
    double now_ = 0;
    uint64_t frame_ = 0;
    Scheduler* previous_ = nullptr;
};

}  // namespace cf
