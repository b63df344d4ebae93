// Routines: start, stop and restart rules, start and stop by name, what deactivation does to them,
// when each kind of wait resumes, and the awkward cases (a routine switching off its own host,
// long waits, deep chains of starts).

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/allocation_count.h"
#include "platform/engine_support.h"

namespace cf {
namespace {

using testing::EngineTest;
using testing::Events;
using State = Routine::State;

struct Host : Behaviour {
    Routine held;
    int gate = 1;
    int runs = 0;
    int depth = 0;
    int chainLength = 0;
    int finished = 0;
    bool logFrames = false;
    uint64_t resumedAt = 0;
    uint64_t openInUpdateOf = 0;

    static void declare(Declare<Host>& d) {
        d.routine("count", &Host::count)
            .routine("other", &Host::other)
            .routine("chain", &Host::chain)
            .routine("flight", &Host::flight);
    }

    void update() {
        if (engine().frameCount() == openInUpdateOf) gate = 0;
        if (logFrames) log("update");
    }
    void lateUpdate() {
        if (logFrames) log("late");
    }

    void log(const std::string& what) {
        testing::events().push_back(what + "@" + std::to_string(engine().frameCount()));
    }

    Routine programme() {
        log("begin");
        co_await waitSeconds(2.0);
        log("after");
        co_await nextFrame();
        log("end");
    }
    Routine count() {
        const std::string id = std::string(gameObject().name) + std::to_string(++runs);
        for (int i = 0;; ++i) {
            log(id + "." + std::to_string(i));
            co_await nextFrame();
        }
    }
    Routine other() {
        for (;;) {
            log("other");
            co_await nextFrame();
        }
    }
    Routine timed(double seconds) {
        co_await waitSeconds(seconds);
        resumedAt = engine().frameCount();
    }
    Routine framesThenSeconds(int frames, double seconds) {
        for (int i = 0; i < frames; ++i) co_await nextFrame();
        log("frames done");
        co_await waitSeconds(seconds);
        log("seconds done");
    }
    Routine gated() {
        log("gate");
        co_await waitWhile([this] { return gate > 0; });
        log("open");
    }
    // A bullet's programme: fly a frame, then switch itself off and keep going to its end.
    Routine flight() {
        log("fly");
        co_await nextFrame();
        gameObject().setActive(false);
        log("off");
        co_await waitSeconds(0.1);
        log("resumed");
    }
    Routine selfStopping() {
        log("a");
        stopRoutine(held);
        co_await nextFrame();
        log("b");
    }
    Routine chain() {
        if (++depth < chainLength) startRoutine("chain");
        co_await nextFrame();
        ++finished;
    }
    // Logs the host's name when it resumes; a negative wait is one frame.
    Routine named(double seconds) {
        if (seconds < 0) {
            co_await nextFrame();
        } else {
            co_await waitSeconds(seconds);
        }
        log(std::string(gameObject().name));
    }
    Routine namedGate() {
        co_await waitWhile([this] { return gate > 0; });
        log(std::string(gameObject().name));
    }
};

// Keeps a routine object that another behaviour hosts (as an enemy keeps its programme).
struct Keeper : Behaviour {
    Routine kept;
};

class Routines : public EngineTest {
protected:
    Routines() {
        TypeRegistry::instance().add<Host>("RoutineHost");
        TypeRegistry::instance().add<Keeper>("RoutineKeeper");
    }
    Host* makeHost(const std::string& name) {
        GameObject* o = engine->createObject(name);
        return engine->addComponent<Host>(*o);
    }
    void frames(int n) { EngineTest::frames(n, 1.0 / 60); }
};

TEST_F(Routines, StartStopAndStartAgain) {
    Host* h = makeHost("h");
    h->held = h->programme();
    EXPECT_EQ(h->held.state(), State::Fresh);
    EXPECT_EQ(take(), Events{});

    // Runs at once to its first wait.
    h->startRoutine(h->held);
    EXPECT_EQ(take(), Events{"begin@0"});
    EXPECT_EQ(h->held.state(), State::Waiting);
    h->startRoutine(h->held);  // running: nothing
    EXPECT_EQ(take(), Events{});

    frames(30);  // 0.5 s into the 2 s wait
    h->stopRoutine(h->held);
    EXPECT_EQ(h->held.state(), State::Stopped);
    frames(30);
    EXPECT_EQ(take(), Events{});

    // Resumes in this very call, right after the wait it stood in; the rest of the wait is gone.
    h->startRoutine(h->held);
    EXPECT_EQ(take(), Events{"after@60"});
    h->startRoutine(h->held);
    EXPECT_EQ(take(), Events{});

    // Stopped, it stays put past the frame its wait would have ended in.
    h->stopRoutine(h->held);
    frames(150);
    EXPECT_EQ(take(), Events{});
    EXPECT_EQ(h->held.state(), State::Stopped);
    h->startRoutine(h->held);
    EXPECT_EQ(take(), Events{"end@210"});
    EXPECT_TRUE(h->held.done());

    h->startRoutine(h->held);  // ended: nothing
    frames(2);
    EXPECT_EQ(take(), Events{});
    EXPECT_TRUE(h->held.done());
    EXPECT_EQ(engine->scheduler().waitingCount(), 0u);
}

TEST_F(Routines, StoppedFromInsideItStopsAtItsNextWait) {
    Host* h = makeHost("h");
    h->held = h->selfStopping();
    h->startRoutine(h->held);
    EXPECT_EQ(h->held.state(), State::Stopped);
    frames(3);
    EXPECT_EQ(take(), Events{"a@0"});
    h->startRoutine(h->held);
    EXPECT_EQ(take(), Events{"b@3"});
    EXPECT_TRUE(h->held.done());
}

TEST_F(Routines, ByNameEachStartIsFreshAndStopEndsAllOfThatNameHere) {
    Host* h = makeHost("h");
    Host* g = makeHost("g");
    h->startRoutine("count");
    frames(1);
    h->startRoutine("count");
    h->startRoutine("other");
    g->startRoutine("count");
    EXPECT_EQ(take(), (Events{"h1.0@0", "h1.1@1", "h2.0@1", "other@1", "g1.0@1"}));

    h->stopRoutine("count");
    frames(2);
    EXPECT_EQ(take(), (Events{"other@2", "g1.1@2", "other@3", "g1.2@3"}));

    h->stopAllRoutines();
    g->stopRoutine("other");  // a name g does not run: its count goes on
    frames(1);
    EXPECT_EQ(take(), Events{"g1.3@4"});
}

TEST_F(Routines, DeactivationEndsHostedRunsAndPausesKeptOnes) {
    Host* h = makeHost("h");
    Keeper* k = engine->addComponent<Keeper>(*engine->createObject("keeper"));
    k->kept = h->programme();
    h->startRoutine(k->kept);
    h->startRoutine("count");
    frames(30);
    take();

    h->gameObject().setActive(false);
    EXPECT_EQ(k->kept.state(), State::Stopped);
    frames(150);
    EXPECT_EQ(take(), Events{});

    // Starting on an inactive host does nothing.
    h->startRoutine(k->kept);
    h->startRoutine("other");
    EXPECT_EQ(take(), Events{});
    EXPECT_EQ(k->kept.state(), State::Stopped);

    // Back on: the run by name is gone for good, the kept routine goes on after its wait.
    h->gameObject().setActive(true);
    frames(2);
    EXPECT_EQ(take(), Events{});
    h->startRoutine(k->kept);
    EXPECT_EQ(take(), Events{"after@182"});
    frames(1);
    EXPECT_EQ(take(), Events{"end@183"});
}

TEST_F(Routines, RoutineThatSwitchesOffItsOwnHost) {
    Host* h = makeHost("bullet");
    h->startRoutine("flight");
    frames(1);
    EXPECT_EQ(take(), (Events{"fly@0", "off@1"}));
    EXPECT_FALSE(h->gameObject().activeInHierarchy());
    frames(20);
    EXPECT_EQ(take(), Events{});

    // The same with a kept routine: it stops at the wait and can be picked up later.
    h->gameObject().setActive(true);
    h->held = h->flight();
    h->startRoutine(h->held);
    frames(1);
    EXPECT_EQ(h->held.state(), State::Stopped);
    frames(20);
    EXPECT_EQ(take(), (Events{"fly@21", "off@22"}));
    h->gameObject().setActive(true);
    h->startRoutine(h->held);
    EXPECT_EQ(take(), Events{"resumed@42"});

    // And once more, destroyed while its routine is parked.
    h->held = h->flight();
    h->startRoutine(h->held);
    frames(1);
    engine->destroy(&h->gameObject());
    frames(2);
    EXPECT_EQ(take(), (Events{"fly@42", "off@43"}));
    EXPECT_EQ(engine->scheduler().waitingCount(), 0u);
}

TEST_F(Routines, KeeperDestroyedWhileItsRoutineWaits) {
    Host* h = makeHost("h");
    Keeper* k = engine->addComponent<Keeper>(*engine->createObject("keeper"));
    k->kept = h->programme();
    h->startRoutine(k->kept);
    EXPECT_EQ(engine->scheduler().waitingCount(), 1u);
    engine->destroy(&k->gameObject());
    frames(200);
    EXPECT_EQ(take(), Events{"begin@0"});
    EXPECT_EQ(engine->scheduler().waitingCount(), 0u);
}

struct TimedCase {
    double dt;
    int framesBefore;  // frames run before the wait begins
    double seconds;
    uint64_t framesAfter;  // the frame, counted from the wait's start, in which it resumes
};

class GameSecondWaits : public Routines, public ::testing::WithParamInterface<TimedCase> {};

TEST_P(GameSecondWaits, ResumeInTheFirstFrameThatReachesTheirTime) {
    const TimedCase c = GetParam();
    Host* h = makeHost("h");
    EngineTest::frames(c.framesBefore, c.dt);
    const uint64_t begun = engine->frameCount();
    h->startRoutine(h->timed(c.seconds));
    while (h->resumedAt == 0 && engine->frameCount() < begun + c.framesAfter + 5) {
        EngineTest::frames(1, c.dt);
    }
    EXPECT_EQ(h->resumedAt, begun + c.framesAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Table, GameSecondWaits,
    ::testing::Values(TimedCase{1.0 / 60, 0, 0.5, 30}, TimedCase{1.0 / 60, 7, 0.5, 30},
                      TimedCase{1.0 / 60, 13, 1.0, 60}, TimedCase{1.0 / 60, 1, 0.0, 1},
                      TimedCase{1.0 / 60, 3, 0.01, 1}, TimedCase{1.0 / 30, 5, 0.25, 8},
                      TimedCase{0.02, 11, 0.1, 5}, TimedCase{0.1, 2, 0.3, 3},
                      TimedCase{1.0 / 60, 5, 7.99, 480}, TimedCase{1.0 / 60, 5, 8.0, 480},
                      TimedCase{1.0 / 60, 17, 8.5, 510}, TimedCase{1.0 / 60, 2, 12.25, 735},
                      TimedCase{0.02, 3, 20.0, 1000}, TimedCase{1.0 / 60, 1000, 30.0, 1800}));

TEST_F(Routines, WaitsBeyondAnyRunNeverEndYetStopAndStartAgain) {
    for (const double seconds :
         {1e20, 1e13, std::numeric_limits<double>::max(), std::numeric_limits<double>::infinity(),
          std::numeric_limits<double>::quiet_NaN()}) {
        SCOPED_TRACE(seconds);
        Host* endless = makeHost("endless");
        Host* usual = makeHost("usual");
        endless->held = endless->timed(seconds);
        endless->startRoutine(endless->held);
        usual->startRoutine(usual->timed(0.5));
        const uint64_t begun = engine->frameCount();
        frames(600);
        EXPECT_EQ(usual->resumedAt, begun + 30);
        EXPECT_EQ(endless->resumedAt, 0u);
        EXPECT_EQ(engine->scheduler().waitingCount(), 1u);
        endless->stopRoutine(endless->held);
        EXPECT_EQ(engine->scheduler().waitingCount(), 0u);
        endless->startRoutine(endless->held);  // the rest of the wait is dropped
        EXPECT_EQ(endless->resumedAt, engine->frameCount());
        engine->destroy(&endless->gameObject());
        engine->destroy(&usual->gameObject());
        frames(1);
    }
}

TEST_F(Routines, ManyLongWaitsEachResumeOnTime) {
    // Waits of up to 20 s cross from the far heap into the wheel at different frames.
    std::vector<Host*> hosts;
    for (int i = 0; i < 40; ++i) {
        hosts.push_back(makeHost("h" + std::to_string(i)));
        hosts.back()->startRoutine(hosts.back()->timed(0.5 * (i + 1)));
    }
    frames(1300);
    for (int i = 0; i < 40; ++i) EXPECT_EQ(hosts[i]->resumedAt, 30u * (i + 1)) << "wait " << i;
}

TEST_F(Routines, ResumeComesAfterUpdateAndBeforeLateUpdate) {
    Host* h = makeHost("h");
    h->logFrames = true;
    h->startRoutine("other");
    frames(1);
    EXPECT_EQ(take(), (Events{"other@0", "update@1", "other@1", "late@1"}));
}

// Which routine goes first within a frame is part of the game's behaviour (bullets fired by one
// routine are there for the next): game-second waits by the slice of time they end in, within a
// slice in the order they were queued (far waits join by wake time as they come near), then frame
// waits, then conditions, each in the order begun.
TEST_F(Routines, WithinAFrameRoutinesResumeInAFixedOrder) {
    const double dt = 1.0 / 16;  // exact game times: every wait below ends in frame 160, at 10 s
    auto startNamed = [&](const char* name, double seconds) {
        Host* h = makeHost(name);
        h->startRoutine(h->named(seconds));
        return h;
    };
    Host* gate = makeHost("gate");
    gate->openInUpdateOf = 160;
    gate->startRoutine(gate->namedGate());
    startNamed("far-later", 10.000005);
    startNamed("far", 10.0);
    EngineTest::frames(96, dt);
    Host* stopped = makeHost("stopped");
    stopped->held = stopped->named(4.0);
    stopped->startRoutine(stopped->held);
    startNamed("near", 4.0);
    EngineTest::frames(4, dt);
    stopped->stopRoutine(stopped->held);
    EngineTest::frames(59, dt);
    startNamed("frame-a", -1);
    startNamed("earlier-slice", 0.0575);
    startNamed("frame-b", -1);
    EngineTest::frames(1, dt);
    EXPECT_EQ(take(), (Events{"earlier-slice@160", "far@160", "far-later@160", "near@160",
                              "frame-a@160", "frame-b@160", "gate@160"}));
}

TEST_F(Routines, TimeScaleZeroFreezesSecondWaitsWhileFrameWaitsGoOn) {
    Host* h = makeHost("h");
    h->startRoutine(h->framesThenSeconds(10, 0.5));
    frames(5);
    engine->setTimeScale(0);
    frames(100);
    EXPECT_EQ(take(), Events{"frames done@10"});
    engine->setTimeScale(1);
    frames(29);  // the 0.5 s began at frame 10 at scale 0: it counts from frame 105
    EXPECT_EQ(take(), Events{});
    frames(1);
    EXPECT_EQ(take(), Events{"seconds done@135"});
}

TEST_F(Routines, WaitWhileResumesInTheFirstFrameItsConditionIsFalse) {
    Host* h = makeHost("h");
    h->gate = 0;
    h->startRoutine(h->gated());  // false already: no wait at all
    EXPECT_EQ(take(), (Events{"gate@0", "open@0"}));

    h->gate = 1;
    h->startRoutine(h->gated());
    frames(5);
    EXPECT_EQ(take(), Events{"gate@0"});
    h->gate = 0;
    frames(1);
    EXPECT_EQ(take(), Events{"open@6"});

    // Opened during update: the condition is tested after update, so it resumes in that frame.
    h->gate = 1;
    h->startRoutine(h->gated());
    h->openInUpdateOf = 9;
    frames(4);
    EXPECT_EQ(take(), (Events{"gate@6", "open@9"}));
}

TEST_F(Routines, DeepChainOfStartsDoesNotOverflowTheStack) {
    Host* h = makeHost("h");
    h->chainLength = 5000;
    h->startRoutine("chain");
    EXPECT_EQ(h->depth, 5000);
    frames(1);
    EXPECT_EQ(h->finished, 5000);
    EXPECT_EQ(engine->scheduler().waitingCount(), 0u);
}

// Frames are reused by size: routines of several frame sizes (one beyond the reused sizes),
// started and ended interleaved, each keep their own locals intact across their waits.
struct FrameUser : Behaviour {
    int damaged = 0;
    int ended = 0;
    template <size_t N>
    Routine hold(uint32_t seed, int waits) {
        std::array<uint32_t, N> mine;
        for (size_t i = 0; i < N; ++i) mine[i] = seed * 2654435761u + static_cast<uint32_t>(i);
        for (int w = 0; w < waits; ++w) {
            co_await nextFrame();
            for (size_t i = 0; i < N; ++i) {
                if (mine[i] != seed * 2654435761u + static_cast<uint32_t>(i)) ++damaged;
            }
        }
        ++ended;
    }
};

TEST_F(Routines, FramesOfEverySizeKeepTheirLocalsWhileOthersComeAndGo) {
    TypeRegistry::instance().add<FrameUser>("RoutineFrameUser");
    auto* u = engine->addComponent<FrameUser>(*engine->createObject("u"));
    uint32_t seed = 0;
    for (int round = 0; round < 6; ++round) {
        for (int i = 0; i < 60; ++i) {
            const int waits = 1 + (i * 5 + round) % 7;
            switch (i % 4) {
                case 0:
                    u->startRoutine(u->hold<3>(++seed, waits));
                    break;
                case 1:
                    u->startRoutine(u->hold<40>(++seed, waits));
                    break;
                case 2:
                    u->startRoutine(u->hold<200>(++seed, waits));
                    break;
                default:
                    u->startRoutine(u->hold<900>(++seed, waits));
                    break;
            }
        }
        frames(3);
    }
    frames(8);
    EXPECT_EQ(u->ended, 360);
    EXPECT_EQ(u->damaged, 0);
    EXPECT_EQ(engine->scheduler().waitingCount(), 0u);
}

// Routines on a bare scheduler, with no host.
Routine sleeper(double period, int* wakes) {
    for (;;) {
        co_await waitSeconds(period);
        ++*wakes;
    }
}
Routine ticker(int* wakes) {
    for (;;) {
        co_await nextFrame();
        ++*wakes;
    }
}
Routine gated(const int* gate, int* wakes) {
    for (;;) {
        co_await waitWhile([gate] { return *gate > 0; });
        ++*wakes;
        co_await nextFrame();
    }
}

TEST(Scheduler, AllocatesNothingPerFrameOnceItsWaitsHavePeaked) {
    if (!countingAllocations()) GTEST_SKIP() << "this build does not count allocations";
    Scheduler scheduler;
    int wakes = 0;
    int gate = 1;
    std::vector<Routine> routines;
    // Timed waits from 0.05 s to 12 s (the longest through the far heap), frame waits and
    // conditions, in one crowd.
    for (int i = 0; i < 3000; ++i) {
        if (i % 3 == 0) {
            routines.push_back(ticker(&wakes));
        } else if (i % 3 == 1) {
            routines.push_back(sleeper(0.05 + 0.004 * i, &wakes));
        } else {
            routines.push_back(gated(&gate, &wakes));
        }
    }
    double time = 0;
    uint64_t frame = 0;
    auto run = [&](int frames) {
        for (int i = 0; i < frames; ++i) {
            time += 1.0 / 60;
            gate = static_cast<int>(++frame % 7);
            scheduler.setClock(time, frame);
            scheduler.runFrame();
        }
    };
    for (Routine& r : routines) scheduler.start(r.handle(), nullptr);
    run(13 * 60);  // every wait has come round at least once
    const uint64_t allocations = allocationsSoFar();
    const int wakesBefore = wakes;
    run(20 * 60);
    EXPECT_EQ(allocationsSoFar() - allocations, 0u);
    EXPECT_GT(wakes - wakesBefore, 20 * 60 * 1000);
}

// A clock that jumps past the wheel's whole reach in one frame (a scheduler driven by hand) still
// wakes every wait that has ended, near and far, once, and none that has not.
TEST(Scheduler, AJumpPastTheWheelWakesEveryEndedWaitOnce) {
    Scheduler scheduler;
    std::array<int, 5> wakes{};
    const std::array<double, 5> periods{0.5, 3.0, 7.9, 12.0, 40.0};
    std::vector<Routine> routines;
    for (size_t i = 0; i < periods.size(); ++i) routines.push_back(sleeper(periods[i], &wakes[i]));
    scheduler.setClock(1.0, 60);
    for (Routine& r : routines) scheduler.start(r.handle(), nullptr);
    scheduler.setClock(31.0, 61);
    scheduler.runFrame();
    EXPECT_EQ(wakes, (std::array<int, 5>{1, 1, 1, 1, 0}));
    scheduler.setClock(31.0 + 1.0 / 60, 62);
    scheduler.runFrame();
    EXPECT_EQ(wakes, (std::array<int, 5>{1, 1, 1, 1, 0}));
    scheduler.setClock(41.5, 63);
    scheduler.runFrame();
    EXPECT_EQ(wakes, (std::array<int, 5>{2, 2, 2, 1, 1}));
}

// A wait's entry never outlives it: a routine woken earlier in the same frame that stops or frees
// another takes that one's wait away, in the slice of time woken whole and in the one due in part;
// and a freed routine's frame, taken at once by a new routine, is not woken by the old wait.
Routine stopper(double seconds, Scheduler* scheduler, Routine* victim, bool free, int* wakes) {
    co_await waitSeconds(seconds);
    ++*wakes;
    if (free) {
        *victim = Routine();
    } else {
        scheduler->stop(victim->handle().promise());
    }
}

TEST(Scheduler, StoppedOrFreedWaitsWakeNothing) {
    for (const bool free : {false, true}) {
        for (const double wakeAt : {0.5, 0.51}) {  // 0.5 is due in part, 0.51 whole
            SCOPED_TRACE(::testing::Message() << "free " << free << " at " << wakeAt);
            Scheduler scheduler;
            int stopperWakes = 0;
            int victimWakes = 0;
            scheduler.setClock(0, 0);
            Routine victim = sleeper(0.5, &victimWakes);
            Routine first = stopper(0.5, &scheduler, &victim, free, &stopperWakes);
            scheduler.start(first.handle(), nullptr);
            scheduler.start(victim.handle(), nullptr);
            scheduler.setClock(wakeAt, 1);
            scheduler.runFrame();
            EXPECT_EQ(stopperWakes, 1);
            EXPECT_EQ(victimWakes, 0);
            EXPECT_EQ(scheduler.waitingCount(), 0u);
            scheduler.setClock(3.0, 2);
            scheduler.runFrame();
            EXPECT_EQ(victimWakes, 0);
        }
    }
    Scheduler scheduler;
    int oldWakes = 0;
    int newWakes = 0;
    scheduler.setClock(0, 0);
    {
        Routine old = sleeper(1.0, &oldWakes);
        scheduler.start(old.handle(), nullptr);
    }
    Routine fresh = sleeper(2.0, &newWakes);  // the same size: the frame just freed
    scheduler.start(fresh.handle(), nullptr);
    scheduler.setClock(1.0, 1);
    scheduler.runFrame();
    EXPECT_EQ(oldWakes + newWakes, 0);
    scheduler.setClock(2.0, 2);
    scheduler.runFrame();
    EXPECT_EQ(newWakes, 1);
}

// Many waits ending within one slice of time (1/128 s), the slice due in part over several
// frames: each resumes in the first frame that reaches its time, once, in the order queued.
// Frames of 1/1024 s keep every game time exact.
Routine once(double seconds, int id, std::vector<std::pair<uint64_t, int>>* log) {
    co_await waitSeconds(seconds);
    log->emplace_back(Scheduler::current()->frame(), id);
}

TEST(Scheduler, WaitsEndingInOneSliceResumeEachAtItsTime) {
    struct Begin {
        uint64_t frame;
        double frames;  // the wait, in frames of 1/1024 s
        int count;
    };
    // Out of order in the slice of frames 8-15; then in order in that of frames 24-31, enough to
    // fill several chunks, and one that is due only once that slice is due whole; and, once part
    // of that slice has woken, one that ends before the last ones queued there.
    const std::vector<Begin> begins{{0, 12.5, 1},  {0, 9.5, 1},   {0, 15.5, 1},
                                    {0, 8.5, 1},   {20, 4.5, 70}, {21, 4.5, 70},
                                    {22, 4.5, 70}, {23, 8.5, 1},  {26, 0.25, 1}};
    constexpr double kFrame = 1.0 / 1024;
    Scheduler scheduler;
    std::vector<Routine> routines;
    std::vector<std::pair<uint64_t, int>> log;
    std::vector<std::pair<uint64_t, int>> expected;
    for (uint64_t frame = 0; frame <= 40; ++frame) {
        scheduler.setClock(static_cast<double>(frame) * kFrame, frame);
        for (const Begin& b : begins) {
            if (b.frame != frame) continue;
            for (int i = 0; i < b.count; ++i) {
                const int id = static_cast<int>(routines.size());
                routines.push_back(once(b.frames * kFrame, id, &log));
                scheduler.start(routines.back().handle(), nullptr);
                expected.emplace_back(b.frame + static_cast<uint64_t>(std::ceil(b.frames)), id);
            }
        }
        scheduler.runFrame();
    }
    std::stable_sort(expected.begin(), expected.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    EXPECT_EQ(log, expected);
    EXPECT_EQ(scheduler.waitingCount(), 0u);
}

// Routines woken from a slice due in part that wait again within that slice: their new waits
// queue behind the last ones queued there, which are being woken, past waits of other lengths
// kept there; each resumes at its own time. Frames of 1/1024 s, a slice of 8.
Routine twice(double first, double then, int id, std::vector<std::pair<uint64_t, int>>* log) {
    co_await waitSeconds(first);
    log->emplace_back(Scheduler::current()->frame(), id);
    co_await waitSeconds(then);
    log->emplace_back(Scheduler::current()->frame(), id);
}

TEST(Scheduler, WaitsBegunWhileTheirSliceWakesResumeAtTheirTime) {
    constexpr double kFrame = 1.0 / 1024;
    Scheduler scheduler;
    std::vector<std::pair<uint64_t, int>> log;
    std::vector<Routine> routines;
    routines.push_back(once(12.5 * kFrame, 2, &log));
    routines.push_back(twice(9.5 * kFrame, 1.5 * kFrame, 3, &log));
    routines.push_back(twice(8.5 * kFrame, 2 * kFrame, 0, &log));  // queued last in the slice
    routines.push_back(twice(8.5 * kFrame, 2 * kFrame, 1, &log));
    scheduler.setClock(0, 0);
    for (Routine& r : routines) scheduler.start(r.handle(), nullptr);
    for (uint64_t frame = 1; frame <= 16; ++frame) {
        scheduler.setClock(static_cast<double>(frame) * kFrame, frame);
        scheduler.runFrame();
    }
    const std::vector<std::pair<uint64_t, int>> expected{{9, 0},  {9, 1},  {10, 3}, {11, 0},
                                                         {11, 1}, {12, 3}, {13, 2}};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(scheduler.waitingCount(), 0u);
}

// Waits of two lengths queued turn about make a run each, past several blocks of runs, in one
// slice due in part: the kept runs close up over the woken ones, in their order, and the woken
// ones, which wait again to the very time of the kept ones while the slice wakes, resume behind
// them. Frames of 1/1024 s.
TEST(Scheduler, ShortRunsOfOneSliceDueInPartKeepTheirOrder) {
    constexpr double kFrame = 1.0 / 1024;
    constexpr int kWaits = 51;
    Scheduler scheduler;
    std::vector<std::pair<uint64_t, int>> log;
    std::vector<Routine> routines;
    scheduler.setClock(32 * kFrame, 32);
    for (int id = 0; id < kWaits; ++id) {
        // Both end at 44.5 frames: 32 + 12.5, and 42 + 2.5 after the first wake at 41.5.
        routines.push_back(id % 2 == 0 ? twice(9.5 * kFrame, 2.5 * kFrame, id, &log)
                                       : once(12.5 * kFrame, id, &log));
        scheduler.start(routines.back().handle(), nullptr);
    }
    for (uint64_t frame = 33; frame <= 48; ++frame) {
        scheduler.setClock(static_cast<double>(frame) * kFrame, frame);
        scheduler.runFrame();
    }
    std::vector<std::pair<uint64_t, int>> expected;
    for (int id = 0; id < kWaits; id += 2) expected.emplace_back(42, id);
    for (int id = 1; id < kWaits; id += 2) expected.emplace_back(45, id);
    for (int id = 0; id < kWaits; id += 2) expected.emplace_back(45, id);
    EXPECT_EQ(log, expected);
    EXPECT_EQ(scheduler.waitingCount(), 0u);
}

// A routine's error leaves the frame at once; the routines due after it in that frame resume in
// the next, none twice, and so does a wait of the same slice that was not yet due.
Routine failing(double seconds) {
    co_await waitSeconds(seconds);
    throw std::runtime_error("failed");
}

TEST(Scheduler, AnErrorLosesNoOtherWait) {
    struct ErrorCase {
        double wakeAt;
        double before, failing, after;  // the waits woken before the failing one, and after it
        double later;  // queued first in the same slice, due only in the next frame (0: none)
    };
    const ErrorCase cases[] = {
        {0.5, 0.5, 0.5, 0.5, 0},            // due in part
        {0.51, 0.5, 0.5, 0.5, 0},           // due whole
        {0.504, 0.5, 0.502, 0.502, 0.506},  // due in part, waits of several lengths
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.wakeAt);
        Scheduler scheduler;
        int before = 0;
        int after = 0;
        int later = 0;
        scheduler.setClock(0, 0);
        std::vector<Routine> routines;
        if (c.later > 0) routines.push_back(sleeper(c.later, &later));
        routines.push_back(sleeper(c.before, &before));
        routines.push_back(failing(c.failing));
        routines.push_back(sleeper(c.after, &after));
        for (Routine& r : routines) scheduler.start(r.handle(), nullptr);
        scheduler.setClock(c.wakeAt, 1);
        EXPECT_THROW(scheduler.runFrame(), std::runtime_error);
        EXPECT_EQ(before + after, 1);
        EXPECT_EQ(later, 0);
        scheduler.setClock(c.wakeAt + 1.0 / 60, 2);
        scheduler.runFrame();
        EXPECT_EQ(before, 1);
        EXPECT_EQ(after, 1);
        EXPECT_EQ(later, c.later > 0 ? 1 : 0);
        EXPECT_EQ(scheduler.waitingCount(), c.later > 0 ? 3u : 2u);
    }
}

}  // namespace
}  // namespace cf
