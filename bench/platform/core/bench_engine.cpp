// Engine core costs: a fixedUpdate pass over many behaviours, the routine scheduler in a steady
// frame (waits of one length, or of 64 mixed) and in a frame where every routine wakes, each
// against bare coroutines resumed as it resumes them, and copying a template.
//
// Frame-sized benchmarks time each frame themselves and report the median frame as a counter
// (median_us), since a mean hides the frames that matter.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <tuple>
#include <type_traits>
#include <vector>

#include "platform/core/coroutine.h"
#include "platform/core/engine.h"
#include "platform/base/log.h"
#include "platform/core/routine.h"
#include "platform/core/routine_frames.h"

namespace cf {
namespace {

using Clock = std::chrono::steady_clock;

Engine::Options benchOptions() { return Engine::Options{"/nonexistent", {500, 888}}; }

double medianOf(std::vector<double> samples) {
    if (samples.empty()) return 0;
    auto mid = samples.begin() + static_cast<std::ptrdiff_t>(samples.size() / 2);
    std::nth_element(samples.begin(), mid, samples.end());
    return *mid;
}

// Times fn() as one iteration; keeps the sample for the median.
template <class F>
void timeIteration(benchmark::State& state, std::vector<double>& samples, F&& fn) {
    auto t0 = Clock::now();
    fn();
    double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    state.SetIterationTime(seconds);
    samples.push_back(seconds);
}

// --- fixedUpdate pass ------------------------------------------------------------------------

struct Drifter : Behaviour {
    float y = 0;
    void fixedUpdate() { y += 0.02f; }
};

void BM_FixedUpdatePass(benchmark::State& state) {
    Log::setEchoToStderr(false);
    TypeRegistry::instance().add<Drifter>("BenchDrifter");
    Engine engine(benchOptions());
    const auto n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) engine.addComponent<Drifter>(*engine.createObject("d"));
    engine.frame(0.02);  // runs the starts
    const uint64_t steps = engine.fixedSteps();
    std::vector<double> samples;
    for (auto _ : state) {
        // A frame of exactly one fixed step; no type here has update or lateUpdate.
        timeIteration(state, samples, [&] { engine.frame(0.02); });
    }
    state.counters["median_us"] = medianOf(samples) * 1e6;
    state.counters["steps_per_frame"] =
        static_cast<double>(engine.fixedSteps() - steps) / static_cast<double>(state.iterations());
    state.counters["ns_per_object"] = medianOf(samples) * 1e9 / n;
}
BENCHMARK(BM_FixedUpdatePass)->Arg(100000)->UseManualTime()->Unit(benchmark::kMicrosecond);

// What the same work costs written by hand over a dense array, for comparison.
void BM_DenseLoopBaseline(benchmark::State& state) {
    std::vector<float> ys(static_cast<size_t>(state.range(0)), 0.0f);
    for (auto _ : state) {
        for (float& y : ys) y += 0.02f;
        benchmark::DoNotOptimize(ys.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DenseLoopBaseline)->Arg(100000)->Unit(benchmark::kMicrosecond);

// The same by hand over records the size of a Drifter: what the memory traffic alone costs.
void BM_DenseRecordBaseline(benchmark::State& state) {
    struct Record {
        std::byte rest[sizeof(Drifter) - sizeof(float)];
        float y;
    };
    std::vector<Record> records(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        for (Record& r : records) r.y += 0.02f;
        benchmark::DoNotOptimize(records.data());
        benchmark::ClobberMemory();
    }
    state.counters["record_bytes"] = sizeof(Record);
}
BENCHMARK(BM_DenseRecordBaseline)->Arg(100000)->Unit(benchmark::kMicrosecond);

// --- routines --------------------------------------------------------------------------------

struct Sleeper : Behaviour {
    uint64_t wakes = 0;
    // First wake after `first` seconds, then every `period`.
    Routine sleep(double first, double period) {
        co_await waitSeconds(first);
        for (;;) {
            ++wakes;
            co_await waitSeconds(period);
        }
    }
};

// 100k routines each waking every 2 s, their phases spread evenly: at 60 fps about 833 wake in
// each frame. With a second argument of 64, waits of 64 lengths (1 s to 2.97 s, a 32nd of a
// second apart, about 2 s on average) are mixed as a busy stage mixes them; their floor is the
// one-length case in the same run.
// Routine i's wait in the steady frame: 2 s, or one of `lengths` a 32nd of a second apart from 1 s.
double waitLength(int i, int lengths) { return lengths == 1 ? 2.0 : 1.0 + (i % lengths) / 32.0; }

void BM_RoutinesSteadyFrame(benchmark::State& state) {
    Log::setEchoToStderr(false);
    TypeRegistry::instance().add<Sleeper>("BenchSleeper");
    Engine engine(benchOptions());
    auto* host = engine.addComponent<Sleeper>(*engine.createObject("host"));
    const auto n = static_cast<int>(state.range(0));
    const auto lengths = static_cast<int>(state.range(1));
    for (int i = 0; i < n; ++i) {
        const double period = waitLength(i, lengths);
        host->startRoutine(host->sleep(period * i / n, period));
    }
    for (int i = 0; i < 240; ++i) engine.frame(1.0 / 60);  // every routine in its cycle
    const uint64_t wakes = host->wakes;
    std::vector<double> samples;
    for (auto _ : state) timeIteration(state, samples, [&] { engine.frame(1.0 / 60); });
    const double perFrame =
        static_cast<double>(host->wakes - wakes) / static_cast<double>(state.iterations());
    state.counters["median_us"] = medianOf(samples) * 1e6;
    state.counters["woken_per_frame"] = perFrame;
    state.counters["ns_per_woken"] = medianOf(samples) * 1e9 / perFrame;
    state.counters["waiting"] = static_cast<double>(engine.scheduler().waitingCount());
}
BENCHMARK(BM_RoutinesSteadyFrame)
    ->ArgNames({"routines", "lengths"})
    ->Args({100000, 1})
    ->Args({100000, 64})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// Every routine wakes in the same frame: 100k waits of 1 s begun together. Only that frame and
// the next are timed (so that the figure also holds whatever a scheduler defers to the next
// frame); the 58 quiet frames between run untimed.
void BM_RoutinesAllWake(benchmark::State& state) {
    Log::setEchoToStderr(false);
    TypeRegistry::instance().add<Sleeper>("BenchSleeper");
    Engine engine(benchOptions());
    auto* host = engine.addComponent<Sleeper>(*engine.createObject("host"));
    const auto n = static_cast<int>(state.range(0));
    engine.frame(1.0 / 60);
    for (int i = 0; i < n; ++i) host->startRoutine(host->sleep(1.0, 1.0));
    std::vector<double> samples;
    uint64_t woken = 0;
    for (auto _ : state) {
        for (int i = 0; i < 58; ++i) engine.frame(1.0 / 60);
        const uint64_t before = host->wakes;
        timeIteration(state, samples, [&] {
            engine.frame(1.0 / 60);
            engine.frame(1.0 / 60);
        });
        woken += host->wakes - before;
    }
    state.counters["median_us"] = medianOf(samples) * 1e6;
    state.counters["woken_per_frame"] =
        static_cast<double>(woken) / static_cast<double>(state.iterations());
    state.counters["ns_per_woken"] = medianOf(samples) * 1e9 / n;
}
BENCHMARK(BM_RoutinesAllWake)->Arg(100000)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The floor under any scheduler: resuming that many bare coroutines in a loop. `LikeRoutine`
// gives them frames as large as a routine's (a promise of the same size, the same two
// parameters) from the same frame pool, so that the floor walks the same memory.
template <bool LikeRoutine>
struct BareOf {
    struct promise_type {
        BareOf get_return_object() {
            return {std::coroutine_handle<promise_type>::from_promise(*this)};
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() {}
        static void* operator new(std::size_t size) {
            return LikeRoutine ? routine_frames::allocate(size) : ::operator new(size);
        }
        static void operator delete(void* frame, std::size_t size) noexcept {
            if (LikeRoutine) {
                routine_frames::release(frame, size);
            } else {
                ::operator delete(frame, size);
            }
        }
        [[no_unique_address]] std::conditional_t<
            LikeRoutine, std::byte[sizeof(Routine::promise_type)], std::tuple<>>
            padding;
    };
    std::coroutine_handle<promise_type> handle;
};

BareOf<false> bareLoop(uint64_t* counter) {
    for (;;) {
        ++*counter;
        co_await std::suspend_always{};
    }
}
BareOf<true> routineSizedLoop(uint64_t* counter, double first, double period) {
    benchmark::DoNotOptimize(first);
    for (;;) {
        ++*counter;
        benchmark::DoNotOptimize(period);
        co_await std::suspend_always{};
    }
}

// Resumes bare coroutines `state.range(1)` a time round-robin through a pool of
// `state.range(0)`, so that (as in the steady frame) each frame's coroutines were last touched
// long ago; `state.range(2)` 1 makes them routine-sized.
void BM_BareResumeBaseline(benchmark::State& state) {
    uint64_t counter = 0;
    std::vector<std::coroutine_handle<>> bare;
    for (int i = 0; i < state.range(0); ++i) {
        if (state.range(2)) {
            bare.push_back(routineSizedLoop(&counter, 0, 2).handle);
        } else {
            bare.push_back(bareLoop(&counter).handle);
        }
    }
    const auto perIteration = static_cast<size_t>(state.range(1));
    size_t next = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < perIteration; ++i) {
            bare[next].resume();
            if (++next == bare.size()) next = 0;
        }
        benchmark::DoNotOptimize(counter);
    }
    for (std::coroutine_handle<>& b : bare) b.destroy();
}
BENCHMARK(BM_BareResumeBaseline)
    ->ArgNames({"pool", "resumed", "routine_sized"})
    ->Args({833, 833, 0})
    ->Args({100000, 833, 0})
    ->Args({100000, 100000, 0})
    ->Args({100000, 833, 1})
    ->Args({100000, 100000, 1})
    ->Unit(benchmark::kMicrosecond);

// The floor under waits of mixed lengths: the same routine-sized coroutines resumed in the order
// the mixed steady frame wakes its routines (worked out beforehand from the same lengths and
// phases, by wake time), so that each frame's resumes are as scattered through memory as there.
void BM_BareResumeMixedBaseline(benchmark::State& state) {
    const auto n = static_cast<int>(state.range(0));
    const auto lengths = static_cast<int>(state.range(1));
    uint64_t counter = 0;
    std::vector<std::coroutine_handle<>> bare;
    std::vector<double> period(static_cast<size_t>(n)), next(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        bare.push_back(routineSizedLoop(&counter, 0, 2).handle);
        period[static_cast<size_t>(i)] = waitLength(i, lengths);
        next[static_cast<size_t>(i)] = period[static_cast<size_t>(i)] * i / n;
    }
    // Ten seconds of frames after the same four of warming up.
    std::vector<std::vector<int>> frames;
    for (int f = 1; f <= 840; ++f) {
        const double now = f / 60.0;
        std::vector<std::pair<double, int>> due;
        for (int i = 0; i < n; ++i) {
            const auto k = static_cast<size_t>(i);
            while (next[k] <= now) {
                due.emplace_back(next[k], i);
                next[k] += period[k];
            }
        }
        std::sort(due.begin(), due.end());
        if (f <= 240) continue;
        frames.emplace_back();
        for (const auto& [at, i] : due) frames.back().push_back(i);
    }
    size_t frame = 0;
    uint64_t resumed = 0;
    for (auto _ : state) {
        for (int i : frames[frame]) bare[static_cast<size_t>(i)].resume();
        resumed += frames[frame].size();
        if (++frame == frames.size()) frame = 0;
        benchmark::DoNotOptimize(counter);
    }
    state.counters["ns_per_resumed"] = benchmark::Counter(
        static_cast<double>(resumed), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    for (std::coroutine_handle<>& b : bare) b.destroy();
}
BENCHMARK(BM_BareResumeMixedBaseline)
    ->ArgNames({"routines", "lengths"})
    ->Args({100000, 1})
    ->Args({100000, 64})
    ->Unit(benchmark::kMicrosecond);

// A second floor: the same routine-sized coroutines, each also writing down when it next wakes
// (its wake time and handle appended to a list, as the least any timer keeps), so that the gap
// between it and the bare floor shows what bookkeeping alone costs.
struct WakeNote {
    double at;
    std::coroutine_handle<> handle;
};
class NoteNextWake {
public:
    NoteNextWake(std::vector<WakeNote>& notes, double at) : notes_(notes), at_(at) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) const { notes_.push_back({at_, h}); }
    void await_resume() const noexcept {}

private:
    std::vector<WakeNote>& notes_;
    double at_;
};
BareOf<true> notingLoop(uint64_t* counter, const double* now, std::vector<WakeNote>* notes,
                        double period) {
    for (;;) {
        ++*counter;
        co_await NoteNextWake(*notes, *now + period);
    }
}

void BM_BareResumeNotingBaseline(benchmark::State& state) {
    uint64_t counter = 0;
    double now = 0;
    std::vector<WakeNote> notes;
    notes.reserve(static_cast<size_t>(state.range(1)));
    std::vector<std::coroutine_handle<>> bare;
    for (int i = 0; i < state.range(0); ++i) {
        bare.push_back(notingLoop(&counter, &now, &notes, 2).handle);
    }
    const auto perIteration = static_cast<size_t>(state.range(1));
    size_t next = 0;
    for (auto _ : state) {
        notes.clear();
        now += 1.0 / 60;
        for (size_t i = 0; i < perIteration; ++i) {
            bare[next].resume();
            if (++next == bare.size()) next = 0;
        }
        benchmark::DoNotOptimize(notes.data());
        benchmark::DoNotOptimize(counter);
    }
    for (std::coroutine_handle<>& b : bare) b.destroy();
}
BENCHMARK(BM_BareResumeNotingBaseline)
    ->ArgNames({"pool", "resumed"})
    ->Args({100000, 833})
    ->Args({100000, 100000})
    ->Unit(benchmark::kMicrosecond);

// --- copying templates -----------------------------------------------------------------------

struct Hull : Behaviour {
    float hp = 10;
    Vec3 drift{0, -1, 0};
    void awake() override { hp += 1; }
};
struct Cannon : Behaviour {
    float rate = 2;
    int burst = 3;
    GameObject* muzzle = nullptr;
    static void declare(Declare<Cannon>& d) {
        d.field("rate", &Cannon::rate, tuning::kSeconds)
            .field("burst", &Cannon::burst, {0, 512})
            .field("muzzle", &Cannon::muzzle);
    }
    int enables = 0;
    void onEnable() override { ++enables; }
};
struct Glow : Behaviour {
    Color tint{1, 0.5f, 0.5f, 1};
    std::string sprite = "rose_2";
    static void declare(Declare<Glow>& d) {
        d.field("tint", &Glow::tint).field("sprite", &Glow::sprite);
    }
};

void BM_InstantiateTemplate(benchmark::State& state) {
    Log::setEchoToStderr(false);
    TypeRegistry::instance().add<Hull>("BenchHull");
    TypeRegistry::instance().add<Cannon>("BenchCannon");
    TypeRegistry::instance().add<Glow>("BenchGlow");
    Engine engine(benchOptions());
    GameObject* shape = engine.newObject(true);
    shape->name = "enemy";
    engine.newBehaviour(*shape, *TypeRegistry::infoOf<Hull>());
    auto* cannon =
        static_cast<Cannon*>(engine.newBehaviour(*shape, *TypeRegistry::infoOf<Cannon>()));
    cannon->muzzle = shape;
    engine.newBehaviour(*shape, *TypeRegistry::infoOf<Glow>());

    const auto copies = static_cast<int>(state.range(0));
    std::vector<GameObject*> made;
    made.reserve(static_cast<size_t>(copies));
    std::vector<double> samples;
    for (auto _ : state) {
        timeIteration(state, samples, [&] {
            for (int i = 0; i < copies; ++i) {
                made.push_back(engine.instantiate(*shape, {0, 4, 0}, quatFromZ(180)));
            }
        });
        for (GameObject* o : made) engine.destroy(o);
        made.clear();
        engine.frame(1.0 / 60);
    }
    state.counters["median_us"] = medianOf(samples) * 1e6;
    state.counters["ns_per_copy"] = medianOf(samples) * 1e9 / copies;
    engine.freeTemplate(shape);
}
BENCHMARK(BM_InstantiateTemplate)->Arg(1000)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace cf

BENCHMARK_MAIN();
