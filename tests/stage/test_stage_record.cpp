// The record keeper of a stage: it notes the result as play ends, shows "New best!" only for a
// clear that beats the stored record, and stores the visit's best when the scene goes; view
// mode stores nothing.

#include <gtest/gtest.h>

#include "continue_panel.h"
#include "game_support.h"
#include "stage/enemy.h"
#include "stage/progress.h"
#include "stage/timer.h"

namespace cf {
namespace {

// The small stage around a ship's hit, with the record keeper and its "New best!".
std::string recordScene() {
    Json scene = Json::parse(testing::hitStage());
    for (Json& object : scene["objects"]) {
        if (object["name"] != "Canvas") continue;
        for (Json& child : object["children"]) {
            if (child["name"] == "ClearView")
                child["children"] = Json::parse(R"([{"name": "NewBest"}])");
        }
        object["children"].push_back(Json::parse(R"({"name": "Hud", "components": [
            {"type": "StageRecord", "timerObj": {"object": "Canvas/Countdown"},
             "hitEffect": {"object": "Ship/HitEffect"},
             "newBest": {"object": "Canvas/ClearView/NewBest"}}]})"));
    }
    return scene.dump();
}

class Records : public testing::GameTest {
protected:
    void play(int stage, GameState ending, int frames = 10) {
        EnemyManager::enemyNumber = stage;
        Timer::gameState =
            Timer::gameState == GameState::ViewMode ? GameState::ViewMode : GameState::Playing;
        openScene("Rec", recordScene());
        this->frames(frames);
        if (Timer::gameState != GameState::ViewMode) Timer::gameState = ending;
        this->frames(1);
    }
    bool newBest() { return engine->find("Canvas/ClearView/NewBest")->activeSelf(); }
    // Leaving the scene stores what the visit noted.
    void leave() {
        writeAsset("scenes/Empty.json", R"({"name": "Empty", "objects": []})");
        engine->loadScene("Empty");
        frames(1);
    }
};

TEST_F(Records, NewBestOnlyForABetterClearAndStoredWhenTheSceneGoes) {
    play(4, GameState::Stopped, 120);  // lost after 2.4 s (frames of 0.02 s)
    EXPECT_FALSE(newBest());           // a loss is never announced
    EXPECT_FALSE(store->hasKey(progress::recordKey(4))) << "nothing written in play";
    leave();
    const auto lost = progress::readRecord(store.get(), 4);
    ASSERT_TRUE(lost);
    EXPECT_FALSE(lost->cleared);
    EXPECT_NEAR(lost->tenths, 24, 1);

    play(4, GameState::Cleared);
    EXPECT_TRUE(newBest());
    leave();
    EXPECT_EQ(progress::readRecord(store.get(), 4), (progress::Record{true, 0, 0}));

    play(4, GameState::Cleared);  // equal, not better
    EXPECT_FALSE(newBest());
    leave();
    EXPECT_EQ(progress::readRecord(store.get(), 4), (progress::Record{true, 0, 0}));
}

TEST_F(Records, ViewModeKeepsNone) {
    Timer::gameState = GameState::ViewMode;
    play(6, GameState::Cleared);
    leave();
    EXPECT_EQ(progress::readRecord(store.get(), 6), std::nullopt);
}

}  // namespace
}  // namespace cf
