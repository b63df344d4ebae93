#include "platform/core/scheduler.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "platform/core/behaviour.h"

namespace cf {

namespace {
// Ties keep no particular order; the heap only needs the earliest wake on top.
bool laterWake(const auto& a, const auto& b) { return a.wake > b.wake; }
}  // namespace

Routine& Routine::operator=(Routine&& other) noexcept {
    if (this != &other) {
        Routine dropped(std::move(*this));
        handle_ = other.handle_;
        other.handle_ = {};
    }
    return *this;
}

Routine::~Routine() {
    if (!handle_) return;
    if (Scheduler* s = Scheduler::current()) {
        s->discard(handle_);
    } else {
        handle_.destroy();
    }
}

void WaitFrame::await_suspend(Routine::Handle h) const {
    Scheduler::current()->scheduleFrame(h.promise());
}

void WaitWhile::await_suspend(Routine::Handle h) {
    Scheduler::current()->scheduleWhile(h.promise(), std::move(condition_));
}

Scheduler::Scheduler() : previous_(current_) {
    current_ = this;
    // Room for the busiest stage's routines (some 4,000) from the start: a list that first grows
    // in the middle of play allocates inside that frame.
    constexpr size_t kRoom = 8192;
    slots_.reserve(kRoom);
    freeSlots_.reserve(kRoom);
    chunks_.reserve(kWheelSize + kRoom / TimedChunk::kEntries);  // a part-filled chunk a bucket
    chunks_.emplace_back().count = TimedChunk::kEntries;         // kFullChunk
    far_.reserve(kRoom);
    framed_.reserve(kRoom);
    conditional_.reserve(kRoom);
    ready_.reserve(kRoom);
    frameReady_.reserve(kRoom);
    conditionReady_.reserve(kRoom);
    framedSorting_.reserve(kRoom);
    conditionalSorting_.reserve(kRoom);
}

Scheduler::~Scheduler() {
    if (current_ == this) current_ = previous_;
}

void Scheduler::setClock(double gameTime, uint64_t frame) {
    now_ = gameTime;
    frame_ = frame;
}

void Scheduler::resumeAt(double gameTime, uint64_t frame) {
    assert(waiting_ == 0 && "only an idle scheduler can move its clock");
    setClock(gameTime, frame);
    nextBucket_ = bucketOf(gameTime + kEpsilon);
}

uint32_t Scheduler::slotOf(Routine::promise_type& p) {
    if (p.slot == kNoSlot) {
        if (freeSlots_.empty()) {
            p.slot = static_cast<uint32_t>(slots_.size());
            slots_.push_back({});
        } else {
            p.slot = freeSlots_.back();
            freeSlots_.pop_back();
        }
        slots_[p.slot].promise = &p;
        p.generation = slots_[p.slot].generation;
    }
    return p.slot;
}

void Scheduler::linkHost(Routine::promise_type& p, Behaviour* host) {
    if (p.host == host) return;
    unlinkHost(p);
    p.host = host;
    if (!host) return;
    p.nextHosted = host->hostedHead_;
    if (p.nextHosted) p.nextHosted->prevHosted = &p;
    host->hostedHead_ = &p;
}

void Scheduler::unlinkHost(Routine::promise_type& p) {
    if (!p.host) return;
    if (p.prevHosted) {
        p.prevHosted->nextHosted = p.nextHosted;
    } else {
        p.host->hostedHead_ = p.nextHosted;
    }
    if (p.nextHosted) p.nextHosted->prevHosted = p.prevHosted;
    p.prevHosted = p.nextHosted = nullptr;
    p.host = nullptr;
}

void Scheduler::start(Routine::Handle h, Behaviour* host) {
    auto& p = h.promise();
    if (p.state != Routine::State::Fresh && p.state != Routine::State::Stopped) return;
    linkHost(p, host);
    resume(p);
}

void Scheduler::stop(Routine::promise_type& p) {
    switch (p.state) {
        case Routine::State::Waiting:
            p.generation = ++slots_[p.slot].generation;  // its queued entry goes stale
            uncount(p);
            p.state = Routine::State::Stopped;
            break;
        case Routine::State::Running:
            p.stopRequested = true;  // it stops at its next wait
            break;
        default:
            break;
    }
}

void Scheduler::forget(Routine::promise_type& p) {
    uncount(p);
    unlinkHost(p);
    if (p.slot != kNoSlot) {
        ++slots_[p.slot].generation;
        slots_[p.slot].promise = nullptr;
        freeSlots_.push_back(p.slot);
        p.slot = kNoSlot;
    }
}

void Scheduler::destroy(Routine::promise_type& p) {
    forget(p);
    Routine::Handle::from_promise(p).destroy();
}

void Scheduler::discard(Routine::Handle h) {
    auto& p = h.promise();
    if (p.state == Routine::State::Running) {
        p.orphaned = true;
        p.stopRequested = true;
        return;
    }
    destroy(p);
}

void Scheduler::scheduleSecondsSlowly(Routine::promise_type& p, double seconds) {
    if (p.stopRequested) {
        p.state = Routine::State::Stopped;
        return;
    }
    if (seconds <= kEpsilon) {
        scheduleFrame(p);
        return;
    }
    uint32_t slot = slotOf(p);
    markWaiting(p);
    const double wake = now_ + seconds;
    if (!(wake <= kHorizon)) return;
    insertTimed({wake, slot, p.generation});
}

void Scheduler::insertTimed(const Timed& t) {
    int64_t bucket = bucketOf(t.wake);
    if (bucket - nextBucket_ >= kWheelSize) {
        far_.push_back(t);
        std::push_heap(far_.begin(), far_.end(), [](auto& a, auto& b) { return laterWake(a, b); });
        return;
    }
    appendToBucket(bucket, t);
}

void Scheduler::appendToBucket(int64_t bucket, const Timed& t) {
    Bucket& b = bucketAt(bucket);
    uint32_t tail = b.tail;
    if (chunks_[tail].count == TimedChunk::kEntries) {
        tail = takeChunk();
        if (b.tail == kFullChunk) {
            b.head = tail;
        } else {
            chunks_[b.tail].next = tail;
        }
        b.tail = tail;
    }
    TimedChunk& chunk = chunks_[tail];
    chunk.entries[chunk.count++] = t;
}

uint32_t Scheduler::takeChunk() {
    if (freeChunks_ == kNoChunk) {
        chunks_.emplace_back();
        return static_cast<uint32_t>(chunks_.size() - 1);
    }
    const uint32_t c = freeChunks_;
    freeChunks_ = chunks_[c].next;
    chunks_[c].count = 0;
    chunks_[c].next = kNoChunk;
    return c;
}

void Scheduler::releaseChunks(uint32_t first) {
    if (first == kNoChunk) return;
    uint32_t last = first;
    while (chunks_[last].next != kNoChunk) last = chunks_[last].next;
    chunks_[last].next = freeChunks_;
    freeChunks_ = first;
}

void Scheduler::collectBucket(Bucket& bucket, double due) {
    // Often every entry is due (waits begun together): the chain is woken where it stands.
    bool allDue = true;
    for (uint32_t c = bucket.head; c != kNoChunk && allDue; c = chunks_[c].next) {
        const TimedChunk& chunk = chunks_[c];
        for (uint32_t i = 0; i < chunk.count; ++i) allDue &= chunk.entries[i].wake <= due;
    }
    if (allDue) {
        takeWholeBucket(bucket);
        return;
    }
    // Kept entries are written back over the chain from its start; the writing never passes the
    // reading.
    TimedChunk* const chunks = chunks_.data();  // nothing here takes a chunk
    uint32_t keepChunk = bucket.head;
    uint32_t keepCount = 0;
    bool keptAny = false;
    for (uint32_t c = bucket.head; c != kNoChunk; c = chunks[c].next) {
        const uint32_t count = chunks[c].count;
        for (uint32_t i = 0; i < count; ++i) {
            const Timed t = chunks[c].entries[i];
            if (t.wake <= due) {
                ready_.push_back({t.slot, t.generation});  // stale ones are skipped at wake
            } else if (live(t.slot, t.generation)) {
                if (keepCount == TimedChunk::kEntries) {
                    keepChunk = chunks[keepChunk].next;
                    keepCount = 0;
                }
                chunks[keepChunk].entries[keepCount++] = t;
                keptAny = true;
            }
        }
    }
    if (!keptAny) {
        releaseChunks(bucket.head);
        bucket = {};
        return;
    }
    TimedChunk& last = chunks[keepChunk];
    last.count = keepCount;
    releaseChunks(last.next);
    last.next = kNoChunk;
    bucket.tail = keepChunk;
}

void Scheduler::scheduleFrame(Routine::promise_type& p) {
    if (p.stopRequested) {
        p.state = Routine::State::Stopped;
        return;
    }
    uint32_t slot = slotOf(p);
    markWaiting(p);
    framed_.push_back({frame_, slot, p.generation});
}

void Scheduler::scheduleWhile(Routine::promise_type& p, std::function<bool()> condition) {
    if (p.stopRequested) {
        p.state = Routine::State::Stopped;
        return;
    }
    uint32_t slot = slotOf(p);
    markWaiting(p);
    conditional_.push_back({frame_, slot, p.generation, std::move(condition)});
}

void Scheduler::afterResume(Routine::promise_type& p) {
    std::exception_ptr error;
    if (p.error) [[unlikely]]
        error.swap(p.error);
    uncount(p);  // it ended or stopped instead of waiting again
    if (p.state == Routine::State::Running) p.state = Routine::State::Stopped;
    if (p.state == Routine::State::Done) unlinkHost(p);
    bool release =
        p.orphaned ||
        (p.ownedByHost && (p.state == Routine::State::Done || p.state == Routine::State::Stopped));
    if (release) destroy(p);
    if (error) std::rethrow_exception(error);
}

void Scheduler::moveFarIntoWheel(int64_t beforeBucket) {
    auto heapOrder = [](auto& a, auto& b) { return laterWake(a, b); };
    while (!far_.empty() && bucketOf(far_.front().wake) < beforeBucket) {
        std::pop_heap(far_.begin(), far_.end(), heapOrder);
        const Timed t = far_.back();
        far_.pop_back();
        if (live(t.slot, t.generation)) appendToBucket(bucketOf(t.wake), t);
    }
}

void Scheduler::takeWholeBucket(Bucket& bucket) {
    if (bucket.head == kNoChunk) return;
    if (due_.head == kNoChunk) {
        due_.head = bucket.head;
    } else {
        chunks_[due_.tail].next = bucket.head;
    }
    due_.tail = bucket.tail;
    bucket = {};
}

void Scheduler::releaseDue() {
    if (due_.head == kNoChunk) return;
    chunks_[due_.tail].next = freeChunks_;
    freeChunks_ = due_.head;
    due_ = {};
}

void Scheduler::wakeDue() {
    // Routines woken here take chunks only from the free list or the end of the pool, never these
    // (the pool may move: entries are read through it afresh).
    for (uint32_t c = due_.head; c != kNoChunk; c = chunks_[c].next) {
        const uint32_t count = chunks_[c].count;
        for (uint32_t i = 0; i < count; ++i) {
            const Timed& t = chunks_[c].entries[i];
            wake(t.slot, t.generation);
        }
    }
}

void Scheduler::runFrame() {
    // The lists below are the scheduler's own; nothing a routine may do runs a frame.
    assert(!inRunFrame_ && "runFrame is not re-entered");
    struct Running {
        Scheduler& s;
        explicit Running(Scheduler& scheduler) : s(scheduler) { s.inRunFrame_ = true; }
        ~Running() {
            s.releaseDue();  // also when a routine's error leaves the frame half woken
            s.inRunFrame_ = false;
        }
    } running(*this);
    const double due = now_ + kEpsilon;
    const int64_t currentBucket = bucketOf(due);

    // Buckets before the current one are due whole, and the current one up to `due`, unless a
    // far wait that comes within reach now shares a bucket's place in the wheel: those join only
    // once the buckets are collected (none of them is due yet). After a jump past the whole wheel
    // every entry is compared with `due`.
    const bool wholeBuckets = currentBucket - nextBucket_ < kWheelSize;
    moveFarIntoWheel(wholeBuckets ? nextBucket_ + kWheelSize : currentBucket + kWheelSize);
    ready_.clear();
    const int64_t last = std::min(currentBucket, nextBucket_ + kWheelSize - 1);
    for (int64_t b = nextBucket_; b <= last; ++b) {
        Bucket& bucket = wheel_[static_cast<size_t>(b & (kWheelSize - 1))];
        if (wholeBuckets && b < currentBucket) {
            takeWholeBucket(bucket);
        } else {
            collectBucket(bucket, due);
        }
    }
    nextBucket_ = std::max(nextBucket_, currentBucket);
    moveFarIntoWheel(currentBucket + kWheelSize);

    // Collect every routine that is due before resuming any, so that waits begun while resuming
    // wait for a later frame.
    frameReady_.clear();
    framedSorting_.clear();
    framedSorting_.swap(framed_);
    for (const Framed& f : framedSorting_) {
        if (!live(f.slot, f.generation)) continue;
        if (f.frame < frame_) {
            frameReady_.push_back(f);
        } else {
            framed_.push_back(f);
        }
    }
    // A condition may start routines, whose waits join conditional_ behind the ones kept here.
    conditionReady_.clear();
    conditionalSorting_.clear();
    conditionalSorting_.swap(conditional_);
    for (Conditional& c : conditionalSorting_) {
        if (!live(c.slot, c.generation)) continue;
        if (c.frame < frame_ && !c.condition()) {
            conditionReady_.push_back({c.frame, c.slot, c.generation});
        } else {
            conditional_.push_back(std::move(c));
        }
    }
    conditionalSorting_.clear();  // drops the conditions of the routines that go on

    // Resuming adds nothing to these: every new wait goes to a bucket or a list.
    wakeDue();
    wakeAll(ready_);
    wakeAll(frameReady_);
    wakeAll(conditionReady_);
}

template <class Entry>
void Scheduler::wakeAll(const std::vector<Entry>& entries) {
    for (const Entry& e : entries) wake(e.slot, e.generation);
}

}  // namespace cf
