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

void Routine::promise_type::unhandled_exception() { Scheduler::error_ = std::current_exception(); }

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
    // A part-filled chunk a bucket, and a chunk for every few waits of the busiest stage (whose
    // waits end at many different times); its pages are touched only as chunks are first taken.
    constexpr size_t kFirstChunks = kWheelSize + kRoom / 4;
    chunkBlocks_.reserve(64);
    // new T[n], not make_unique: left uninitialised, as make_unique_for_overwrite would (which
    // emscripten's C++ library lacks).
    chunkBlocks_.push_back(std::unique_ptr<TimedChunk[]>(new TimedChunk[kFirstChunks]));
    carve_ = chunkBlocks_.back().get();
    carveLeft_ = kFirstChunks;
    partlyDue_.reserve(kWheelSize);
    far_.reserve(kRoom);
    framed_.reserve(kRoom);
    conditional_.reserve(kRoom);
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
    forgetLastWait();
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
    p.waitFlags &= ~Routine::promise_type::kStopRequested;
    resume(p);
}

void Scheduler::stop(Routine::promise_type& p) {
    switch (p.state) {
        case Routine::State::Waiting:
            blankEntry(p);
            // a queued entry in a list or the far heap goes stale
            if (p.slot != kNoSlot) ++slots_[p.slot].generation;
            uncount(p);
            p.state = Routine::State::Stopped;
            break;
        case Routine::State::Running:
            p.waitFlags |= Routine::promise_type::kStopRequested;  // it stops at its next wait
            break;
        default:
            break;
    }
}

void Scheduler::forget(Routine::promise_type& p) {
    blankEntry(p);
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
        p.waitFlags |= Routine::promise_type::kStopRequested;
        return;
    }
    destroy(p);
}

void Scheduler::scheduleSecondsSlowly(Routine::promise_type& p, double seconds) {
    p.entry = nullptr;
    if (p.waitFlags & Routine::promise_type::kStopRequested) {
        p.state = Routine::State::Stopped;
        return;
    }
    if (seconds <= kEpsilon) {
        scheduleFrame(p);
        return;
    }
    markWaiting(p);
    const double wake = now_ + seconds;
    if (!(wake <= kHorizon)) return;
    const int64_t bucket = bucketOf(wake);
    if (bucket - nextBucket_ >= kWheelSize) {
        const uint32_t slot = slotOf(p);
        far_.push_back({wake, slot, slots_[slot].generation});
        std::push_heap(far_.begin(), far_.end(), [](auto& a, auto& b) { return laterWake(a, b); });
        return;
    }
    forgetLastWait();  // the bucket's tail may be the remembered chunk, its count not yet known
    p.entry = appendToBucket(bucket, wake, p);
    lastSeconds_ = seconds;
    lastChunk_ = bucketAt(bucket).tail;
    lastFree_ = p.entry + 1;
    lastEnd_ = lastChunk_->entries + TimedChunk::kEntries;
}

WheelEntry* Scheduler::appendToBucket(int64_t bucket, double wake, Routine::promise_type& p) {
    Bucket& b = bucketAt(bucket);
    if (!b.tail || b.tail->count == TimedChunk::kEntries || b.tail->wake != wake) {
        TimedChunk* chunk = takeChunk();
        chunk->wake = wake;
        if (!b.tail) {
            b.head = chunk;
        } else {
            b.tail->next = chunk;
        }
        b.tail = chunk;
    }
    TimedChunk& chunk = *b.tail;
    WheelEntry& placed = chunk.entries[chunk.count++];
    placed.promise = &p;
    return &placed;
}

