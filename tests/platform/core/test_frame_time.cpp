// The frame's clocks: fixed steps following game time, the cap on a long frame, the time scale,
// and the pointer as the input step of a frame sees it.

#include <gtest/gtest.h>

#include "platform/engine_support.h"
#include "platform/core/input.h"
#include "platform/core/time.h"

namespace cf {
namespace {

using testing::EngineTest;

struct Clocked : Behaviour {
    int fixedCalls = 0;
    int updateCalls = 0;
    float fixedDelta = -1;
    float updateDelta = -1;
    void fixedUpdate() {
        ++fixedCalls;
        fixedDelta = Time::deltaTime();
    }
    void update() {
        ++updateCalls;
        updateDelta = Time::deltaTime();
    }
};

class FrameTime : public EngineTest {
protected:
    FrameTime() {
        TypeRegistry::instance().add<Clocked>("Clocked");
        clocked = engine->addComponent<Clocked>(*engine->createObject("clock"));
    }
    Clocked* clocked = nullptr;
};

TEST_F(FrameTime, SixtyFramesASecondMakeFiftyFixedStepsASecond) {
    frames(120, 1.0 / 60);
    EXPECT_NEAR(engine->time(), 2.0, 1e-4);
    EXPECT_NEAR(static_cast<double>(engine->fixedSteps()), 100.0, 1.0);
    EXPECT_EQ(static_cast<uint64_t>(clocked->fixedCalls), engine->fixedSteps());
    EXPECT_EQ(clocked->updateCalls, 120);
    EXPECT_EQ(engine->frameCount(), 120u);
    // Motion in fixedUpdate reads the fixed step, update the frame's time.
    EXPECT_FLOAT_EQ(clocked->fixedDelta, 0.02f);
    EXPECT_FLOAT_EQ(clocked->updateDelta, 1.0f / 60);
}

struct StepCase {
    double dt;
    int frames;
    uint64_t steps;
};

class FixedSteps : public FrameTime, public ::testing::WithParamInterface<StepCase> {};

TEST_P(FixedSteps, FollowGameTimeWithoutDrift) {
    const StepCase c = GetParam();
    frames(c.frames, c.dt);
    EXPECT_EQ(engine->fixedSteps(), c.steps);
    EXPECT_EQ(static_cast<uint64_t>(clocked->fixedCalls), c.steps);
}

INSTANTIATE_TEST_SUITE_P(Table, FixedSteps,
                         ::testing::Values(StepCase{0.02, 1, 1}, StepCase{0.02, 5000, 5000},
                                           StepCase{0.01, 10, 5}, StepCase{0.05, 10, 25},
                                           StepCase{0.019, 1, 0}, StepCase{0.1, 30, 150},
                                           StepCase{1.0 / 3, 3, 50}, StepCase{2.0, 3, 50}));

struct CapCase {
    double real;
    float scale;
    double gameDelta;
};

class LongFrames : public FrameTime, public ::testing::WithParamInterface<CapCase> {};

TEST_P(LongFrames, AreCappedAtAThirdOfASecondBeforeScaling) {
    const CapCase c = GetParam();
    engine->setTimeScale(c.scale);
    engine->frame(c.real);
    EXPECT_NEAR(engine->time(), c.gameDelta, 1e-6);
    EXPECT_NEAR(engine->deltaTime(), c.gameDelta, 1e-6);
    EXPECT_NEAR(engine->unscaledDeltaTime(), c.real, 1e-6);
    EXPECT_NEAR(engine->unscaledTime(), c.real, 1e-9);
    EXPECT_NEAR(engine->realtimeSinceStartup(), c.real, 1e-9);
    EXPECT_EQ(engine->fixedSteps(), static_cast<uint64_t>(c.gameDelta / 0.02 + 1e-9));
}

INSTANTIATE_TEST_SUITE_P(Table, LongFrames,
                         ::testing::Values(CapCase{1.0, 1, 1.0 / 3}, CapCase{1.0, 0.5f, 1.0 / 6},
                                           CapCase{0.5, 2, 2.0 / 3}, CapCase{0.1, 2, 0.2},
                                           CapCase{0.25, 1, 0.25}));

TEST_F(FrameTime, TimeScaleZeroStopsGameTimeButNotFramesOrRealTime) {
    frames(30, 1.0 / 60);
    const double time = engine->time();
    const uint64_t steps = engine->fixedSteps();
    const int fixedCalls = clocked->fixedCalls;
    engine->setTimeScale(0);
    frames(60, 1.0 / 60);
    EXPECT_EQ(engine->time(), time);
    EXPECT_EQ(engine->fixedSteps(), steps);
    EXPECT_EQ(clocked->fixedCalls, fixedCalls);
    EXPECT_EQ(clocked->updateCalls, 90);
    EXPECT_EQ(engine->deltaTime(), 0.0f);
    EXPECT_FLOAT_EQ(engine->unscaledDeltaTime(), 1.0f / 60);
    EXPECT_NEAR(engine->unscaledTime(), 1.5, 1e-9);
    EXPECT_NEAR(engine->realtimeSinceStartup(), 1.5, 1e-9);

    // Back at full speed the fixed clock carries on from where it stood, with no burst.
    engine->setTimeScale(1);
    frames(1, 1.0 / 60);
    EXPECT_LE(engine->fixedSteps(), steps + 1);
}

TEST_F(FrameTime, ScriptedPointerSeenPerFrame) {
    // Files give top-left pixels; the engine's origin is the bottom left of an 888 px screen.
    engine->setInputSource(std::make_unique<ScriptedInput>(
        std::vector<ScriptedInput::Event>{
            {3, {10, 800}, false}, {2, {100, 88}, true}, {5, {20, 30}, true}, {5, {25, 35}, false}},
        888.0f));
    struct Seen {
        bool held, down, up;
        Vec2 at;
    };
    std::vector<Seen> seen;
    for (int i = 0; i < 5; ++i) {
        engine->frame(0.02);
        const PointerState& p = engine->pointer();
        seen.push_back({p.held, p.wentDown, p.released, p.position});
    }
    // The release scripted for frame 3 is heard in frame 4: a press is held for two frames. Frame
    // 5 presses and lets go at once: the press is heard, its release later.
    const bool held[] = {false, true, true, false, true};
    const bool down[] = {false, true, false, false, true};
    const bool up[] = {false, false, false, true, false};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(seen[i].held, held[i]) << "frame " << i + 1;
        EXPECT_EQ(seen[i].down, down[i]) << "frame " << i + 1;
        EXPECT_EQ(seen[i].up, up[i]) << "frame " << i + 1;
    }
    EXPECT_EQ(seen[1].at, Vec2(100, 800));
    EXPECT_EQ(seen[3].at, Vec2(10, 88));
    EXPECT_EQ(seen[4].at, Vec2(20, 858));  // where it went down
}

// Hooks that change the hooks while they run: one removed by another does not run again, even
// in the frame it was removed; one added runs from the next frame; a hook may remove itself.
TEST_F(FrameTime, FrameStartHooksMayAddAndRemoveHooksWhileTheyRun) {
    std::vector<std::string> ran;
    int second = 0, added = 0;
    const int first = Engine::addFrameStartHook([&] {
        ran.push_back("first");
        if (engine->frameCount() == 2) {
            Engine::removeFrameStartHook(second);
            added = Engine::addFrameStartHook([&] { ran.push_back("added"); });
        }
    });
    second = Engine::addFrameStartHook([&] { ran.push_back("second"); });
    int once = 0;
    once = Engine::addFrameStartHook([&] {
        ran.push_back("once");
        Engine::removeFrameStartHook(once);
    });
    frames(3);
    Engine::removeFrameStartHook(first);
    Engine::removeFrameStartHook(added);
    frames(1);
    EXPECT_EQ(ran,
              (std::vector<std::string>{"first", "second", "once", "first", "first", "added"}));
}

}  // namespace
}  // namespace cf
