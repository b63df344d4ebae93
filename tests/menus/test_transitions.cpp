// The scene buttons' flow table, the fade that counts frames and loads once, the next-stage panel,
// the two text fades, the title's touch, hold and load, and the first-launch language.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "menu_support.h"
#include "menus/controls.h"
#include "menus/transitions.h"
#include "platform/base/log.h"
#include "platform/components/sprite_renderer.h"
#include "platform/core/time.h"
#include "platform/ui/ui.h"
#include "stage/enemy.h"
#include "stage/timer.h"

namespace cf {
namespace {

std::string buttonScene(const std::string& moverFields) {
    return R"({"name": "Menu", "objects": [{"name": "Canvas", "components": [{"type": "Canvas"}],
        "children": [
            {"name": "Go", "components": [{"type": "SceneMoveButton", "sme": {"object": "Canvas/Fade"}, )" +
           moverFields + "}]}, " + testing::kFade + "]}]}";
}

using Menus = testing::MenuTest;

struct FlowCase {
    const char* label;
    const char* fields;
    int stage;
    int prologue;
    std::string scene;  // loaded after the fade
    int stageAfter;
    GameState gameStateAfter;  // from cleared before the press
    bool afterNext;
    const char* logged;  // a line the press logs, or null
    GameState gameStateBefore = GameState::Cleared;
};

void PrintTo(const FlowCase& c, std::ostream* os) { *os << c.label; }

class Flow : public testing::MenuTest, public ::testing::WithParamInterface<FlowCase> {};

TEST_P(Flow, PressSetsTheStateAndFadesToItsScene) {
    const FlowCase& c = GetParam();
    for (const char* name : {"Stage", "prologue", "StageSelect"}) emptyScene(name);
    store->setInt("prologue", c.prologue);
    store->setInt("ClearedStage", c.stage);  // stored as the clear view opened
    store->save();
    EnemyManager::enemyNumber = c.stage;
    Timer::gameState = c.gameStateBefore;
    openScene("Menu", buttonScene(c.fields));
    frames(1);
    Time::setTimeScale(0);  // a stopped game: every scene button undoes it
    auto* go = engine->find("Canvas/Go")->getComponent<SceneMoveButton>();
    go->Onclick();
    go->Onclick();  // a double tap during the fade changes nothing
    EXPECT_EQ(Time::timeScale(), 1);
    EXPECT_EQ(Timer::gameState, c.gameStateAfter);
    EXPECT_EQ(EnemyManager::enemyNumber, c.stageAfter);
    EXPECT_EQ(AfterNEXT::isAfterNext, c.afterNext);
    if (c.logged) {
        int found = 0;
        for (const std::string& line : Log::lines()) found += line == c.logged;
        EXPECT_EQ(found, 1) << c.logged;
    }
    // Stored at the press, before the fade has run a frame.
    EXPECT_EQ(Store(data.path()).getInt("prologue", 0), c.prologue == 0 ? 2 : c.prologue);
    EXPECT_EQ(framesUntilSceneChange(10), 4);
    EXPECT_EQ(engine->activeSceneName(), c.scene);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Flow,
    ::testing::Values(FlowCase{"NextFromSeven", R"("sceneName": "Stage", "isNextStage": true)", 7,
                               3, "Stage", 8, GameState::Cleared, true, "info: 8"},
                      FlowCase{"NextAfterTheLastStageBeforeTheEnding",
                               R"("sceneName": "Stage", "isNextStage": true)", 24, 3, "prologue",
                               24, GameState::Cleared, false, nullptr},
                      // Watching the last stage earns no ending.
                      FlowCase{"NextAfterTheLastStageViewed",
                               R"("sceneName": "Stage", "isNextStage": true)", 24, 3, "StageSelect",
                               24, GameState::ViewMode, false, nullptr, GameState::ViewMode},
                      FlowCase{"NextAfterTheLastStageOnceTheEndingIsSeen",
                               R"("sceneName": "Stage", "isNextStage": true)", 24, 4, "StageSelect",
                               24, GameState::Cleared, false, nullptr},
                      FlowCase{"StartPlays", R"("sceneName": "Stage", "isStart": true)", 3, 3,
                               "Stage", 3, GameState::Playing, false, nullptr},
                      FlowCase{"ViewModeWinsOverStart",
                               R"("sceneName": "Stage", "isStart": true, "isViewMode": true)", 3, 3,
                               "Stage", 3, GameState::ViewMode, false, nullptr},
                      // prologue 0 before: the press stores 2.
                      FlowCase{"TutorialFinishStoresTwo",
                               R"("sceneName": "prologue", "isTutorial": true)", 0, 0, "prologue",
                               0, GameState::Cleared, false, nullptr}));

TEST_F(Menus, FadeCountsFramesWhileStoppedAndLoadsOnlyTheFirstTarget) {
    emptyScene("Next");
    emptyScene("Other");
    openScene("Menu", buttonScene(R"("sceneName": "Next")"));
    frames(1);
    GameObject* fade = engine->find("Canvas/Fade");
    Time::setTimeScale(0);
    auto* sme = fade->getComponent<SceneMoveEffect>();
    sme->LoadScene("Next");
    sme->LoadScene("Other");
    EXPECT_EQ(fade->transform.rect.anchoredPosition, (Vec2{0, 0}));  // over the screen
    frames(3);
    EXPECT_EQ(fade->getComponent<Image>()->color.a, 1);
    EXPECT_FALSE(fade->child(0)->activeSelf());
    EXPECT_EQ(engine->activeSceneName(), "Menu");
    frames(1);
    EXPECT_EQ(engine->activeSceneName(), "Next");
}

TEST_F(Menus, AfterNextPanelIsOnScreenOnlyAfterTheNextStageButton) {
    const std::string scene = R"({"name": "Stage", "objects": [{"name": "Canvas",
        "components": [{"type": "Canvas"}], "children": [{"name": "Panel",
        "rect": {"anchor": [0.5, 0.5], "position": [2000, 120], "size": [640, 140]},
        "components": [{"type": "AfterNEXT"}]}]}]})";
    for (bool flag : {true, false}) {
        AfterNEXT::isAfterNext = flag;
        openScene("Stage", scene);
        frames(1);
        EXPECT_EQ(engine->find("Canvas/Panel")->transform.rect.anchoredPosition,
                  (flag ? Vec2{0, 0} : Vec2{2000, 120}));
        EXPECT_FALSE(AfterNEXT::isAfterNext);
    }
}

const char* kTextScene = R"({"name": "Texts", "objects": [{"name": "Canvas",
    "components": [{"type": "Canvas"}], "children": [
        {"name": "In", "components": [{"type": "Text"},
            {"type": "FadeIn", "startColor": [0, 0, 0, 0], "endColor": [1, 0.5, 0, 1]}]},
        {"name": "Thanks", "active": false, "components": [{"type": "Text"},
            {"type": "ThanksFade"}]}]}]})";

