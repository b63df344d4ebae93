// The countdown display and its end in play and in view mode, the stored progress, the bar, and
// the start button's lock.

#include <gtest/gtest.h>

#include <climits>

#include "game_support.h"
#include "platform/core/declare.h"
#include "platform/ui/ui.h"
#include "stage/enemy.h"
#include "stage/timer.h"

namespace cf {
namespace {

// Runs a 30 second countdown frame by frame and checks what its end does to the text, the bar, the
// clear view, enemy movement and the stored progress, then checks the start button that reads this
// progress. The state of play, hard mode and stage number are statics shared with the code under
// test, so tests set them around opening a scene. Progress is one number under "ClearedStage",
// with hard stages counted on after the 25 normal ones: hard stage 0 is 25 and hard stage 24 is
// 49.
constexpr const char* kStage = R"({"name": "Stage", "objects": [
    {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Countdown", "components": [
            {"type": "Text", "text": "30"},
            {"type": "Timer", "clearView": {"object": "Canvas/ClearView"}}]},
        {"name": "Bar", "rect": {"size": [650, 10]},
         "components": [{"type": "TimerBar", "timerObj": {"object": "Canvas/Countdown"}}]},
        {"name": "ClearView", "active": false}]}]})";

class Countdown : public testing::GameTest {
protected:
    void open() {
        openScene("Stage", kStage);
        text = engine->find("Canvas/Countdown")->getComponent<Text>();
        timer = engine->find("Canvas/Countdown")->getComponent<Timer>();
        clearView = engine->find("Canvas/ClearView");
    }
    Text* text = nullptr;
    Timer* timer = nullptr;
    GameObject* clearView = nullptr;
};

TEST_F(Countdown, ShowsWholeSecondsRoundedUpThenClears) {
    Timer::gameState = GameState::Cleared;  // a stage cleared before
    open();
    frames(1);
    EXPECT_EQ(Timer::gameState, GameState::Playing);
    EXPECT_EQ(text->text, "30");  // 29.98 left
    // 1475 frames of 0.02 s have now run, 29.5 s, and the half second left rounds up to 1.
    frames(1474, 0.02);           // 0.5 s left
    EXPECT_EQ(text->text, "1");
    EXPECT_NEAR(engine->find("Canvas/Bar")->transform.rect.sizeDelta.x, 0.5 / 30 * 650, 0.1);
    // 26 frames are 0.52 s, just past the 0.5 s left, so rounding in the summed frame times can't
    // leave the countdown short of its end.
    frames(26);
    EXPECT_EQ(text->text, "0");
    EXPECT_EQ(Timer::gameState, GameState::Cleared);
    EXPECT_TRUE(clearView->activeSelf());
    EXPECT_FALSE(Enemy::canEnemyMove);
    EXPECT_FALSE(timer->enabled());
    // Stage 0 is stored as 0, so the fallback has to be -1 to tell a clear of it from nothing
    // stored.
    EXPECT_EQ(store->getInt("ClearedStage", -1), 0);
    EXPECT_EQ(Store(data.path()).getInt("ClearedStage", -1), 0);  // written out at once
}

// Replays and dumps hold the state of play as its number: each state reads back as itself, and
// a number that is no state is refused rather than played.
TEST_F(Countdown, TheStateOfPlayIsStoredAsItsNumber) {
    const GlobalRegistry::Global* g = GlobalRegistry::instance().find("gameState");
    ASSERT_NE(g, nullptr);
    for (int n : {-1, 0, 1, 2}) {
        g->set(n);
        EXPECT_EQ(static_cast<int>(Timer::gameState), n);
        EXPECT_EQ(g->get(), Json(n));
    }
    EXPECT_EQ(Timer::gameState, GameState::Cleared);
    // The loop above ended on 2, which is Cleared. Each refusal must leave that value alone, even
    // for text that spells a valid number.
    for (const Json& bad : {Json(3), Json(-2), Json("1"), Json(1.5)}) {
        EXPECT_THROW(g->set(bad), FieldError) << bad.dump();
    }
    EXPECT_EQ(Timer::gameState, GameState::Cleared);
}

TEST_F(Countdown, BarIsHalfWidthAtFifteenSeconds) {
    open();
    frames(750);
    // 750 frames are 15 s, and 15 / 30 * 650 = 325. One frame moves the bar by about 0.43, so the
    // tolerance allows for a single frame of drift.
    EXPECT_NEAR(engine->find("Canvas/Bar")->transform.rect.sizeDelta.x, 325, 0.5);
    EXPECT_EQ(engine->find("Canvas/Bar")->transform.rect.sizeDelta.y, 10);
}

