// The hit reaction on a stage: counting, the cover's targets, the two immune seconds, the end of
// play in normal and hard mode, and the continue.

#include <gtest/gtest.h>

#include "bullets/effects.h"
#include "continue_panel.h"
#include "game_support.h"
#include "platform/core/time.h"
#include "platform/ui/ui.h"
#include "stage/cover.h"
#include "stage/hit_reaction.h"
#include "stage/player.h"
#include "stage/timer.h"

namespace cf {
namespace {

class HitReaction : public testing::GameTest {
protected:
    void open(bool hard) {
        Timer::isHardMode = hard;
        openScene("Stage", testing::hitStage());
        frames(2);  // the emitter prepares itself and switches the effect off
        effect = engine->find("Ship/HitEffect");
        emitter = effect->getComponent<EffectEmitter>();
        back = engine->find("Cover")->getComponent<Back>();
        timer = engine->find("Canvas/Countdown")->getComponent<Timer>();
        ship = engine->find("Ship")->getComponent<Player>();
    }
    int activeSparks() {
        int n = 0;
        for (GameObject* o : effect->getComponent<EffectPool>()->poolEffectList)
            n += o->activeSelf();
        return n;
    }
    GameObject* effect = nullptr;
    EffectEmitter* emitter = nullptr;
    Back* back = nullptr;
    Timer* timer = nullptr;
    Player* ship = nullptr;
};

TEST_F(HitReaction, FifthSeparateHitEndsANormalGameAndHitsInsideTwoSecondsDoNotCount) {
    open(false);
    ASSERT_FALSE(effect->activeSelf());
    EXPECT_EQ(effect->getComponent<EffectPool>()->poolEffectList.size(), 10u);
    const float alphaV[] = {0.97f, 0.25f, 0.4f, 0.52f, 0.64f};
    for (int hit = 1; hit <= 5; ++hit) {
        ship->Hidan();
        EXPECT_EQ(activeSparks(), 6 * hit);  // these sparks have no animation to end them
        frames(50);                          // 1 s: still immune
        ship->Hidan();
        EXPECT_EQ(emitter->hits(), hit);
        EXPECT_EQ(back->a, alphaV[hit % 5]) << hit;
        EXPECT_EQ(Timer::gameState, hit == 5 ? GameState::Stopped : GameState::Playing);
        frames(60);  // past the two seconds
        EXPECT_FALSE(effect->activeSelf());
    }
    EXPECT_EQ(Time::timeScale(), 1);  // normal mode never stops the clock
    const float left = timer->GetTime();
    frames(2000);  // longer than the stage
    EXPECT_EQ(timer->GetTime(), left);
    EXPECT_EQ(Timer::gameState, GameState::Stopped);
    EXPECT_TRUE(engine->find("Canvas/Panel")->activeSelf());
    EXPECT_FALSE(engine->find("Canvas/ClearView")->activeSelf());
    ship->Hidan();
    EXPECT_FALSE(effect->activeSelf());  // out of play: no more hits
}

TEST_F(HitReaction, HardModeStopsAtOnceAndTheContinueGivesTwoImmuneSeconds) {
    open(true);
    frames(100);
    ship->Hidan();
    EXPECT_EQ(Timer::gameState, GameState::Stopped);
    EXPECT_EQ(Time::timeScale(), 0);
    EXPECT_EQ(back->a, 1);
    const float left = timer->GetTime();
    frames(75);
    GameObject* panel = engine->find("Canvas/Panel");
    ASSERT_TRUE(panel->activeSelf());
    EXPECT_EQ(timer->GetTime(), left);

    panel->getComponent<GameStateLimitter>()->Reward();
    frames(1);
    EXPECT_GT(timer->GetTime(), left - 0.03f);  // resumes from where it stood
    EXPECT_LT(timer->GetTime(), left);
    frames(90);  // 1.8 s: immune
    ship->Hidan();
    EXPECT_EQ(Timer::gameState, GameState::Playing);
    EXPECT_EQ(back->a, 0);
    frames(12);  // the two seconds are over: the cover settles at the first darkening
    EXPECT_FALSE(effect->activeSelf());
    EXPECT_EQ(emitter->hits(), 1);
    EXPECT_EQ(back->a, 0.25f);

    ship->Hidan();  // the second stop is for good
    EXPECT_EQ(Timer::gameState, GameState::Stopped);
    EXPECT_EQ(Time::timeScale(), 0);
    frames(200);
    EXPECT_TRUE(panel->activeSelf());
    EXPECT_FALSE(engine->find("Canvas/Panel/Continue")->getComponent<Button>()->interactable);
}

}  // namespace
}  // namespace cf
