// The stage's own display: the label names the stage and mode in the stored language, the marks
// count down the hits still allowed in normal play, and hard mode shows its border.

#include <gtest/gtest.h>

#include "game_support.h"
#include "platform/ui/ui.h"
#include "stage/enemy.h"
#include "stage/player.h"
#include "stage/stage_hud.h"
#include "stage/timer.h"

namespace cf {
namespace {

// Opens a small scene with a ship, its hit effect and a canvas, then reads back what the display
// did to the label, the border and the five marks. The parameterised cases set the static stage,
// state and mode and the stored language before opening, so the display starts from them. The hit
// test instead opens first and then drives the ship through five hits. The border starts inactive
// and the marks start active, so a shown border or a hidden mark is the display's doing.
constexpr const char* kScene = R"({"name": "Hud", "objects": [
    {"name": "Ship", "tag": "Player", "position": [0, -3], "components": [{"type": "Player"}],
     "children": [{"name": "HitEffect", "components": [
        {"type": "EffectEmitter", "shotCount": 0, "alphaV": [0.97, 0.25, 0.4, 0.52, 0.64],
         "effectObj": {"prefab": {"name": "spark", "components": [{"type": "EffectMove"}]}}},
        {"type": "EffectPool"}]}]},
    {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Label", "components": [{"type": "Text"}]},
        {"name": "Hard", "active": false},
        {"name": "Marks", "children": [{"name": "M0"}, {"name": "M1"}, {"name": "M2"},
                                       {"name": "M3"}, {"name": "M4"}]},
        {"name": "Hud", "components": [{"type": "StageHud", "label": {"object": "Canvas/Label"},
            "hitMarks": [{"object": "Canvas/Marks/M0"}, {"object": "Canvas/Marks/M1"},
                         {"object": "Canvas/Marks/M2"}, {"object": "Canvas/Marks/M3"},
                         {"object": "Canvas/Marks/M4"}],
            "hitEffect": {"object": "Ship/HitEffect"}, "hardFrame": {"object": "Canvas/Hard"}}]}
    ]}]})";

class Hud : public testing::GameTest {
protected:
    void open() {
        openScene("Hud", kScene);
        frames(2);  // starts; the hit effect prepares itself and switches off
    }
    std::string label() { return engine->find("Canvas/Label")->getComponent<Text>()->text; }
    // Adds each mark's own active flag as 0 or 1, so it gives how many are lit but not which ones.
    int marksShown() {
        int n = 0;
        for (GameObject* m : engine->find("Canvas/Marks")->children()) n += m->activeSelf();
        return n;
    }
};

struct LabelCase {
    int stage;
    GameState gameState;
    int lang;
    bool hard;
    const char* text;
    bool hardFrame;
    int marks;
};

class Labels : public Hud, public ::testing::WithParamInterface<LabelCase> {};

TEST_P(Labels, NameTheStageAndModeInTheStoredLanguage) {
    const LabelCase c = GetParam();
    EnemyManager::enemyNumber = c.stage;
    Timer::gameState = c.gameState;
    Timer::isHardMode = c.hard;
    store->setInt("Lang", c.lang);
    open();
    EXPECT_EQ(label(), c.text);
    EXPECT_EQ(engine->find("Canvas/Hard")->activeSelf(), c.hardFrame);
    EXPECT_EQ(marksShown(), c.marks);
}

// The number is shown as stored, counting from 0. Marks appear in normal play only: the view case
// has hard mode off and still expects 0.
INSTANTIATE_TEST_SUITE_P(
    Modes, Labels,
    ::testing::Values(LabelCase{7, GameState::Playing, 0, true, "Stage 7 · Hard", true, 0},
                      LabelCase{0, GameState::Playing, 0, false, "Stage 0 · Normal", false, 5},
                      LabelCase{24, GameState::Playing, 1, false, "ステージ 24 · ノーマル", false,
                                5},
                      LabelCase{12, GameState::Playing, 1, true, "ステージ 12 · ハード", true, 0},
                      LabelCase{3, GameState::ViewMode, 0, false, "Stage 3 · View", false, 0}));

TEST_F(Hud, EachHitTakesAMarkAway) {
    open();
    Player* ship = engine->find("Ship")->getComponent<Player>();
    for (int hit = 1; hit <= 4; ++hit) {
        ship->Hidan();
        frames(1);
        EXPECT_EQ(marksShown(), 5 - hit) << "after hit " << hit;
        // With the frame before it this makes 111 frames of 0.02 s, 2.22 s in all. With a shorter
        // wait the next hit would be ignored and the count would stay one too high.
        frames(110);  // past the two seconds in which further hits are ignored
    }
    // The loop ended with one mark lit (5 - 4), so this hit takes the last.
    ship->Hidan();
    frames(1);
    EXPECT_EQ(marksShown(), 0);
}

}  // namespace
}  // namespace cf
