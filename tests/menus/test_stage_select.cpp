// The stage select: item pictures from the stored progress in both modes and their repaint, the
// recycling of items by pages, the stage numbers on them, taps told apart from drags, the camera's
// clamp and its restore, the caption, the one-time overlays, the hard-mode switch and the start
// button's lock.

#include <gtest/gtest.h>

#include <string>

#include "menu_support.h"
#include "menus/stage_select.h"
#include "platform/components/click_target.h"
#include "platform/components/sprite_renderer.h"
#include "platform/ui/ui.h"
#include "stage/enemy.h"
#include "stage/timer.h"

namespace cf {
namespace {

using Look = StageChange::Look;

struct LookCase {
    int stored;
    bool hard;
    int stage;
    Look look;
};

TEST(StageLook, FollowsTheStoredCodeInEachMode) {
    const LookCase cases[] = {
        {-1, false, 0, Look::NotCleared}, {-1, false, 1, Look::Locked},
        {5, false, 5, Look::Cleared},     {5, false, 6, Look::NotCleared},
        {5, false, 7, Look::Locked},      {5, true, 0, Look::Locked},
        {24, true, 0, Look::NotCleared},  {24, true, 1, Look::Locked},
        {25, false, 24, Look::Cleared},   {25, true, 0, Look::Cleared},
        {49, true, 24, Look::Cleared},
    };
    for (const LookCase& c : cases) {
        EXPECT_EQ(StageChange::lookOf(c.stage, c.hard, c.stored), c.look)
            << "stored " << c.stored << (c.hard ? " hard" : " normal") << " stage " << c.stage;
    }
}

// A camera with a visible height of 10, an item per given number and place, the caption, the
// start button and a manager that ends the selection signal.
std::string selectScene(const std::string& items, const std::string& canvasExtra = "") {
    return R"({"name": "StageSelect", "objects": [
        {"name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -10],
         "components": [{"type": "Camera", "orthographicSize": 5}, {"type": "CameraMove"}]},
        {"name": "EnemyManager", "components": [{"type": "EnemyManager", "enemies": []}]},)" +
           items + R"(
        {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
            {"name": "Caption", "components": [{"type": "Text"},
                {"type": "StageSelectText", "additionalText": " - pick one"}]},
            {"name": "Start", "rect": {"anchor": [0.5, 0], "position": [0, 80], "size": [300, 100]},
             "components": [{"type": "Button"}, {"type": "LimitStart"}],
             "children": [{"name": "Label", "components": [{"type": "Text"}]}]})" +
           canvasExtra + "]}]}";
}

std::string item(int k, float x, float y, const std::string& extra = "") {
    const std::string name = "Item" + std::to_string(k);
    return R"({"name": ")" + name + R"(", "position": [)" + std::to_string(x) + ", " +
           std::to_string(y) + R"(],
        "components": [{"type": "SpriteRenderer"},
            {"type": "StageChange", "stageNum": )" +
           std::to_string(k) + R"(, "Locked": {"sprite": "badge_locked"},
             "notCleared": {"sprite": "badge_playable"}, "cleared": {"sprite": "badge_cleared"}},
            {"type": "ClickTarget", "size": [1, 1],
             "onClick": [{"object": ")" +
           name + R"(", "call": "StageChange.Select"}]})" + extra + R"(],
        "children": [{"name": "Number", "components": [{"type": "StageNumber"}],
            "children": [{"name": "Tens", "components": [{"type": "SpriteRenderer"}]},
                         {"name": "Ones", "components": [{"type": "SpriteRenderer"}]}]}]},)";
}

// Items 0 to 11 in a column on screen: 0.7 units apart from y = -4.
std::string twelveItems() {
    std::string all;
    for (int k = 0; k < 12; ++k) all += item(k, 0, -4 + 0.7f * static_cast<float>(k));
    return all;
}

