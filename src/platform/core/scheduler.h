#pragma once
// Keeps waiting routines so that a frame costs in proportion to the routines that wake: game-second
// waits sit in a timing wheel of short buckets (far wake times in a heap until they come near),
// frame waits and condition waits in lists. Stale entries of stopped routines are skipped by a
// generation check instead of being searched for. Any wait is safe: one that would end past the
// horizon of a run (or is not a number) never ends.
//
// A game-second wait goes straight into its bucket from the awaiter, inlined into the routine: one
// multiply finds the bucket, and a chunk with room takes the entry. A bucket whose whole slice of
// time has passed is woken where it stands, its chunks linked onto the frame's list of due ones.
//
// Once the number of waiting routines has peaked, a frame allocates nothing: the buckets share
// one pool of fixed-size chunks, and the per-frame lists keep their capacity from frame to frame.

#include <algorithm>
#include <array>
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

    static Scheduler* current() { return current_; }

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
    [[gnu::always_inline]] void scheduleSeconds(Routine::promise_type& p, double seconds);
    void scheduleFrame(Routine::promise_type& p);
    void scheduleWhile(Routine::promise_type& p, std::function<bool()> condition);

    // Routines that wait (while a frame wakes them, those woken count until their run ends).
    size_t waitingCount() const { return waiting_; }

private:
    // Frame times add up in binary fractions: without a little slack a wait of 0.5 s at 60 frames
    // a second would resume a frame late. Shorter waits become frame waits, so a timed entry is
    // never due in the frame that queued it.
    static constexpr double kEpsilon = 1e-5;
    // Wake times past this (some 30,000 years of game time, and NaN) never come: such a wait is
    // kept only so that it can be stopped and started again. Below it, bucket numbers fit in 64
    // bits.
    static constexpr double kHorizon = 1e12;
    static constexpr uint32_t kNoSlot = UINT32_MAX;

    struct Slot {
        Routine::promise_type* promise = nullptr;
        uint32_t generation = 0;
    };
    // A game-second wait.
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
    // The tail of every empty bucket: a chunk that is always full, so that the awaiter's one test
    // for room also catches a bucket with no chunk yet.
    static constexpr uint32_t kFullChunk = 0;
    struct Bucket {
        uint32_t head = kNoChunk;
        uint32_t tail = kFullChunk;
    };
    // A chain of chunks taken whole out of the wheel.
    struct Chain {
        uint32_t head = kNoChunk;
        uint32_t tail = kNoChunk;
    };

    static constexpr int kBucketsPerSecond = 128;
    static constexpr int64_t kWheelSize = 1024;  // 8 s ahead; later waits wait in the heap
    static_assert((kWheelSize & (kWheelSize - 1)) == 0, "a whole number of bits");

    static int64_t bucketOf(double t) {
        // Game time is never negative, so truncation is the floor.
        return static_cast<int64_t>(t * kBucketsPerSecond);
    }
    Bucket& bucketAt(int64_t bucket) {
        return wheel_[static_cast<size_t>(std::max(bucket, nextBucket_) & (kWheelSize - 1))];
    }
    uint32_t slotOf(Routine::promise_type& p);
    bool live(uint32_t slot, uint32_t generation) const {
        return slots_[slot].generation == generation && slots_[slot].promise != nullptr;
    }
    // A routine woken from a wait stays counted while it runs: the count changes only when it
    // ends or stops instead of waiting again, so that the usual wake touches no shared counter.
    void markWaiting(Routine::promise_type& p) {
        p.state = Routine::State::Waiting;
        if (!p.counted) [[unlikely]] {
            p.counted = true;
            ++waiting_;
        }
    }
    void uncount(Routine::promise_type& p) {
        if (p.counted) {
            p.counted = false;
            --waiting_;
        }
    }
    void scheduleSecondsSlowly(Routine::promise_type& p, double seconds);
    void insertTimed(const Timed& t);
    void appendToBucket(int64_t bucket, const Timed& t);
    // Moves the due entries of the bucket that is due in part to ready_ (or to due_, when all are)
    // and drops its stale ones, keeping the order.
    void collectBucket(Bucket& bucket, double due);
    // Far waits that end before the bucket move into the wheel, earliest first.
    void moveFarIntoWheel(int64_t beforeBucket);
    // Links a bucket whose slice of time has passed onto due_, and empties it.
    void takeWholeBucket(Bucket& bucket);
    void releaseDue();
    uint32_t takeChunk();
    void releaseChunks(uint32_t first);
    // An entry is used once, so waking leaves the generation as it is: only stopping and freeing
    // make entries stale.
    void wake(uint32_t slot, uint32_t generation) {
        const Slot& s = slots_[slot];
        if (s.generation != generation || !s.promise) return;  // stopped, perhaps by one before
        resume(*s.promise);
    }
    void wakeDue();
    template <class Entry>
    void wakeAll(const std::vector<Entry>& entries);
    void resume(Routine::promise_type& p) {
        p.state = Routine::State::Running;
        p.stopRequested = false;
        Routine::Handle::from_promise(p).resume();
        // Waiting again is the usual end of a run, and needs nothing more.
        if (p.state != Routine::State::Waiting) [[unlikely]]
            afterResume(p);
    }
    void afterResume(Routine::promise_type& p);
    void linkHost(Routine::promise_type& p, Behaviour* host);
    void unlinkHost(Routine::promise_type& p);
    void destroy(Routine::promise_type& p);

    static inline Scheduler* current_ = nullptr;

    std::vector<Slot> slots_;
    std::vector<uint32_t> freeSlots_;
    std::array<Bucket, kWheelSize> wheel_{};
    std::vector<TimedChunk> chunks_;
    uint32_t freeChunks_ = kNoChunk;
    // The chunks of the buckets due in this frame, woken in place and then freed.
    Chain due_;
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

// The common wait, inlined into every routine: a routine that has waited before, a wait within the
// wheel's reach, a chunk with room.
inline void Scheduler::scheduleSeconds(Routine::promise_type& p, double seconds) {
    const double wake = now_ + seconds;
    if (!p.stopRequested && p.slot != kNoSlot && seconds > kEpsilon && wake <= kHorizon)
        [[likely]] {
        const int64_t bucket = bucketOf(wake);
        if (bucket - nextBucket_ < kWheelSize) [[likely]] {
            TimedChunk& chunk = chunks_[bucketAt(bucket).tail];
            if (chunk.count < TimedChunk::kEntries) [[likely]] {
                chunk.entries[chunk.count++] = {wake, p.slot, p.generation};
                markWaiting(p);
                return;
            }
        }
    }
    scheduleSecondsSlowly(p, seconds);
}

inline void WaitSeconds::await_suspend(Routine::Handle h) const {
    Scheduler::current()->scheduleSeconds(h.promise(), seconds_);
}

}  // namespace cf
