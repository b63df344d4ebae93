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

Scheduler::Scheduler() : wheel_(kWheelSize), previous_(g_current) { g_current = this; }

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
    insertTimed({wake, slot, slots_[slot].generation});
}

void Scheduler::insertTimed(const Timed& t) {
    int64_t bucket = bucketOf(t.wake);
    if (bucket - nextBucket_ >= kWheelSize) {
        far_.push_back(t);
        std::push_heap(far_.begin(), far_.end(), [](auto& a, auto& b) { return laterWake(a, b); });
        return;
    }
    wheel_[static_cast<size_t>(std::max(bucket, nextBucket_) % kWheelSize)].push_back(t);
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
    std::exception_ptr error = p.error;
    p.error = nullptr;
    if (p.state == Routine::State::Running) p.state = Routine::State::Stopped;
    if (p.state == Routine::State::Done) unlinkHost(p);
    bool release =
        p.orphaned ||
        (p.ownedByHost && (p.state == Routine::State::Done || p.state == Routine::State::Stopped));
    if (release) destroy(p);
    if (error) std::rethrow_exception(error);
}

void Scheduler::runFrame() {
    const double due = now_ + kEpsilon;
    const int64_t currentBucket = bucketOf(due);
    auto heapOrder = [](auto& a, auto& b) { return laterWake(a, b); };

    // Far waits that now fall inside the wheel's reach move into it.
    while (!far_.empty() && bucketOf(far_.front().wake) - currentBucket < kWheelSize) {
        std::pop_heap(far_.begin(), far_.end(), heapOrder);
        Timed t = far_.back();
        far_.pop_back();
        if (live(t.slot, t.generation)) {
            wheel_[static_cast<size_t>(std::max(bucketOf(t.wake), nextBucket_) % kWheelSize)]
                .push_back(t);
        }
    }

    ready_.clear();
    int64_t last = std::min(currentBucket, nextBucket_ + kWheelSize - 1);
    for (int64_t b = nextBucket_; b <= last; ++b) {
        auto& bucket = wheel_[static_cast<size_t>(b % kWheelSize)];
        size_t kept = 0;
        for (const Timed& t : bucket) {
            if (t.wake <= due) {
                ready_.push_back({t.slot, t.generation});  // stale ones are skipped at wake
            } else if (live(t.slot, t.generation)) {
                bucket[kept++] = t;
            }
        }
        bucket.resize(kept);
    }
    nextBucket_ = std::max(nextBucket_, currentBucket);

    // Collect every routine that is due before resuming any, so that waits begun while resuming
    // wait for a later frame.
    std::vector<Framed> frameReady;
    {
        std::vector<Framed> pending;
        pending.swap(framed_);
        for (const Framed& f : pending) {
            if (!live(f.slot, f.generation)) continue;
            if (f.frame < frame_) {
                frameReady.push_back(f);
            } else {
                framed_.push_back(f);
            }
        }
    }
    std::vector<Framed> conditionReady;
    {
        std::vector<Conditional> pending;
        pending.swap(conditional_);
        for (Conditional& c : pending) {
            if (!live(c.slot, c.generation)) continue;
            if (c.frame < frame_ && !c.condition()) {
                conditionReady.push_back({c.frame, c.slot, c.generation});
            } else {
                conditional_.push_back(std::move(c));
            }
        }
    }

    // ready_ may be appended to by nothing while resuming: every new wait goes to a bucket or a
    // list, never here. It is swapped out anyway so that a nested runFrame could not disturb it.
    std::vector<Woken> timedReady;
    timedReady.swap(ready_);
    for (const Woken& w : timedReady) wake(w.slot, w.generation);
    ready_.swap(timedReady);
    for (const Framed& f : frameReady) wake(f.slot, f.generation);
    for (const Framed& f : conditionReady) wake(f.slot, f.generation);
}

void Scheduler::wake(uint32_t slot, uint32_t generation) {
    if (!live(slot, generation)) return;  // stopped, perhaps by a routine resumed before it
    Routine::promise_type& p = *slots_[slot].promise;
    ++slots_[slot].generation;
    --waiting_;
    resume(p);
}

}  // namespace cf