class StageSelect : public testing::MenuTest {
protected:
    StageChange* itemAt(int k) {
        return engine->find("Item" + std::to_string(k))->getComponent<StageChange>();
    }
    std::string picture(int k) {
        return std::string(
            engine->find("Item" + std::to_string(k))->getComponent<SpriteRenderer>()->sprite.name);
    }
    std::string digit(int k, const char* which) {
        GameObject* o = engine->find("Item" + std::to_string(k) + "/Number/" + which);
        return o->activeSelf() ? std::string(o->getComponent<SpriteRenderer>()->sprite.name)
                               : "hidden";
    }
    // The screen point (file pixels, origin top left) of a world point.
    static Vec2 screenOf(Vec2 world, float cameraY) {
        return {250 + world.x * 88.8f, 444 - (world.y - cameraY) * 88.8f};
    }
};

TEST_F(StageSelect, ItemsShowTheStoredProgressAndRepaintWithinAStepOfTheModeSwitch) {
    store->setInt("ClearedStage", 5);
    openScene("StageSelect", selectScene(twelveItems()));
    frames(1);
    // The index itself, not the index plus one.
    EXPECT_EQ(engine->find("Canvas/Caption")->getComponent<Text>()->text, "Stage 0 - pick one");
    for (int k = 0; k < 12; ++k) {
        EXPECT_EQ(picture(k), k <= 5   ? "badge_cleared"
                              : k == 6 ? "badge_playable"
                                       : "badge_locked")
            << k;
    }
    Timer::isHardMode = true;
    frames(1);
    for (int k = 0; k < 12; ++k) EXPECT_EQ(picture(k), "badge_locked") << k;

    // Read once per visit: a higher progress shows on the next visit.
    store->setInt("ClearedStage", 24);
    frames(1);
    EXPECT_EQ(picture(0), "badge_locked");
    openScene("StageSelect", selectScene(twelveItems()));
    frames(1);
    EXPECT_EQ(picture(0), "badge_playable");
    EXPECT_EQ(picture(1), "badge_locked");
    Timer::isHardMode = false;
    frames(1);
    for (int k = 0; k < 12; ++k) EXPECT_EQ(picture(k), "badge_cleared") << k;
}

// A panel over the top left: canvas x -360 to -60, 10 to 250 under the top, which is world x
// -2.82 to -0.47 and y 3.04 to 4.92 under the camera at 0.
TEST_F(StageSelect, ItemsFadeUnderThePanelsAndCannotBeTappedThroughThem) {
    CameraMove::lastPosiY = 0;
    const std::string fade = R"(, {"type": "UnderPanels", "panels": [{"object": "Canvas/Panel"}]})";
    struct Case {
        int k;
        Vec2 at;
        float shown;
        bool tappable;
    };
    const Case cases[] = {
        {0, {-1.6f, 4}, 0, false},        // wholly under it
        {1, {-0.37f, 4}, 0.6f, true},     // four tenths under its right edge
        {2, {-0.47f, 2.54f}, 1, true},    // just below it
        {3, {-1.6f, 2.79f}, 0.75f, true}  // a quarter under its bottom edge
    };
    std::string items;
    for (const Case& c : cases) items += item(c.k, c.at.x, c.at.y, fade);
    const std::string panel = R"(, {"name": "Panel", "rect": {"anchor": [0.5, 1],
        "position": [-210, -130], "size": [300, 240]}, "components": [{"type": "Image"}]})";
    openScene("StageSelect", selectScene(items, panel));
    frames(2);
    for (const Case& c : cases) {
        GameObject* o = engine->find("Item" + std::to_string(c.k));
        EXPECT_NEAR(o->getComponent<SpriteRenderer>()->color.a, c.shown, 0.02) << c.k;
        EXPECT_NEAR(o->find("Number/Ones")->getComponent<SpriteRenderer>()->color.a, c.shown, 0.02)
            << c.k << ": the digits fade with the badge";
        EXPECT_EQ(o->getComponent<ClickTarget>()->interactable, c.tappable) << c.k;
    }
    // A hidden panel hides nothing.
    engine->find("Canvas/Panel")->setActive(false);
    frames(1);
    for (const Case& c : cases) {
        GameObject* o = engine->find("Item" + std::to_string(c.k));
        EXPECT_EQ(o->getComponent<SpriteRenderer>()->color.a, 1) << c.k;
        EXPECT_TRUE(o->getComponent<ClickTarget>()->interactable) << c.k;
    }
}

