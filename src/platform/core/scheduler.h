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
// went is remembered for the frame, so the next of the same length is a few stores (the
// run's count is brought up to date only when that memory is dropped). A bucket is a list of runs,
// each of waits of one wake time queued one after another, kept once in the run, so that an entry
// is just its routine: waits of one length begun in one frame make one run, and a bucket due in
// part wakes or keeps whole runs. A bucket's entries fill its spans one run after another, however
// short the runs (waits of many lengths make many), so that the wheel's entries stay dense; the
// runs sit in blocks of their own, so that walking a bucket reads no entry it keeps, and the
// entries a few runs ahead are asked for before they are woken. A bucket whose whole slice of time
// has passed is woken where it stands, its blocks and spans linked onto the frame's lists of due
// ones. Woken entries are passed over by position (a run's start), so waking writes nothing to
// them; a bucket due in part keeps its spans until it is emptied or due whole.
//
// Once the number of waiting routines has peaked, a frame allocates nothing: the buckets share
// pools of fixed-size spans and blocks, and the per-frame lists keep their capacity from frame to
// frame.

#include <algorithm>
#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "platform/core/routine.h"

namespace cf {

// A game-second wait within the wheel's reach (its run holds the wake time); blank once stopped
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
    // Records of one size, linked through `next` while free, handed out from blocks that never
    // move (so that a promise can point at its entry): the wheel's memory follows the waits in
    // flight, not the busiest moment each bucket has seen.
    template <class T>
    class Pool {
    public:
        explicit Pool(size_t firstBlock);
        T* take();
        // A chain of them, linked through `next`, goes back in its order.
        void giveBack(T* head, T* tail);

    private:
        void carveFrom(size_t records);
        std::vector<std::unique_ptr<T[]>> blocks_;
        T* carve_ = nullptr;
        size_t carveLeft_ = 0;
        T* free_ = nullptr;
    };
    // Records linked through `next`, in their order.
    template <class T>
    struct Chain {
        T* head = nullptr;
        T* tail = nullptr;
        void append(T* first, T* last) {
            if (tail) {
                tail->next = first;
            } else {
                head = first;
            }
            tail = last;
        }
    };
    // A stretch of a bucket's entries, taken whole and given back whole.
    struct alignas(64) Span {
        static constexpr uint32_t kEntries = 63;  // half a kilobyte with the link
        Span* next;
        WheelEntry entries[kEntries];
    };
    // Waits of one wake time queued one after another in a bucket, their entries next to each
    // other in a span. A wait whose wake time differs from that of the bucket's last run (or that
    // finds the span full) starts a run of its own.
    struct Run {
        double wake;
        WheelEntry* entries;
        uint32_t first;  // entries before it are woken or blank
        uint32_t count;
    };
    struct RunBlock {
        static constexpr uint32_t kRuns = 20;  // half a kilobyte with the header
        uint32_t first;  // runs before it are woken (when an error cut the frame short)
        uint32_t count;
        RunBlock* next;
        Run runs[kRuns];
    };
    // No wait's wake time: the next wait in the bucket starts a run.
    static constexpr double kNoRun = std::numeric_limits<double>::quiet_NaN();
    // A cache line each.
    struct alignas(64) Bucket {
        Chain<RunBlock> runs;
        Chain<Span> spans;
        WheelEntry* free = nullptr;  // in the last span
        WheelEntry* end = nullptr;
        // The last run's wake time and the runs in the last block, kept here so that a wait of
        // another wake time (most of them, when waits of many lengths mix) starts its run without
        // reading the block, which is seldom in cache; kNoRun when the last run does not end at
        // `free`.
        double tailWake = kNoRun;
        uint32_t tailRuns = 0;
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
    // The next wait begun in this frame finds its bucket afresh; the run it remembered, and its
    // bucket, learn how many entries the awaiter placed.
    void forgetLastWait() {
        if (!lastRun_) return;
        lastRun_->count = static_cast<uint32_t>(lastFree_ - lastRun_->entries);
        lastBucket_->free = lastFree_;
        lastRun_ = nullptr;
        lastBucket_ = nullptr;
        lastFree_ = lastEnd_ = nullptr;
    }
    void scheduleSecondsSlowly(Routine::promise_type& p, double seconds);
    // Places the wait, and points the promise at its entry; returns the entry's run.
    Run& appendToBucket(Bucket& b, double wake, Routine::promise_type& p);
    Run& appendRun(Bucket& b, Run run);
    // Far waits that end before the bucket move into the wheel, earliest first.
    void moveFarIntoWheel(int64_t beforeBucket);
    // Links a bucket whose slice of time has passed onto due_, and empties it.
    void takeWholeBucket(Bucket& bucket);
    void wakeDue();
    // Gives back the due blocks and spans.
    void freeDue();
    void wakePartlyDue(double due);
    // Wakes the due runs of a bucket due in part; the runs it keeps close up, in their order.
    void wakePart(Bucket& bucket, double due);
    // Resumes run i's routines, asking first for the entries of a run further on.
    void wakeRun(RunBlock& block, uint32_t i);
    // Resumes a run's routines from its start, which (should one of them fail) is left past the
    // one that failed; `next` is the run woken after it, if known, whose frames are asked for near
    // the end.
    void wakeEntries(Run& run, const Run* next);
    // After an error in run `index` of `keep`: gives back the due blocks before it.
    void dropWokenRuns(RunBlock* keep, uint32_t index);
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
    Pool<Span> spans_;
    Pool<RunBlock> runBlocks_;
    // The runs and spans of the buckets due in this frame, woken in place and then freed.
    Chain<RunBlock> due_;
    Chain<Span> dueSpans_;
    std::vector<Bucket*> partlyDue_;
    std::vector<Timed> far_;  // min-heap by wake time
    int64_t nextBucket_ = 0;
    // The last game-second wait placed in this frame: its length, the run it went into (whose
    // wake time it shares) and its bucket, and that bucket's next free entry and the end of its
    // span (equal when nothing is remembered).
    double lastSeconds_ = 0;
    Run* lastRun_ = nullptr;
    Bucket* lastBucket_ = nullptr;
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
// long as the last one placed in this frame, and room left in that one's span.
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
