#include "platform/core/scheduler.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "platform/core/behaviour.h"

namespace cf {

namespace {
Scheduler* g_current = nullptr;
// Frame times add up in binary fractions: without a little slack a wait of 0.5 s at 60 frames a
// second would resume a frame late.
constexpr double kEpsilon = 1e-5;
// Wake times past this (some 30,000 years of game time, and NaN) never come: such a wait is kept
// only so that it can be stopped and started again. Below it, bucket numbers fit in 64 bits.
constexpr double kHorizon = 1e12;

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

void WaitSeconds::await_suspend(Routine::Handle h) const {
    Scheduler::current()->scheduleSeconds(h.promise(), seconds_);
}

void WaitFrame::await_suspend(Routine::Handle h) const {
    Scheduler::current()->scheduleFrame(h.promise());
}

void WaitWhile::await_suspend(Routine::Handle h) {
    Scheduler::current()->scheduleWhile(h.promise(), std::move(condition_));
}

Scheduler::Scheduler() : wheel_(kWheelSize), previous_(g_current) {
    g_current = this;
    // Room for a busy stage's routines from the start: a list that first grows in the middle of
    // play allocates inside that frame.
    constexpr size_t kRoom = 1024;
    slots_.reserve(kRoom);
    freeSlots_.reserve(kRoom);
    incoming_.reserve(kRoom);
    chunks_.reserve(kRoom / TimedChunk::kEntries);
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
    if (g_current == this) g_current = previous_;
}

Scheduler* Scheduler::current() { return g_current; }

void Scheduler::setClock(double gameTime, uint64_t frame) {
    now_ = gameTime;
    frame_ = frame;
}

void Scheduler::resumeAt(double gameTime, uint64_t frame) {
    assert(waiting_ == 0 && "only an idle scheduler can move its clock");
    placeIncoming();
    setClock(gameTime, frame);
    nextBucket_ = bucketOf(gameTime + kEpsilon);
}

int64_t Scheduler::bucketOf(double t) {
    // Game time is never negative, so truncation is the floor.
    return static_cast<int64_t>(t * kBucketsPerSecond);
}

uint32_t Scheduler::slotOf(Routine::promise_type& p) {
    if (p.slot == UINT32_MAX) {
        if (freeSlots_.empty()) {
            p.slot = static_cast<uint32_t>(slots_.size());
            slots_.push_back({});
        } else {
            p.slot = freeSlots_.back();
            freeSlots_.pop_back();
        }
        slots_[p.slot].promise = &p;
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
            ++slots_[p.slot].generation;  // its queued entry goes stale
            --waiting_;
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
    if (p.state == Routine::State::Waiting) --waiting_;
    unlinkHost(p);
    if (p.slot != UINT32_MAX) {
        ++slots_[p.slot].generation;
        slots_[p.slot].promise = nullptr;
        freeSlots_.push_back(p.slot);
        p.slot = UINT32_MAX;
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

void Scheduler::markWaiting(Routine::promise_type& p) {
    p.state = Routine::State::Waiting;
    ++waiting_;
}

void Scheduler::scheduleSeconds(Routine::promise_type& p, double seconds) {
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
    incoming_.push_back({wake, slot, slots_[slot].generation});
}

void Scheduler::placeIncoming() {
    for (const Timed& t : incoming_) insertTimed(t);
    incoming_.clear();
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
    static_assert((kWheelSize & (kWheelSize - 1)) == 0, "a whole number of bits");
    Bucket& b = wheel_[static_cast<size_t>(std::max(bucket, nextBucket_) & (kWheelSize - 1))];
    uint32_t tail = b.tail;
    if (tail == kNoChunk || chunks_[tail].count == TimedChunk::kEntries) [[unlikely]] {
        tail = takeChunk();
        if (b.tail == kNoChunk) {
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
    framed_.push_back({frame_, slot, slots_[slot].generation});
}

void Scheduler::scheduleWhile(Routine::promise_type& p, std::function<bool()> condition) {
    if (p.stopRequested) {
        p.state = Routine::State::Stopped;
        return;
    }
    uint32_t slot = slotOf(p);
    markWaiting(p);
    conditional_.push_back({frame_, slot, slots_[slot].generation, std::move(condition)});
}

void Scheduler::resume(Routine::promise_type& p) {
    p.state = Routine::State::Running;
    p.stopRequested = false;
    Routine::Handle::from_promise(p).resume();
    afterResume(p);
}

void Scheduler::afterResume(Routine::promise_type& p) {
    std::exception_ptr error;
    if (p.error) [[unlikely]]
        error.swap(p.error);
    if (p.state == Routine::State::Running) p.state = Routine::State::Stopped;
    if (p.state == Routine::State::Done) unlinkHost(p);
    bool release =
        p.orphaned ||
        (p.ownedByHost && (p.state == Routine::State::Done || p.state == Routine::State::Stopped));
    if (release) destroy(p);
    if (error) std::rethrow_exception(error);
}

void Scheduler::runFrame() {
    // The lists below are the scheduler's own; nothing a routine may do runs a frame.
    assert(!inRunFrame_ && "runFrame is not re-entered");
    struct Running {
        bool& flag;
        explicit Running(bool& f) : flag(f) { flag = true; }
        ~Running() { flag = false; }
    } running(inRunFrame_);
    const double due = now_ + kEpsilon;
    const int64_t currentBucket = bucketOf(due);
    auto heapOrder = [](auto& a, auto& b) { return laterWake(a, b); };

    placeIncoming();
    // Far waits that now fall inside the wheel's reach move into it.
    while (!far_.empty() && bucketOf(far_.front().wake) - currentBucket < kWheelSize) {
        std::pop_heap(far_.begin(), far_.end(), heapOrder);
        Timed t = far_.back();
        far_.pop_back();
        if (live(t.slot, t.generation)) appendToBucket(bucketOf(t.wake), t);
    }

    ready_.clear();
    int64_t last = std::min(currentBucket, nextBucket_ + kWheelSize - 1);
    for (int64_t b = nextBucket_; b <= last; ++b) {
        collectBucket(wheel_[static_cast<size_t>(b % kWheelSize)], due);
    }
    nextBucket_ = std::max(nextBucket_, currentBucket);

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
    wakeAll(ready_);
    wakeAll(frameReady_);
    wakeAll(conditionReady_);
}

template <class Entry>
void Scheduler::wakeAll(const std::vector<Entry>& entries) {
    for (const Entry& e : entries) wake(e.slot, e.generation);
}

void Scheduler::wake(uint32_t slot, uint32_t generation) {
    if (!live(slot, generation)) return;  // stopped, perhaps by a routine resumed before it
    Routine::promise_type& p = *slots_[slot].promise;
    ++slots_[slot].generation;
    --waiting_;
    resume(p);
}

}  // namespace cf