TEST_F(StageSelect, AnItemLeavingTheScreenBecomesTheStageTwelveOnOnePageAwayMirrored) {
    // Viewport y -0.1 is world y -6 under a camera at 0; 1.1 is world y 6; -0.02 is -5.2.
    CameraMove::lastPosiY = 0;
    openScene("StageSelect",
              selectScene(item(3, 1, -6) + item(13, 1, -6) + item(15, -1, 6) + item(4, 1, -5.2f)));
    frames(1);
    EXPECT_EQ(itemAt(3)->stageNum, 15);
    EXPECT_EQ(engine->find("Item3")->transform.position(), (Vec3{-1, -6 + 10.8f, 0}));
    EXPECT_EQ(itemAt(13)->stageNum, 13);  // 25 is no stage
    EXPECT_EQ(engine->find("Item13")->transform.position(), (Vec3{1, -6, 0}));
    EXPECT_EQ(itemAt(15)->stageNum, 3);
    EXPECT_EQ(engine->find("Item15")->transform.position(), (Vec3{1, 6 - 10.8f, 0}));
    EXPECT_EQ(itemAt(4)->stageNum, 4);  // still inside the margin
    // The numbers on the pictures follow the renumbering.
    frames(1);
    EXPECT_EQ(digit(3, "Tens"), "digit_1");
    EXPECT_EQ(digit(3, "Ones"), "digit_5");
    EXPECT_EQ(digit(15, "Tens"), "hidden");
    EXPECT_EQ(digit(15, "Ones"), "digit_3");
    EXPECT_EQ(digit(13, "Tens"), "digit_1");
    EXPECT_EQ(digit(13, "Ones"), "digit_3");
}

TEST_F(StageSelect, ATapSelectsAndADragOnlyScrolls) {
    openScene("StageSelect", selectScene(twelveItems()));
    frames(1);
    const Vec2 item7 = screenOf({0, -4 + 0.7f * 7}, -1.3f);
    const uint64_t f = engine->frameCount() + 1;
    script(testing::MenuTest::join({
        tap(f, item7),
        // Pressed on item 2 and dragged 60 pixels down: the camera follows, nothing is picked.
        {{f + 10, screenOf({0, -4 + 0.7f * 2}, -1.3f), true},
         {f + 11, screenOf({0, -4 + 0.7f * 2}, -1.3f) + Vec2{0, 30}, true},
         {f + 12, screenOf({0, -4 + 0.7f * 2}, -1.3f) + Vec2{0, 60}, true},
         {f + 13, screenOf({0, -4 + 0.7f * 2}, -1.3f) + Vec2{0, 60}, false}},
    }));
    frames(3);
    EXPECT_EQ(EnemyManager::enemyNumber, 7);
    EXPECT_EQ(engine->find("Canvas/Caption")->getComponent<Text>()->text, "Stage 7 - pick one");
    frames(15);
    EXPECT_EQ(EnemyManager::enemyNumber, 7);
    EXPECT_NEAR(engine->find("Main Camera")->transform.position().y, -1.3f + 60 / 88.8f, 1e-4);
}

TEST_F(StageSelect, MarkerRingsTheSelectedStageWhileAnItemShowsIt) {
    const std::string marker = R"({"name": "Marker",
        "components": [{"type": "SpriteRenderer"}, {"type": "StageMarker"}]},)";
    EnemyManager::enemyNumber = 4;
    openScene("StageSelect", selectScene(marker + twelveItems()));
    frames(1);
    GameObject* ring = engine->find("Marker");
    EXPECT_EQ(ring->transform.position(), engine->find("Item4")->transform.position());
    EXPECT_EQ(ring->getComponent<SpriteRenderer>()->color.a, 1);
    EnemyManager::ChangeEnemyNum(20);  // on no item until the path is scrolled there
    frames(1);
    EXPECT_EQ(ring->getComponent<SpriteRenderer>()->color.a, 0);
}

