// The stage's pause: requests stop game time and show the panel, the key toggles, going to the
// background only pauses, resuming gives back the scale in force, and the ship stays put.

#include <gtest/gtest.h>

#include "game_support.h"
#include "platform/core/input.h"
#include "platform/core/time.h"
#include "stage/pause_panel.h"
#include "stage/player.h"

namespace cf {
namespace {

constexpr const char* kScene = R"({"name": "Paused", "objects": [
    {"name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -10],
     "components": [{"type": "Camera"}]},
    {"name": "Ship", "tag": "Player", "position": [0, -3], "components": [{"type": "Player"}],
     "children": [{"name": "HitEffect", "active": false}]},
    {"name": "Pause", "components": [{"type": "PausePanel", "panel": {"object": "Canvas/Panel"}}]},
    {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Panel", "active": false}]}]})";

using R = PauseReason;

class Pausing : public testing::GameTest {
protected:
    void start(std::vector<ScriptedInput::Event> pointer,
               std::vector<ScriptedInput::PauseEvent> p) {
        openScene("Paused", kScene);
        engine->setInputSource(
            std::make_unique<ScriptedInput>(std::move(pointer), 888.0f, std::move(p)));
        panel = engine->find("Canvas/Panel");
    }
    GameObject* panel = nullptr;
};

struct Sequence {
    const char* name;
    float scaleBefore;
    std::vector<R> requests;  // one a frame, from frame 2
    std::vector<bool> pausedAfter;
};

class PauseSequences : public Pausing, public ::testing::WithParamInterface<Sequence> {};

TEST_P(PauseSequences, PanelAndTimeFollowTheRequests) {
    const Sequence& s = GetParam();
    std::vector<ScriptedInput::PauseEvent> p;
    for (size_t i = 0; i < s.requests.size(); ++i) p.push_back({2 + i, s.requests[i]});
    start({}, p);
    frames(1, 1.0 / 60);
    Time::setTimeScale(s.scaleBefore);
    for (size_t i = 0; i < s.requests.size(); ++i) {
        frames(1, 1.0 / 60);
        const bool paused = s.pausedAfter[i];
        EXPECT_EQ(panel->activeSelf(), paused) << s.name << " request " << i;
        EXPECT_EQ(engine->timeScale(), paused ? 0.0f : s.scaleBefore) << s.name << " " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Requests, PauseSequences,
    ::testing::Values(Sequence{"KeyToggles", 1, {R::Key, R::Key, R::Key}, {true, false, true}},
                      Sequence{"BackgroundOnlyPauses",
                               1,
                               {R::Background, R::Background, R::Key},
                               {true, true, false}},
                      Sequence{"AStoppedGameStaysStopped", 0, {R::Key, R::Key}, {true, false}},
                      Sequence{"HalfSpeedComesBack", 0.5f, {R::Background, R::Key}, {true, false}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Pausing, TheResumeButtonGivesBackTimeAndTheCountdownStandsStillMeanwhile) {
    start({}, {{2, R::Key}});
    frames(1, 1.0 / 60);
    frames(1, 1.0 / 60);
    const double at = engine->time();
    frames(30, 1.0 / 60);
    EXPECT_EQ(engine->time(), at);
    engine->find("Pause")->getComponent<PausePanel>()->Resume();
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_EQ(engine->timeScale(), 1.0f);
    frames(1, 1.0 / 60);
    EXPECT_GT(engine->time(), at);
}

TEST_F(Pausing, TheShipStaysPutWhilePausedAndAHeldDragCarriesOnFromIt) {
    // Down at frame 2, pause at 3, the pointer wanders while paused, resume at 20, one more move.
    start({{2, {250, 600}, true}, {10, {400, 500}, true}, {25, {300, 450}, true}},
          {{3, R::Key}, {20, R::Key}});
    frames(2, 1.0 / 60);
    const Vec3 before = engine->find("Ship")->transform.position();
    frames(20, 1.0 / 60);
    EXPECT_EQ(engine->find("Ship")->transform.position(), before);
    frames(6, 1.0 / 60);
    // Moved by the pointer's move since the resume, not since it went down (888 pixels are 10
    // units; pixels count down the screen).
    const Vec3 after = engine->find("Ship")->transform.position();
    EXPECT_NEAR(after.x - before.x, (300.0f - 400.0f) * 10 / 888, 1e-3);
    EXPECT_NEAR(after.y - before.y, (500.0f - 450.0f) * 10 / 888, 1e-3);
}

}  // namespace
}  // namespace cf