TEST_F(Countdown, ViewModeShowsTheClearViewButStoresNothing) {
    Timer::gameState = GameState::ViewMode;
    open();
    frames(1502);
    EXPECT_TRUE(clearView->activeSelf());
    EXPECT_EQ(Timer::gameState, GameState::ViewMode);
    EXPECT_EQ(text->text, "0");  // the time is up, a view's too
    EXPECT_FALSE(Enemy::canEnemyMove);
    EXPECT_FALSE(store->hasKey("ClearedStage"));
}

TEST_F(Countdown, FrozenWhileStoppedOrAtTimeScaleZero) {
    open();
    frames(99);  // 28.02 s left
    Timer::gameState = GameState::Stopped;
    // 40 s of frames, longer than the whole countdown: a timer that still ran would have brought
    // up the clear view.
    frames(2000);
    EXPECT_EQ(text->text, "29");
    EXPECT_FALSE(clearView->activeSelf());
    Timer::gameState = GameState::Playing;
    engine->setTimeScale(0);
    frames(100);
    EXPECT_NEAR(timer->GetTime(), 28.02, 1e-3);
    engine->setTimeScale(1);
    frames(50);
    EXPECT_NEAR(timer->GetTime(), 27.02, 1e-3);  // resumes where it stood
}

TEST_F(Countdown, ClearedStageOnlyEverRises) {
    struct Case {
        int stage;
        bool hard;
        // The marker is -2 because -1 is the fallback used when reading back, and so the expected
        // value when the key is absent.
        int stored;  // -2: nothing stored
        int expected;
    } cases[] = {{3, false, 5, 5},
                 {3, false, 2, 3},
                 {0, true, 24, 25},
                 {0, false, -2, 0},
                 {11, false, 10, 11},
                 {24, true, 49, 49},
                 // No such stage: nothing to store.
                 {-5, true, 10, 10},
                 {25, false, 10, 10},
                 {99999, false, -2, -1},
                 {INT_MAX, true, 3, 3}};
    for (const Case& c : cases) {
        store->deleteAll();
        if (c.stored != -2) store->setInt("ClearedStage", c.stored);
        EnemyManager::enemyNumber = c.stage;
        Timer::isHardMode = c.hard;
        Timer::gameState = GameState::Playing;
        open();
        frames(1502);
        EXPECT_EQ(store->getInt("ClearedStage", -1), c.expected)
            << c.stage << (c.hard ? " hard" : "") << " over " << c.stored;
    }
}

class Lock : public testing::GameTest {
protected:
    Button* open(int stored) {
        // Stored before the scene opens, so the lock finds the progress in place from its first
        // frame.
        if (stored != -2) store->setInt("ClearedStage", stored);
        openScene("Select", R"({"name": "Select", "objects": [
            {"name": "Start", "components": [{"type": "Button"}, {"type": "LimitStart"}],
             "children": [{"name": "Label", "components": [{"type": "Text"}]}]}]})");
        return engine->find("Start")->getComponent<Button>();
    }
};

TEST_F(Lock, StartOpensOnlyForTheStageAfterTheHighestCleared) {
    // A stage is open when its number, plus 25 in hard mode, is at most one above the stored one,
    // with nothing stored counting as -1. Stored 26 opens hard stage 2 (27) but not hard stage 3
    // (28), and stored 30 keeps normal stage 24 open.
    struct Case {
        int stored, stage;
        bool hard, open;
    } cases[] = {{-2, 0, false, true}, {-2, 1, false, false}, {0, 1, false, true},
                 {0, 2, false, false}, {23, 0, true, false},  {24, 0, true, true},
                 {26, 2, true, true},  {26, 3, true, false},  {30, 24, false, true}};
    for (const Case& c : cases) {
        store->deleteAll();
        Button* button = open(c.stored);
        // The mode has to be set before the selection changes, because the change is what makes
        // the lock look again.
        Timer::isHardMode = c.hard;
        EnemyManager::ChangeEnemyNum(c.stage);
        frames(1);
        EXPECT_EQ(button->interactable, c.open) << c.stored << " " << c.stage << " " << c.hard;
        Color label = engine->find("Start/Label")->getComponent<Text>()->color;
        EXPECT_EQ(label.r, c.open ? 1.0f : 0.5f);
        EnemyManager::EnumChanged = false;
    }
}

TEST_F(Lock, OnlyASelectionChangeReevaluates) {
    Button* button = open(-2);
    EnemyManager::ChangeEnemyNum(5);
    frames(1);
    ASSERT_FALSE(button->interactable);
    EnemyManager::EnumChanged = false;
    // Stage 0 is open with nothing stored, so a lock that re-evaluated each frame would open here.
    // Writing the number directly, with the change flag down, must leave it shut.
    EnemyManager::enemyNumber = 0;
    frames(1);
    EXPECT_FALSE(button->interactable);
}

}  // namespace
}  // namespace cf