Scheduler::TimedChunk* Scheduler::takeChunk() {
    TimedChunk* c = freeChunks_;
    if (c) {
        freeChunks_ = c->next;
    } else {
        if (carveLeft_ == 0) {
            constexpr size_t kBlock = 1024;  // a megabyte
            chunkBlocks_.push_back(std::unique_ptr<TimedChunk[]>(new TimedChunk[kBlock]));
            carve_ = chunkBlocks_.back().get();
            carveLeft_ = kBlock;
        }
        c = carve_++;
        --carveLeft_;
    }
    c->first = 0;
    c->count = 0;
    c->next = nullptr;
    return c;
}

void Scheduler::scheduleFrame(Routine::promise_type& p) {
    p.entry = nullptr;
    if (p.waitFlags & Routine::promise_type::kStopRequested) {
        p.state = Routine::State::Stopped;
        return;
    }
    uint32_t slot = slotOf(p);
    markWaiting(p);
    framed_.push_back({frame_, slot, slots_[slot].generation});
}

void Scheduler::scheduleWhile(Routine::promise_type& p, std::function<bool()> condition) {
    p.entry = nullptr;
    if (p.waitFlags & Routine::promise_type::kStopRequested) {
        p.state = Routine::State::Stopped;
        return;
    }
    uint32_t slot = slotOf(p);
    markWaiting(p);
    conditional_.push_back({frame_, slot, slots_[slot].generation, std::move(condition)});
}

void Scheduler::afterResume(Routine::promise_type& p) {
    std::exception_ptr error;
    if (error_) [[unlikely]]
        std::swap(error, error_);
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
        if (!live(t.slot, t.generation)) continue;
        Routine::promise_type& p = *slots_[t.slot].promise;
        p.entry = appendToBucket(bucketOf(t.wake), t.wake, p);
    }
}

void Scheduler::takeWholeBucket(Bucket& bucket) {
    if (!bucket.head) return;
    if (!due_.head) {
        due_.head = bucket.head;
    } else {
        due_.tail->next = bucket.head;
    }
    due_.tail = bucket.tail;
    bucket = {};
}

void Scheduler::freeChain(Chain& chain) {
    if (!chain.head) return;
    chain.tail->next = freeChunks_;
    freeChunks_ = chain.head;
    chain = {};
}

void Scheduler::wakeChunk(TimedChunk& c) {
    // Waits begun while it wakes go to chunks of later wake times, never this one.
    const uint32_t end = c.count;
    uint32_t i = c.first;
    // A chunk holding few entries is one of many wake times (waits of many lengths mixed), and
    // its routines' frames lie anywhere in memory: asking for the frame a few entries ahead, on
    // into the next chunk, hides most of the wait for it. Hints only (chunk memory stays the
    // scheduler's; a blank entry's null is never read through), so an entry changed meanwhile
    // costs nothing. A full chunk's routines were mostly made together, and the processor
    // fetches ahead through their frames by itself.
    constexpr uint32_t kAhead = 8;
    constexpr uint32_t kFew = TimedChunk::kEntries / 2;
    const TimedChunk* next = end - i < kFew ? c.next : nullptr;
    try {
        if (end - i >= kFew) {
            while (i < end) wake(c.entries[i++]);
        } else {
            if (next) __builtin_prefetch(&next->entries[next->first]);
            while (i < end) {
                const uint32_t ahead = i + kAhead;
                if (ahead < end) {
                    __builtin_prefetch(c.entries[ahead].promise);
                } else if (next && next->first + (ahead - end) < next->count) {
                    __builtin_prefetch(next->entries[next->first + (ahead - end)].promise);
                }
                wake(c.entries[i++]);
            }
        }
    } catch (...) {
        c.first = i;
        throw;
    }
}

void Scheduler::wakeDue() {
    // Routines woken here take chunks from the free list or a block, never these.
    for (TimedChunk* c = due_.head; c; c = c->next) {
        try {
            wakeChunk(*c);
        } catch (...) {
            // The chunks stay for the next frame, which goes on after the routine that failed.
            dropWokenChunks(due_.head, c, c->first);
            throw;
        }
    }
}

