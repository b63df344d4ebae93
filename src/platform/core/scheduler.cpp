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

template <class T>
Scheduler::Pool<T>::Pool(size_t firstBlock) {
    blocks_.reserve(64);
    carveFrom(firstBlock);
}

template <class T>
void Scheduler::Pool<T>::carveFrom(size_t records) {
    // new T[n], not make_unique: left uninitialised, as make_unique_for_overwrite would (which
    // emscripten's C++ library lacks); its pages are touched only as records are first taken.
    blocks_.push_back(std::unique_ptr<T[]>(new T[records]));
    carve_ = blocks_.back().get();
    carveLeft_ = records;
}

template <class T>
T* Scheduler::Pool<T>::take() {
    if (T* t = free_) {
        free_ = t->next;
        return t;
    }
    if (carveLeft_ == 0) carveFrom(1024);  // half a megabyte
    --carveLeft_;
    return carve_++;
}

template <class T>
void Scheduler::Pool<T>::giveBack(T* head, T* tail) {
    if (!head) return;
    tail->next = free_;
    free_ = head;
}

// Room for the busiest stage's routines (some 4,000) from the start: a list that first grows in
// the middle of play allocates inside that frame. For the wheel, a part-filled span and block a
// bucket, and the spans and blocks of the busiest stage's waits (whose waits end at many
// different times).
constexpr size_t kRoom = 8192;

Scheduler::Scheduler()
    : spans_(kWheelSize + kRoom / 32), runBlocks_(kWheelSize + kRoom / 8), previous_(current_) {
    current_ = this;
    slots_.reserve(kRoom);
    freeSlots_.reserve(kRoom);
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
    forgetLastWait();  // the bucket's last run may be the remembered one, its count not yet known
    Bucket& b = bucketAt(bucket);
    lastRun_ = &appendToBucket(b, wake, p);
    lastBucket_ = &b;
    lastSeconds_ = seconds;
    lastFree_ = b.free;
    lastEnd_ = b.end;
}

Scheduler::Run& Scheduler::appendToBucket(Bucket& b, double wake, Routine::promise_type& p) {
    Run* run;
    if (b.tailWake == wake && b.free != b.end) {
        run = &b.runs.tail->runs[b.tailRuns - 1];
        ++run->count;
    } else {
        if (b.free == b.end) {
            Span* span = spans_.take();
            span->next = nullptr;
            b.spans.append(span, span);
            b.free = span->entries;
            b.end = span->entries + Span::kEntries;
        }
        // Written whole: its block is seldom in cache, and is not read.
        run = &appendRun(b, {wake, b.free, 0, 1});
    }
    WheelEntry* placed = b.free++;
    placed->promise = &p;
    p.entry = placed;
    return *run;
}

Scheduler::Run& Scheduler::appendRun(Bucket& b, Run run) {
    RunBlock* block = b.runs.tail;
    if (!block || b.tailRuns == RunBlock::kRuns) {
        block = runBlocks_.take();
        block->first = 0;
        block->next = nullptr;
        b.runs.append(block, block);
        b.tailRuns = 0;
    }
    b.tailWake = run.wake;
    Run& placed = block->runs[b.tailRuns++];
    placed = run;
    block->count = b.tailRuns;  // written, never read here
    return placed;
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
        appendToBucket(bucketAt(bucketOf(t.wake)), t.wake, *slots_[t.slot].promise);
    }
}

void Scheduler::takeWholeBucket(Bucket& bucket) {
    if (!bucket.runs.head) return;
    due_.append(bucket.runs.head, bucket.runs.tail);
    dueSpans_.append(bucket.spans.head, bucket.spans.tail);
    bucket = {};
}

namespace {
// A routine's frame: its promise and the routine's own state just past it, the two lines a resume
// reads. A blank entry's null is only asked for, never read.
void prefetchFrame(const Routine::promise_type* p) {
    const auto at = reinterpret_cast<uintptr_t>(p);
    __builtin_prefetch(p);
    __builtin_prefetch(reinterpret_cast<const void*>(at + sizeof(Routine::promise_type)));
}

// The run `ahead` places after run i of the block, on into the next block; null past the last.
template <class Block>
auto* runAfter(Block& block, uint32_t i, uint32_t ahead) {
    i += ahead;
    if (i < block.count) return &block.runs[i];
    Block* next = block.next;
    if (!next) return static_cast<decltype(&block.runs[0])>(nullptr);
    i += next->first - block.count;
    return i < next->count ? &next->runs[i] : nullptr;
}
}  // namespace

void Scheduler::wakeRun(RunBlock& block, uint32_t i) {
    // A run's first entries, asked for a few runs before it wakes: the runs of one bucket follow
    // each other in its spans, but the buckets' spans lie anywhere in the pool. The runs
    // themselves are asked for further ahead (within the block: its memory, whatever it holds).
    constexpr uint32_t kEntriesAhead = 4;
    constexpr uint32_t kRunsAhead = 12;
    if (i + kRunsAhead < RunBlock::kRuns) __builtin_prefetch(&block.runs[i + kRunsAhead]);
    if (const Run* later = runAfter(block, i, kEntriesAhead)) {
        const auto at = reinterpret_cast<uintptr_t>(later->entries + later->first);
        __builtin_prefetch(reinterpret_cast<const void*>(at));
        __builtin_prefetch(reinterpret_cast<const void*>(at + 64));
    }
    wakeEntries(block.runs[i], runAfter(block, i, 1));
}

