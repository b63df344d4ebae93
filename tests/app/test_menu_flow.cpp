// The whole game as a new player meets it, on the shipped scenes: title, opening story,
// tutorial, second story part, stage select with its guide, stage 0, the next stage with its
// panel, a retry, back to the stage select; then a second launch. Each tap waits for the state
// it needs, and the stored keys are checked at each step.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/playthrough.h"
#include "platform/base/log.h"
#include "platform/scratch_dir.h"

namespace cf {
namespace {

using testing::Playthrough;
using testing::ScreenPoint;

constexpr ScreenPoint kAnywhere{250, 500};
constexpr ScreenPoint kGuideOk{250, 617};       // canvas (0, -250)
constexpr ScreenPoint kStageZero{250, 675};     // world (0, -3.9) under the camera at -1.3
constexpr ScreenPoint kStart{83, 767};          // canvas (-240, 174) from the bottom
constexpr ScreenPoint kNextOrFinish{250, 416};  // canvas (0, 40) of the clear view
constexpr ScreenPoint kClearRetry{250, 513};    // canvas (0, -100)
constexpr ScreenPoint kLostSelect{250, 673};    // canvas (0, -330) of the stopped-game panel

class MenuFlow : public ::testing::Test {
protected:
    // The first launch takes its language from the system: English here.
    MenuFlow() {
        ::unsetenv("LANGUAGE");
        ::setenv("LC_ALL", "en_US.UTF-8", 1);
    }
    ~MenuFlow() override { ::unsetenv("LC_ALL"); }

    static bool logged(const std::string& line) {
        const auto& lines = Log::lines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    testing::ScratchDir data;
};

TEST_F(MenuFlow, FromTheTitleToTheStagesAndBackAgain) {
    {
        Playthrough play(data.path());
        // The title stores the language it took from the system.
        ASSERT_TRUE(play.waitFor("the language", [&] { return play.stored("Lang") != -100; }));
        EXPECT_EQ(play.scene(), "StartMenu");
        EXPECT_EQ(play.stored("Lang"), 0);
        EXPECT_EQ(play.stored("prologue"), -100);

        // The title brightens, holds, darkens and loads the opening.
        play.tap(kAnywhere);
        ASSERT_TRUE(play.waitForScene("prologue"));
        ASSERT_TRUE(play.waitFor("the first line", [&] {
            return play.field("Canvas/Line", "LineBreakText", "text") ==
                   "The night the sky closed, every star went out but one.";
        }));

        ASSERT_TRUE(play.tapUntilScene("Tutorial", kAnywhere));
        EXPECT_EQ(play.stored("prologue"), 1);

        // The tutorial waits for the first drag; a ship nudged and then left alone clears it,
        // and its finish starts the fade to the second part.
        EXPECT_TRUE(play.active("Canvas/HowToPlay/Prompt"));
        play.drag({250, 700}, {252, 700}, 2);
        EXPECT_FALSE(play.active("Canvas/HowToPlay/Prompt"));
        ASSERT_TRUE(
            play.waitFor("the tutorial's clear", [&] { return play.active("Canvas/ClearView"); }));
        play.tap(kNextOrFinish);
        EXPECT_EQ(play.scene(), "Tutorial");
        EXPECT_EQ(play.stored("prologue"), 2);
        ASSERT_TRUE(play.waitForScene("prologue"));

        ASSERT_TRUE(play.tapUntilScene("StageSelect", kAnywhere));
        EXPECT_EQ(play.stored("prologue"), 3);
        EXPECT_TRUE(play.active("Canvas/Guide"));
        EXPECT_FALSE(play.active("Canvas/HardSwitch"));  // before the ending

        play.tap(kGuideOk);
        ASSERT_TRUE(play.waitFor("the guide closed", [&] { return !play.active("Canvas/Guide"); }));
        EXPECT_EQ(play.stored("GuideStageSelect"), 1);
        play.tap(kStageZero);
        EXPECT_EQ(play.global("enemyNumber"), 0);
        play.tap(kStart);
        ASSERT_TRUE(play.waitForScene("SampleScene"));

        // Stage 0 spares a ship parked in the bottom-left corner.
        play.drag({250, 700}, {2, 880}, 30);
        ASSERT_TRUE(play.waitFor("stage 0 cleared", [&] { return play.global("gameState") == 2; }));
        EXPECT_EQ(play.stored("ClearedStage"), 0);
        EXPECT_TRUE(play.active("Canvas/ClearView"));
        EXPECT_EQ(play.field("Canvas/ClearView", "AudioSource", "isPlaying"), true);  // its sound

        // The next stage, its panel on screen from the first frame.
        play.tap(kNextOrFinish);
        ASSERT_TRUE(play.waitForScene("SampleScene"));
        EXPECT_EQ(play.global("enemyNumber"), 1);
        EXPECT_TRUE(play.active("Canvas/AfterNext"));
        EXPECT_EQ(play.global("isAfterNext"), false);
        EXPECT_EQ(play.field("Canvas/AfterNext", "Text", "text"), "Stage 1");
        EXPECT_TRUE(logged("info: 1"));

        // Stage 1 cleared by an idle ship: retry it.
        ASSERT_TRUE(play.waitFor("stage 1 cleared", [&] { return play.global("gameState") == 2; }));
        EXPECT_EQ(play.stored("ClearedStage"), 1);
        play.tap(kClearRetry);
        ASSERT_TRUE(play.waitForScene("SampleScene"));
        EXPECT_EQ(play.global("gameState"), 0);
        EXPECT_EQ(play.global("enemyNumber"), 1);

        // The retry is lost on purpose: the ship is parked in the middle of the rose.
        play.drag({250, 700}, {250, 300}, 30);
        ASSERT_TRUE(play.waitFor("the retry lost", [&] { return play.global("gameState") == 1; }));
        ASSERT_TRUE(
            play.waitFor("the stopped-game panel", [&] { return play.active("Canvas/GameOver"); }));
        play.tap(kLostSelect);
        ASSERT_TRUE(play.waitForScene("StageSelect"));
        EXPECT_EQ(play.stored("ClearedStage"), 1);
        EXPECT_EQ(play.stored("prologue"), 3);
    }

    // A second launch on the same data: the title leads straight to the stage select, with the
    // camera at its launch height and the items painted from the stored progress.
    Playthrough play(data.path());
    ASSERT_TRUE(play.waitFor("the invitation", [&] { return play.active("Canvas/TouchToStart"); }));
    play.tap(kAnywhere);
    ASSERT_TRUE(play.waitForScene("StageSelect"));
    EXPECT_FLOAT_EQ(play.global("lastPosiY").get<float>(), -1.3f);
    const GameObject* camera = play.engine().find("Main Camera");
    ASSERT_NE(camera, nullptr);
    EXPECT_FLOAT_EQ(camera->transform.position().y, -1.3f);
    EXPECT_EQ(play.engine().find("Canvas/Guide"), nullptr);
    for (int k = 0; k < 12; ++k) {
        char name[16];
        std::snprintf(name, sizeof name, "Stage%02d", k);
        const char* look = k <= 1 ? "badge_cleared" : k == 2 ? "badge_playable" : "badge_locked";
        EXPECT_EQ(play.field(name, "SpriteRenderer", "sprite"), nlohmann::json({{"sprite", look}}))
            << name;
    }
}

}  // namespace
}  // namespace cf