void Scheduler::wakePartlyDue(double due) {
    for (Bucket* bucket : partlyDue_) wakePart(*bucket, due);
}

void Scheduler::wakePart(Bucket& bucket, double due) {
    // Chunks placed while this frame wakes routines wake later than `due`, and wait. The woken
    // ones go onto the free list in their order once the bucket is done (or a routine failed).
    Chain woken;
    TimedChunk* kept = nullptr;  // the last chunk that stays in the bucket so far
    try {
        for (TimedChunk* c = bucket.head; c;) {
            if (c->wake > due) {
                kept = c;
                c = c->next;
                continue;
            }
            assert(c != lastChunk_);
            wakeChunk(*c);
            // Read only now: a routine woken above may have queued a chunk behind it.
            TimedChunk* next = c->next;
            if (kept) {
                kept->next = next;
            } else {
                bucket.head = next;
            }
            if (bucket.tail == c) bucket.tail = kept;
            c->next = nullptr;
            if (woken.tail) {
                woken.tail->next = c;
            } else {
                woken.head = c;
            }
            woken.tail = c;
            c = next;
        }
    } catch (...) {
        freeChain(woken);
        throw;
    }
    freeChain(woken);
}

void Scheduler::dropWokenChunks(TimedChunk*& head, TimedChunk* keep, uint32_t index) {
    // Never the tail of a bucket, which takes new entries: `keep` is its mark or before. The
    // chunks go onto the free list in their order, so that the chains later drawn from it walk
    // memory forwards.
    keep->first = index;
    if (head == keep) return;
    TimedChunk* last = head;
    while (last->next != keep) {
        assert(last != lastChunk_);
        last = last->next;
    }
    assert(last != lastChunk_);
    last->next = freeChunks_;
    freeChunks_ = head;
    head = keep;
}

void Scheduler::runFrame() {
    // The lists below are the scheduler's own; nothing a routine may do runs a frame.
    assert(!inRunFrame_ && "runFrame is not re-entered");
    struct Running {
        Scheduler& s;
        const int unwinding = std::uncaught_exceptions();
        explicit Running(Scheduler& scheduler) : s(scheduler) { s.inRunFrame_ = true; }
        ~Running() {
            // When a routine's error leaves the frame half woken, the due chunks stay for the next
            // frame, which goes on from past the routine that failed.
            if (std::uncaught_exceptions() == unwinding) s.freeChain(s.due_);
            s.inRunFrame_ = false;
        }
    } running(*this);
    forgetLastWait();
    const double due = now_ + kEpsilon;
    const int64_t currentBucket = bucketOf(due);

    // Buckets before the current one are due whole, and the current one up to `due`, unless a
    // far wait that comes within reach now shares a bucket's place in the wheel: those join only
    // once the buckets are collected (none of them is due yet). After a jump past the whole wheel
    // every entry is compared with `due`.
    const bool wholeBuckets = currentBucket - nextBucket_ < kWheelSize;
    moveFarIntoWheel(wholeBuckets ? nextBucket_ + kWheelSize : currentBucket + kWheelSize);
    partlyDue_.clear();
    const int64_t last = std::min(currentBucket, nextBucket_ + kWheelSize - 1);
    for (int64_t b = nextBucket_; b <= last; ++b) {
        Bucket& bucket = wheel_[static_cast<size_t>(b & (kWheelSize - 1))];
        if (wholeBuckets && b < currentBucket) {
            takeWholeBucket(bucket);
        } else {
            if (bucket.head) partlyDue_.push_back(&bucket);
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
    wakePartlyDue(due);
    wakeListed(frameReady_);
    wakeListed(conditionReady_);
}

void Scheduler::wakeListed(const std::vector<Framed>& entries) {
    for (const Framed& e : entries) {
        const Slot& s = slots_[e.slot];
        if (s.generation == e.generation && s.promise) resume(*s.promise);
    }
}

}  // namespace cf
