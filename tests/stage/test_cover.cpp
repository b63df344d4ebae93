// The cover's fade in frames, the images it tints, the panel it reveals, and the continue.

#include <gtest/gtest.h>

#include "continue_panel.h"
#include "game_support.h"
#include "platform/components/sprite_renderer.h"
#include "platform/core/time.h"
#include "platform/ui/ui.h"
#include "stage/cover.h"
#include "stage/timer.h"

namespace cf {
namespace {

// The stopped-game panel under Canvas comes from fixtures/continue_panel.json.
constexpr const char* kScene = R"({"name": "Cover", "objects": [
    {"name": "Cover", "tag": "Back", "components": [
        {"type": "SpriteRenderer", "sprite": {"sprite": "cover"}, "color": [1, 1, 1, 0]},
        {"type": "Back", "a": 0, "text": {"object": "Canvas/Panel"},
         "syncUI": [{"object": "Canvas/Bar"}], "timerBackObj": {"object": "Canvas/TimerBack"}}]},
    {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "TimerBack", "components": [{"type": "Image", "color": [0, 0, 0, 1]}]},
        {"name": "Bar", "components": [{"type": "Image", "color": [1, 1, 1, 0.8]}]},
        {"name": "ClearView", "active": false}]}]})";

// Every test gets the scene already open and one frame old, so the cover has started before a test
// writes its target into `back->a`. From there a test steps whole frames and reads the result off
// the sprite, the panel and the Canvas images.
class Cover : public testing::GameTest {
protected:
    void SetUp() override {
        openScene("Cover", testing::withContinuePanel(kScene));
        back = engine->find("Cover")->getComponent<Back>();
        sprite = engine->find("Cover")->getComponent<SpriteRenderer>();
        panel = engine->find("Canvas/Panel");
        frames(1);  // starts
    }
    float opacity() const { return sprite->color.a; }
    Back* back = nullptr;
    SpriteRenderer* sprite = nullptr;
    GameObject* panel = nullptr;
};

TEST_F(Cover, FullDarkFadesAtFourPercentAndRevealsThePanelInThe75thFrame) {
    // Each frame covers 4% of the distance still left, so after n frames the opacity is 1 -
    // 0.96^n: 0.04 after one, about 0.5 after 17.
    back->a = 1;
    frames(1);
    EXPECT_NEAR(opacity(), 0.04, 1e-6);
    EXPECT_FLOAT_EQ(back->speedNow(), 0.04f);
    frames(16);
    EXPECT_NEAR(opacity(), 1 - std::pow(0.96, 17), 1e-4);  // about a half
    // The 74th frame began at about 0.949 and left 0.951 behind; only the 75th begins with the
    // higher value, so the panel has to be still hidden here.
    frames(57);  // 74 frames of fading: 0.951, but each frame tests the opacity it started with
    EXPECT_NEAR(opacity(), 0.951, 1e-3);
    EXPECT_FALSE(panel->activeSelf());
    frames(1);
    EXPECT_TRUE(panel->activeSelf());
    // The countdown's background follows the cover from black to white.
    const Color tb = engine->find("Canvas/TimerBack")->getComponent<Image>()->color;
    EXPECT_NEAR(tb.r, opacity(), 1e-6);
    EXPECT_EQ(tb.a, 1);
}

TEST_F(Cover, PartialTargetTintsTheImagesAtOnceAndNeverShowsThePanel) {
    back->a = 0.3f;
    frames(1);
    const Color c = engine->find("Canvas/Bar")->getComponent<Image>()->color;
    // The scene gives the bar an alpha of 0.8, so this also checks that the tint replaces alpha
    // (178/255) and not just the three colour channels.
    EXPECT_EQ(c, (Color{0.3f, 0.3f, 0.3f, 0.69803923f}));
    EXPECT_NEAR(opacity(), 0.006, 1e-6);  // 2% of the way
    frames(600);
    EXPECT_NEAR(opacity(), 0.3, 1e-3);
    EXPECT_FLOAT_EQ(back->speedNow(), 0.02f);
    EXPECT_FALSE(panel->activeSelf());
}

TEST_F(Cover, RewardResumesPlayClearsTheCoverAndSpendsTheContinue) {
    // The mode has to be set before the panel starts, because that decides whether its continue
    // button is shown.
    Timer::isHardMode = true;
    Timer::gameState = GameState::Stopped;
    Time::setTimeScale(0);
    // Starting at 0.97, already past the opacity that reveals the panel, saves running the 75
    // frames of fading.
    sprite->color = {1, 1, 1, 0.97f};
    back->a = 1;
    frames(1);  // the panel shows and starts
    ASSERT_TRUE(panel->activeSelf());
    GameObject* button = engine->find("Canvas/Panel/Continue");
    EXPECT_TRUE(button->activeSelf());
    engine->find("Canvas/ClearView")->setActive(true);
    frames(1);
    EXPECT_FALSE(engine->find("Canvas/ClearView")->activeSelf());  // hidden behind the panel

    // The checks up to the next `frames(1)` run without a frame between, so `Reward` itself must
    // have done all of this by the time it returns.
    panel->getComponent<GameStateLimitter>()->Reward();
    EXPECT_EQ(Timer::gameState, GameState::Playing);
    EXPECT_EQ(Time::timeScale(), 1);
    EXPECT_EQ(back->a, 0);
    EXPECT_EQ(sprite->color, (Color{0, 0, 0, 0.9f}));
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_FALSE(button->getComponent<Button>()->interactable);
    EXPECT_EQ(button->child(0)->getComponent<Text>()->color, (Color{0.5f, 0.5f, 0.5f, 1}));
    frames(1);
    // Towards (1, 1, 1, 0), at the faster speed that the full darkening left behind.
    EXPECT_NEAR(opacity(), 0.9 * 0.96, 1e-5);
    // Red climbs from 0 towards 1 by the same 4%; at the slower 2% it would read 0.02, and the
    // opacity 0.882.
    EXPECT_NEAR(sprite->color.r, 0.04, 1e-5);
}

class CoverPanel : public testing::GameTest, public ::testing::WithParamInterface<bool> {};

TEST_P(CoverPanel, ContinueIsOfferedInHardModeOnly) {
    Timer::isHardMode = GetParam();
    openScene("Cover", testing::withContinuePanel(kScene));
    // Switching the panel on by hand leaves the fade out of it; the frame after lets the panel
    // start and set its button.
    engine->find("Canvas/Panel")->setActive(true);
    frames(1);
    EXPECT_EQ(engine->find("Canvas/Panel/Continue")->activeSelf(), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Modes, CoverPanel, ::testing::Bool());

}  // namespace
}  // namespace cf