void Scheduler::wakeEntries(Run& run, const Run* next) {
    // Waits begun while it wakes go to runs of later wake times, never this one. Kept in
    // registers: a routine may write anywhere, so that the run would be read again after each.
    WheelEntry* const entries = run.entries;
    const uint32_t end = run.count;
    uint32_t i = run.first;
    // A run of few entries is one of many wake times (waits of many lengths mixed), and its
    // routines' frames lie anywhere in memory: asking for the frame a few entries ahead, on into
    // the next run, hides most of the wait for it. Hints only (a blank entry's null is never read
    // through), so an entry changed meanwhile costs nothing. A long run's routines were mostly
    // made together, and the processor fetches ahead through their frames by itself.
    constexpr uint32_t kAhead = 8;
    constexpr uint32_t kFew = 31;
    try {
        if (end - i >= kFew) {
            while (i < end) wake(entries[i++]);
        } else {
            while (i < end) {
                const uint32_t ahead = i + kAhead;
                if (ahead < end) {
                    prefetchFrame(entries[ahead].promise);
                } else if (next && next->first + (ahead - end) < next->count) {
                    prefetchFrame(next->entries[next->first + (ahead - end)].promise);
                }
                wake(entries[i++]);
            }
        }
    } catch (...) {
        run.first = i;
        throw;
    }
}

void Scheduler::wakeDue() {
    // Routines woken here take spans and blocks from the pools, never these.
    for (RunBlock* block = due_.head; block; block = block->next) {
        if (RunBlock* next = block->next) {
            __builtin_prefetch(next);
            __builtin_prefetch(&next->runs[3]);
            __builtin_prefetch(&next->runs[6]);
        }
        uint32_t i = block->first;
        try {
            for (; i < block->count; ++i) wakeRun(*block, i);
        } catch (...) {
            // The runs from this one on stay for the next frame, which goes on after the routine
            // that failed.
            dropWokenRuns(block, i);
            throw;
        }
    }
}

void Scheduler::freeDue() {
    runBlocks_.giveBack(due_.head, due_.tail);
    spans_.giveBack(dueSpans_.head, dueSpans_.tail);
    due_ = {};
    dueSpans_ = {};
}

void Scheduler::dropWokenRuns(RunBlock* keep, uint32_t index) {
    // The spans stay until the rest is woken: they hold the runs from here on.
    RunBlock* lastDropped = nullptr;
    for (RunBlock* block = due_.head; block != keep; block = block->next) lastDropped = block;
    if (lastDropped) runBlocks_.giveBack(due_.head, lastDropped);
    keep->first = index;
    due_.head = keep;
}

void Scheduler::wakePartlyDue(double due) {
    for (Bucket* bucket : partlyDue_) wakePart(*bucket, due);
}

void Scheduler::wakePart(Bucket& bucket, double due) {
    // Runs placed while this frame wakes routines wake later than `due`, and stay. The runs kept
    // (those not due, and after an error every one from the run that failed) close up over the
    // woken ones in their order: a place is written only once its run has been read. The spans
    // stay while any run does.
    RunBlock* to = bucket.runs.head;
    uint32_t kept = 0;
    std::exception_ptr error;
    for (RunBlock* from = bucket.runs.head; from; from = from->next) {
        // Its count and next are read afresh: a routine woken here may queue runs behind.
        for (uint32_t i = 0; i < from->count; ++i) {
            Run& run = from->runs[i];
            if (&run == lastRun_) forgetLastWait();  // its count is final before it moves
            if (run.wake <= due && !error) {
                try {
                    wakeRun(*from, i);
                    continue;
                } catch (...) {
                    error = std::current_exception();
                }
            }
            if (kept == RunBlock::kRuns) {
                to = to->next;
                kept = 0;
            }
            to->runs[kept++] = run;
        }
    }
    if (kept) {
        if (to->next) runBlocks_.giveBack(to->next, bucket.runs.tail);
        to->count = kept;
        to->next = nullptr;
        bucket.runs.tail = to;
        bucket.tailRuns = kept;
        // The last run kept may not end where the next entry goes.
        bucket.tailWake = kNoRun;
    } else {
        runBlocks_.giveBack(bucket.runs.head, bucket.runs.tail);
        spans_.giveBack(bucket.spans.head, bucket.spans.tail);
        bucket = {};
    }
    if (error) std::rethrow_exception(error);
}

void Scheduler::runFrame() {
    // The lists below are the scheduler's own; nothing a routine may do runs a frame.
    assert(!inRunFrame_ && "runFrame is not re-entered");
    struct Running {
        Scheduler& s;
        const int unwinding = std::uncaught_exceptions();
        explicit Running(Scheduler& scheduler) : s(scheduler) { s.inRunFrame_ = true; }
        ~Running() {
            // When a routine's error leaves the frame half woken, the due runs stay for the next
            // frame, which goes on from past the routine that failed.
            if (std::uncaught_exceptions() == unwinding) s.freeDue();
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
            if (bucket.runs.head) partlyDue_.push_back(&bucket);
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
