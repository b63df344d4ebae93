/*
 * Fades the cover sprite towards a target opacity and carries out the continue of a stopped game.
 * Back::update reads the sprite's colour, moves it part of the way to white at opacity a, and
 * opens the panel once the cover is almost opaque. Other code steers the fade by writing a: the
 * hit effect sets it after a hit and Reward returns it to 0. Reward also puts the shared
 * Timer::gameState back to Playing, which releases the hit effect's wait and lets the enemy fire
 * again.
 */
#include "stage/cover.h"

#include "platform/core/engine.h"
#include "platform/components/sprite_renderer.h"
#include "platform/core/time.h"
#include "platform/core/type_registry.h"
#include "platform/ui/ui.h"
#include "platform/core/refs.h"
#include "stage/timer.h"

namespace cf {

// --- Back ------------------------------------------------------------------------------------

void Back::declare(Declare<Back>& d) {
    d.field("a", &Back::a, tuning::kFraction)
        .field("text", &Back::text)
        .field("syncUI", &Back::syncUI)
        .field("timerBackObj", &Back::timerBackObj)
        .working("SR", &Back::SR)
        .working("nowC", &Back::nowC)
        .working("oldC", &Back::oldC)
        .working("speed", &Back::speed)
        .working("timerBack", &Back::timerBack);
}

void Back::validate(Validator& v) const {
    if (!text) v.error("text", "needs the stopped-game panel");
    if (!timerBackObj) v.error("timerBackObj", "needs the countdown's background image");
    for (size_t i = 0; i < syncUI.size(); ++i) {
        if (!syncUI[i]) v.error("syncUI", "element " + std::to_string(i) + " is empty");
    }
    // Written as a negation so that NaN is refused as well.
    if (!(a >= 0 && a <= 1)) v.error("a", "must be from 0 to 1");
}

void Back::start() {
    timerBack = timerBackObj ? timerBackObj->getComponent<Image>() : nullptr;
    SR = getComponent<SpriteRenderer>();
    nowC = SR ? SR->color : Color{0, 0, 0, 0};
    // The target last given to syncUI. Starting from 0 means that, with a at 0, those images keep
    // their own colours until a first changes.
    oldC = {0, 0, 0, 0};
}

void Back::update() {
    if (!SR) return;
    // Read back from the sprite each frame, so a colour written from outside, as Reward does,
    // becomes the new starting point.
    nowC = SR->color;
    if (oldC.a != a) ChangeOtherUIColor();
    // Play has stopped for good: the cover closes twice as fast, for the rest of the scene.
    if (a == 1 && speed < 0.04f) speed = 0.04f;
    if (nowC.a != a) {
        // Each frame covers the fraction speed of the gap that is left, so the fade slows down
        // near its target. From 0 towards 1 at 0.04 the opacity goes 0.04, 0.0784 and so on,
        // passing 0.95 after 74 steps.
        const Color target{1, 1, 1, a};
        const Color c{nowC.r + (target.r - nowC.r) * speed, nowC.g + (target.g - nowC.g) * speed,
                      nowC.b + (target.b - nowC.b) * speed, nowC.a + (target.a - nowC.a) * speed};
        SR->color = c;
        // An opaque grey that follows the eased opacity, while the syncUI images jump straight to
        // the target.
        if (timerBack) timerBack->color = {c.a, c.a, c.a, 1};
    }
    // nowC is the colour from before this frame's step, so the panel opens one update after the
    // sprite passes 0.95.
    if (nowC.a > 0.95f && text && !text->activeSelf()) text->setActive(true);
}

void Back::ChangeOtherUIColor() {
    // 178/255, the images' own translucency.
    for (GameObject* o : syncUI) {
        if (Image* image = o ? o->getComponent<Image>() : nullptr) {
            image->color = {a, a, a, 0.69803923f};
        }
    }
    oldC = {a, a, a, a};
}

// --- GameStateLimitter -----------------------------------------------------------------------

void GameStateLimitter::declare(Declare<GameStateLimitter>& d) {
    d.field("clearView", &GameStateLimitter::clearView)
        .field("AdButton", &GameStateLimitter::AdButton)
        .field("backCover", &GameStateLimitter::backCover)
        .method("Reward", &GameStateLimitter::Reward);
}

void GameStateLimitter::validate(Validator& v) const {
    if (!clearView) v.error("clearView", "needs the clear view object");
    if (!AdButton) v.error("AdButton", "needs the continue button");
    if (!backCover) v.error("backCover", "needs the cover that carries Back");
}

void GameStateLimitter::start() {
    // The continue is a hard-mode offer only.
    if (AdButton) AdButton->setActive(Timer::isHardMode);
}

void GameStateLimitter::update() {
    // Repeated in each update, so a clear view that something else shows is hidden again while
    // this object is active.
    if (clearView) clearView->setActive(false);
}

void GameStateLimitter::Reward() {
    Time::setTimeScale(1);
    Timer::gameState = GameState::Playing;
    Back* back = backCover ? backCover->getComponent<Back>() : nullptr;
    if (back) back->a = 0;
    // One continue per stage scene.
    if (GameObject* button = gameObject().child(1)) {
        if (auto* b = button->getComponent<Button>()) b->interactable = false;
        // Children are found by position: the continue must stay child 1 of this object, and its
        // label child 0 of the button.
        if (GameObject* label = button->child(0)) {
            if (auto* t = label->getComponent<Text>()) t->color = {0.5f, 0.5f, 0.5f, 1};
        }
    }
    if (auto* sr = backCover ? backCover->getComponent<SpriteRenderer>() : nullptr;
        sr && sr->color.a > 0.95f) {
        // Above 0.95 the next Back::update would open the panel again. At 0.9 the cover is already
        // under that threshold and fades out from there.
        sr->color = {0, 0, 0, 0.9f};
    }
    gameObject().setActive(false);
}

}  // namespace cf