TEST_F(StageSelect, CameraFollowsTheFingerWithinItsRangeAndIsRestoredOnTheNextVisit) {
    EXPECT_FLOAT_EQ(CameraMove::lastPosiY, -1.3f);
    CameraMove::lastPosiY = 7.5f;
    openScene("StageSelect", selectScene(twelveItems()));
    frames(1);
    GameObject* camera = engine->find("Main Camera");
    EXPECT_EQ(camera->transform.position(), (Vec3{0, 7.5f, -10}));
    const uint64_t f = engine->frameCount() + 1;
    script({{f, {100, 600}, true},
            {f + 1, {100, 378}, true},    // a quarter of the screen up: the camera goes down 2.5
            {f + 2, {100, -3000}, true},  // far up: no lower than -2
            {f + 3, {100, 4000}, true},   // far down: no higher than the last badge's view
            {f + 4, {100, 4000}, false}});
    frames(2);
    EXPECT_NEAR(camera->transform.position().y, 5.0f, 1e-4);
    frames(1);
    EXPECT_FLOAT_EQ(camera->transform.position().y, -2);
    frames(2);
    EXPECT_FLOAT_EQ(camera->transform.position().y, CameraMove::kHighestY);
    camera->getComponent<CameraMove>()->OnSceneChange();
    openScene("StageSelect", selectScene(twelveItems()));
    frames(1);
    EXPECT_FLOAT_EQ(engine->find("Main Camera")->transform.position().y, CameraMove::kHighestY);
}

TEST_F(StageSelect, OverlayStaysUntilItsButtonAndIsGoneOnLaterVisits) {
    const std::string overlay = R"(, {"name": "Guide",
        "components": [{"type": "stageSelectTutorials", "dataName": "GuideStageSelect"}]})";
    openScene("StageSelect", selectScene(twelveItems(), overlay));
    frames(2);
    GameObject* guide = engine->find("Canvas/Guide");
    ASSERT_NE(guide, nullptr);
    EXPECT_TRUE(guide->activeSelf());
    guide->getComponent<stageSelectTutorials>()->Onclick();
    EXPECT_EQ(Store(data.path()).getInt("GuideStageSelect", 0), 1);
    openScene("StageSelect", selectScene(twelveItems(), overlay));
    EXPECT_EQ(engine->find("Canvas/Guide"), nullptr);  // destroyed as it is made
}

TEST_F(StageSelect, HardModeSwitchShowsAfterTheEndingAndRelocksTheStartButton) {
    const std::string switchButton = R"(, {"name": "Hard", "rect": {"size": [200, 96]},
        "components": [{"type": "Button"}, {"type": "SwitchButtonSC"}]})";
    store->setInt("prologue", 3);
    openScene("StageSelect", selectScene(twelveItems(), switchButton));
    frames(1);
    EXPECT_FALSE(engine->find("Canvas/Hard")->activeSelf());

    store->setInt("prologue", 4);
    store->setInt("ClearedStage", 24);
    EnemyManager::enemyNumber = 3;
    openScene("StageSelect", selectScene(twelveItems(), switchButton));
    frames(1);
    GameObject* hard = engine->find("Canvas/Hard");
    auto* start = engine->find("Canvas/Start")->getComponent<Button>();
    EXPECT_TRUE(hard->activeSelf());
    EXPECT_TRUE(start->interactable);  // normal stage 3 after 24 cleared
    hard->getComponent<SwitchButtonSC>()->OnClick();
    EXPECT_TRUE(Timer::isHardMode);
    frames(1);
    EXPECT_FALSE(start->interactable);  // hard stage 3 needs hard stage 2
    frames(2);                          // the selection signal has ended
    hard->getComponent<SwitchButtonSC>()->OnClick();
    EXPECT_FALSE(Timer::isHardMode);
    frames(1);
    EXPECT_TRUE(start->interactable);
}

TEST_F(StageSelect, StartButtonIsLockedOnEntryForALockedSelection) {
    EnemyManager::enemyNumber = 5;  // fresh install: only stage 0 opens
    openScene("StageSelect", selectScene(twelveItems()));
    frames(1);
    EXPECT_FALSE(engine->find("Canvas/Start")->getComponent<Button>()->interactable);
    EXPECT_EQ(engine->find("Canvas/Caption")->getComponent<Text>()->text, "Stage 5 - pick one");
}

}  // namespace
}  // namespace cf