TEST_F(Menus, FadeInRunsInRealTimeWhileTheGameIsStopped) {
    Time::setTimeScale(0);
    openScene("Texts", kTextScene);
    Text* text = engine->find("Canvas/In")->getComponent<Text>();
    frames(1, 0.05);  // starts at real time 0.05: ends at 0.55
    EXPECT_EQ(text->color, (Color{0, 0, 0, 0}));
    frames(5, 0.05);  // 0.3: half way
    EXPECT_NEAR(text->color.r, 0.5, 1e-4);
    EXPECT_NEAR(text->color.g, 0.25, 1e-4);
    EXPECT_NEAR(text->color.a, 0.5, 1e-4);
    frames(6, 0.05);  // the first frame past the end lands on the end colour
    EXPECT_EQ(text->color, (Color{1, 0.5f, 0, 1}));
    EXPECT_EQ(Time::time(), 0);
}

TEST_F(Menus, ThanksFadeHoldsOneSecondFadesTheNextAndReplays) {
    openScene("Texts", kTextScene);
    GameObject* thanks = engine->find("Canvas/Thanks");
    Text* text = thanks->getComponent<Text>();
    for (int round = 0; round < 2; ++round) {
        thanks->setActive(true);
        frames(25, 0.04);  // 1.0 s
        EXPECT_NEAR(text->color.a, 1, 1e-4);
        frames(13, 0.04);  // 1.52 s
        EXPECT_NEAR(text->color.a, 0.48, 1e-3);
        EXPECT_TRUE(thanks->activeSelf());
        frames(13, 0.04);  // 2.04 s
        EXPECT_FALSE(thanks->activeSelf());
    }
}

const char* kTitle = R"({"name": "StartMenu", "objects": [
    {"name": "Backdrop", "components": [{"type": "SpriteRenderer"}, {"type": "Sleep"}]},
    {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Touch", "components": [{"type": "Text", "color": [0, 0, 0, 1]},
                                         {"type": "SleepText"}]}]}]})";

TEST_F(Menus, TitleBrightensHoldsDarkensThenLoadsByStoryProgress) {
    emptyScene("prologue");
    emptyScene("StageSelect");
    for (int progress : {2, 3}) {
        store->setInt("prologue", progress);
        openScene("StartMenu", kTitle);
        Text* text = engine->find("Canvas/Touch")->getComponent<Text>();
        auto* picture = engine->find("Backdrop")->getComponent<SpriteRenderer>();
        frames(5);
        EXPECT_EQ(text->color, (Color{0, 0, 0, 1}));  // nothing before a touch
        const uint64_t f = engine->frameCount() + 1;
        script({{f, {250, 400}, true}, {f + 3, {250, 400}, false}});
        frames(90);  // 90 frames of brightening: the last one at 1 degree
        EXPECT_NEAR(text->color.r, std::cos(1 * 0.017453292f), 1e-6);
        EXPECT_NEAR(picture->color.r, std::sin(1 * 0.017453292f), 1e-6);
        // The hold's second is 50 frames from the one that leaves the loop, and its last frame
        // starts the darkening: 91 frames at 0 to 90 degrees, then the frame that loads.
        EXPECT_EQ(framesUntilSceneChange(141), -1);
        EXPECT_NEAR(text->color.r, 0, 1e-6);  // black again at 90 degrees
        EXPECT_EQ(framesUntilSceneChange(1), 1);
        EXPECT_EQ(engine->activeSceneName(), progress <= 2 ? "prologue" : "StageSelect");
    }
}

