// The game played with the keys alone, as a player without a mouse meets it: Enter from the
// title through the opening story, the tutorial flown by the arrow keys, Tab and Enter on its
// clear view, the second part, the stage select's guide and Start, and stage 0 flown and
// cleared by the arrow keys.

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "app/playthrough.h"
#include "platform/scratch_dir.h"
#include "stage/player.h"

namespace cf {
namespace {

using testing::Playthrough;

// Holds a key for some frames, then lets go.
void holdKey(Playthrough& play, Key k, int frames) {
    play.key(k, true);
    play.frames(frames);
    play.key(k, false);
}

TEST(KeyboardPlay, FromTheTitleToStageZeroClearedWithTheKeysAlone) {
    ::setenv("LC_ALL", "en_US.UTF-8", 1);
    testing::ScratchDir data;
    Playthrough play(data.path());
    ASSERT_TRUE(play.waitFor("the title", [&] { return play.stored("Lang") != -100; }));

    play.press(Key::Confirm);
    ASSERT_TRUE(play.waitForScene("prologue"));
    auto confirmUntil = [&](const std::string& scene) {
        for (int i = 0; i < 100 && play.scene() != scene; ++i) {
            play.press(Key::Confirm);
            play.frames(10);
        }
        return play.waitFor(
            "the scene " + scene, [&] { return play.scene() == scene; }, 1);
    };
    ASSERT_TRUE(confirmUntil("Tutorial"));

    // To the lower left, slowly at the end, where the tutorial's bullets leave room.
    holdKey(play, Key::Left, 20);
    play.key(Key::Shift, true);
    holdKey(play, Key::Down, 20);
    play.key(Key::Shift, false);
    ASSERT_TRUE(
        play.waitFor("the tutorial's clear", [&] { return play.active("Canvas/ClearView"); }));
    ASSERT_TRUE(play.tabTo("Canvas/ClearView/FinishButton"));
    play.press(Key::Confirm);
    ASSERT_TRUE(play.waitForScene("prologue"));
    ASSERT_TRUE(confirmUntil("StageSelect"));
    EXPECT_EQ(play.stored("prologue"), 3);

    ASSERT_TRUE(play.tabTo("Canvas/Guide/OkButton"));
    play.press(Key::Confirm);
    ASSERT_TRUE(play.waitFor("the guide closed", [&] { return !play.active("Canvas/Guide"); }));
    ASSERT_TRUE(play.tabTo("Canvas/StartButton"));
    play.press(Key::Confirm);
    ASSERT_TRUE(play.waitForScene("SampleScene"));
    EXPECT_EQ(play.global("enemyNumber"), 0);

    // Into the bottom-left corner, which stage 0's curtain leaves alone.
    holdKey(play, Key::Down, 40);
    holdKey(play, Key::Left, 40);
    ASSERT_TRUE(play.waitFor("the stage's end", [&] { return play.global("gameState") != 0; }));
    ASSERT_EQ(play.global("gameState"), 2) << "lost";
    EXPECT_EQ(play.stored("ClearedStage"), 0);
    ::unsetenv("LC_ALL");
}

// The pause panel covers the game, so no update runs behind it: R must still retry from it.
TEST(KeyboardPlay, RRetriesFromThePausePanel) {
    testing::ScratchDir data;
    RunOptions options;
    options.scene = "SampleScene";
    options.stage = 1;
    options.sets = {{"prologue", 3}};
    Playthrough play(data.path(), options);
    play.frames(20);
    play.press(Key::Back);
    ASSERT_TRUE(play.active("Canvas/PausePanel"));
    play.queueKey(Key::Retry, true);
    EXPECT_TRUE(play.waitForScene("SampleScene", 120));
}

}  // namespace
}  // namespace cf
