#pragma once
// Keeps waiting routines so that a frame costs in proportion to the routines that wake: game-second
// waits sit in a timing wheel of short buckets (far wake times in a heap until they come near),
// frame waits and condition waits in lists. Any wait is safe: one that would end past the horizon
// of a run (or is not a number) never ends.
//
// A wheel entry holds its routine's promise, and the promise where its entry is: stopping or
// freeing a routine blanks its entry, so that waking needs no table and no ticket. The lists and
// the far heap, whose entries move, check a slot's generation instead.
//
// A game-second wait goes straight into its bucket from the awaiter, inlined into the routine.
// Routines woken in one frame often wait the same time again: where the last such wait's entry
// went is remembered for the frame, so the next of the same length is a few stores (the chunk's
// count is brought up to date only when that memory is dropped). A chunk holds waits of one wake
// time, kept once in the chunk, so that an entry is just its routine: waits of one length begun in
// one frame fill chunks together, and a bucket due in part wakes or keeps whole chunks. A bucket
// whose whole slice of time has passed is woken where it stands, its chunks linked onto the
// frame's list of due ones. Woken entries are passed over by position (a chunk's start), so waking
// writes nothing to them.
//
// Once the number of waiting routines has peaked, a frame allocates nothing: the buckets share
// one pool of fixed-size chunks, and the per-frame lists keep their capacity from frame to frame.

#include <algorithm>
#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/routine.h"

namespace cf {

// A game-second wait within the wheel's reach (its chunk holds the wake time); blank once stopped
// or freed.
struct WheelEntry {
    Routine::promise_type* promise;
};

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
    // A game-second wait in the far heap.
    struct Timed {
        double wake;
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
    // Chunks never move, so that a promise can point at its entry. A wait whose wake time differs
    // from that of the bucket's last chunk starts a chunk of its own.
    struct TimedChunk {
        // With the header, half a kilobyte: small enough that a bucket of many wake times (waits
        // of many lengths) stays small, large enough that a crowd takes a fresh chunk rarely.
        static constexpr uint32_t kEntries = 61;
        double wake;
        uint32_t first;  // entries before it are woken or blank
        uint32_t count;
        TimedChunk* next;
        WheelEntry entries[kEntries];
    };
    struct Bucket {
        TimedChunk* head = nullptr;
        TimedChunk* tail = nullptr;
    };
    // A chain of chunks taken whole out of the wheel.
    struct Chain {
        TimedChunk* head = nullptr;
        TimedChunk* tail = nullptr;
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
        if (!(p.waitFlags & Routine::promise_type::kCounted)) [[unlikely]] {
            p.waitFlags |= Routine::promise_type::kCounted;
            ++waiting_;
        }
    }
    void uncount(Routine::promise_type& p) {
        if (p.waitFlags & Routine::promise_type::kCounted) {
            p.waitFlags &= ~Routine::promise_type::kCounted;
            --waiting_;
        }
    }
    // A waiting routine's wheel entry no longer wakes it.
    static void blankEntry(Routine::promise_type& p) {
        if (p.state == Routine::State::Waiting && p.entry) p.entry->promise = nullptr;
        p.entry = nullptr;
    }
    // The next wait begun in this frame finds its bucket afresh; the chunk it remembered learns
    // how many entries the awaiter placed in it.
    void forgetLastWait() {
        if (!lastChunk_) return;
        lastChunk_->count = static_cast<uint32_t>(lastFree_ - lastChunk_->entries);
        lastChunk_ = nullptr;
        lastFree_ = lastEnd_ = nullptr;
    }
    void scheduleSecondsSlowly(Routine::promise_type& p, double seconds);
    WheelEntry* appendToBucket(int64_t bucket, double wake, Routine::promise_type& p);
    // Far waits that end before the bucket move into the wheel, earliest first.
    void moveFarIntoWheel(int64_t beforeBucket);
    // Links a bucket whose slice of time has passed onto due_, and empties it.
    void takeWholeBucket(Bucket& bucket);
    // Puts a chain's chunks onto the free list, in their order.
    void freeChain(Chain& chain);
    TimedChunk* takeChunk();
    void wakeDue();
    void wakePartlyDue(double due);
    // Wakes the due chunks of a bucket due in part, taking each out of the bucket once woken.
    void wakePart(Bucket& bucket, double due);
    // Resumes a woken chunk's routines from its start, which (should one of them fail) is left
    // past the one that failed.
    void wakeChunk(TimedChunk& c);
    // Frees the chunks before `keep` from the start of a chain; its entries before `index` are
    // done with.
    void dropWokenChunks(TimedChunk*& head, TimedChunk* keep, uint32_t index);
    void wakeListed(const std::vector<Framed>& entries);
    // Resumes the entry's routine unless it was stopped or freed (perhaps by one woken before).
    void wake(const WheelEntry& e) {
        if (Routine::promise_type* p = e.promise) resume(*p);
    }
    void resume(Routine::promise_type& p) {
        p.state = Routine::State::Running;
        Routine::Handle::from_promise(p).resume();
        // Waiting again is the usual end of a run, and needs nothing more.
        if (p.state != Routine::State::Waiting) [[unlikely]]
            afterResume(p);
    }
    void afterResume(Routine::promise_type& p);
    void linkHost(Routine::promise_type& p, Behaviour* host);
    void unlinkHost(Routine::promise_type& p);
    void destroy(Routine::promise_type& p);

    friend struct Routine::promise_type;

    static inline Scheduler* current_ = nullptr;
    // The error of the routine whose run just ended, kept here rather than in every frame.
    static inline std::exception_ptr error_;

    std::vector<Slot> slots_;
    std::vector<uint32_t> freeSlots_;
    std::array<Bucket, kWheelSize> wheel_{};
    // The chunks, in blocks that stay where they are, and those free.
    std::vector<std::unique_ptr<TimedChunk[]>> chunkBlocks_;
    TimedChunk* carve_ = nullptr;
    size_t carveLeft_ = 0;
    TimedChunk* freeChunks_ = nullptr;
    // The chunks of the buckets due in this frame, woken in place and then freed.
    Chain due_;
    std::vector<Bucket*> partlyDue_;
    std::vector<Timed> far_;  // min-heap by wake time
    int64_t nextBucket_ = 0;
    // The last game-second wait placed in this frame: its length, the chunk it went into (whose
    // wake time it shares) and that chunk's next free entry and end (equal when nothing is
    // remembered).
    double lastSeconds_ = 0;
    TimedChunk* lastChunk_ = nullptr;
    WheelEntry* lastFree_ = nullptr;
    WheelEntry* lastEnd_ = nullptr;
    std::vector<Framed> framed_;
    std::vector<Conditional> conditional_;
    // What runFrame collects before it resumes any routine, and the lists it sorts out of.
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

// The common wait, inlined into every routine: a routine already counted as waiting, a wait as
// long as the last one placed in this frame, and room left in that one's chunk.
inline void Scheduler::scheduleSeconds(Routine::promise_type& p, double seconds) {
    if (seconds == lastSeconds_) [[likely]] {
        WheelEntry* e = lastFree_;
        if (e != lastEnd_ && p.waitFlags == Routine::promise_type::kCounted) [[likely]] {
            e->promise = &p;
            lastFree_ = e + 1;
            p.entry = e;
            p.state = Routine::State::Waiting;
            return;
        }
    }
    scheduleSecondsSlowly(p, seconds);
}

inline void WaitSeconds::await_suspend(Routine::Handle h) const {
    Scheduler::current()->scheduleSeconds(h.promise(), seconds_);
}

}  // namespace cf