// The title's invitation on a canvas, beside `others` (JSON objects).
std::string titleWith(const std::string& others) {
    return R"({"name": "StartMenu", "objects": [
        {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
            {"name": "Touch", "components": [{"type": "Text", "color": [0, 0, 0, 1]},
                                             {"type": "SleepText"}]},)" +
           others + "]}]}";
}

// A button on the title (the language row): pressing it must not also wake the title. A quick
// click, down and up within one frame, wakes it as a longer touch does.
TEST_F(Menus, TitleWakesOnATouchButNotOnItsOwnButtons) {
    emptyScene("prologue");
    for (auto touch : {&Menus::tap, &Menus::quickTap}) {
        openScene("StartMenu", titleWith(R"(
            {"name": "Language", "rect": {"anchor": [0.5, 0.5], "position": [0, 0],
                                          "size": [200, 100]},
             "components": [{"type": "Image"},
                            {"type": "Button", "onClick": [{"object": "Canvas/Chosen",
                                                            "call": "ActiveSwitch.Show"}]}]},
            {"name": "Chosen", "active": false, "components": [{"type": "ActiveSwitch"}]})"));
        Text* text = engine->find("Canvas/Touch")->getComponent<Text>();
        script(touch(engine->frameCount() + 1, {250, 444}));  // the button, mid-screen
        frames(10);
        EXPECT_TRUE(engine->find("Canvas/Chosen")->activeSelf()) << "the button was pressed";
        EXPECT_EQ(text->color.r, 0) << "still waiting for a touch";
        script(touch(engine->frameCount() + 1, {250, 800}));  // beside it
        frames(10);
        EXPECT_GT(text->color.r, 0) << "brightening";
    }
}

// The settings slide over the title: a tap beside them, while they are out, leaves the title
// waiting; once they are sent back, a tap wakes it.
TEST_F(Menus, TitleStaysWhileItsSettingsAreOpen) {
    emptyScene("prologue");
    openScene("StartMenu", titleWith(R"(
            {"name": "Settings", "rect": {"anchor": [0.5, 0.5], "position": [1000, 0],
                                          "size": [300, 300]},
             "components": [{"type": "OutsideOfPopup", "speed": 0.5}]})"));
    Text* text = engine->find("Canvas/Touch")->getComponent<Text>();
    auto* settings = engine->find("Canvas/Settings")->getComponent<OutsideOfPopup>();
    frames(1);
    settings->OnButtonClick();
    frames(5);
    script(tap(engine->frameCount() + 1, {250, 800}));  // below the pop-up
    frames(10);
    EXPECT_EQ(text->color.r, 0) << "still waiting";
    settings->OnClick();
    frames(5);
    script(tap(engine->frameCount() + 1, {250, 800}));
    frames(10);
    EXPECT_GT(text->color.r, 0) << "brightening";
}

struct LanguageCase {
    const char* locale;
    int stored;  // -1: no key
    int expected;
};

class FirstLaunch : public testing::MenuTest, public ::testing::WithParamInterface<LanguageCase> {};

TEST_P(FirstLaunch, LanguageComesFromTheSystemOnlyWhenNoneIsStored) {
    const LanguageCase& c = GetParam();
    ::unsetenv("LANGUAGE");
    ::setenv("LC_ALL", c.locale, 1);
    if (c.stored >= 0) store->setInt("Lang", c.stored);
    openScene("StartMenu", kTitle);
    frames(1);
    ::unsetenv("LC_ALL");
    EXPECT_EQ(store->getInt("Lang", -1), c.expected);
    EXPECT_EQ(Store(data.path()).getInt("Lang", -1), c.expected);  // saved at every start
}

INSTANTIATE_TEST_SUITE_P(Table, FirstLaunch,
                         ::testing::Values(LanguageCase{"ja_JP.UTF-8", -1, 1},
                                           LanguageCase{"en_GB.UTF-8", -1, 0},
                                           LanguageCase{"de_DE.UTF-8", -1, 0},
                                           LanguageCase{"ja_JP.UTF-8", 0, 0},
                                           LanguageCase{"en_US.UTF-8", 1, 1}));

}  // namespace
}  // namespace cf
