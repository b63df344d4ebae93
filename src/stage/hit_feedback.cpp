/*
 * Turns the ship's hit effect and the state of play into ship colour, screen flash and camera
 * shake. Nothing calls in to report a hit: lateUpdate takes the effect object turning active as a
 * hit, and play leaving Stopped while it is active as a continue. At those moments it sets the
 * timers, then show colours the ship from blinkTime, and last the flash and shake run down in
 * unscaled time.
 */
#include "stage/hit_feedback.h"

#include <algorithm>
#include <cmath>

#include "platform/components/sprite_renderer.h"
#include "platform/core/camera.h"
#include "platform/core/engine.h"
#include "platform/core/time.h"
#include "platform/core/type_registry.h"
#include "platform/ui/ui.h"
#include "stage/progress.h"
#include "stage/timer.h"
#include "bullets/tuning.h"

namespace cf {

void HitFeedback::declare(Declare<HitFeedback>& d) {
    d.field("flash", &HitFeedback::flash)
        .field("flashAlpha", &HitFeedback::flashAlpha, tuning::kFraction)
        .field("flashSeconds", &HitFeedback::flashSeconds, tuning::kStageWait)
        .field("shakeSeconds", &HitFeedback::shakeSeconds, tuning::kStageWait)
        .field("shakeAmplitude", &HitFeedback::shakeAmplitude, tuning::kLength)
        .field("blinkPeriod", &HitFeedback::blinkPeriod, tuning::kStageWait)
        .field("hitColor", &HitFeedback::hitColor)
        .field("hitColorSeconds", &HitFeedback::hitColorSeconds, tuning::kStageWait)
        .working("effect", &HitFeedback::effect)
        .working("reduced", &HitFeedback::reduced)
        .working("wasImmune", &HitFeedback::wasImmune)
        .working("wasStopped", &HitFeedback::wasStopped)
        .working("blinkTime", &HitFeedback::blinkTime)
        .working("flashLeft", &HitFeedback::flashLeft)
        .working("shakeLeft", &HitFeedback::shakeLeft);
}

void HitFeedback::validate(Validator& v) const {
    if (!(flashAlpha >= 0 && flashAlpha <= 1)) v.error("flashAlpha", "must be from 0 to 1");
    // The flash, shake and blink times are used as divisors in lateUpdate and show, so 0 is
    // refused. hitColorSeconds is only compared, and 0 simply leaves out the red.
    if (!(flashSeconds > 0)) v.error("flashSeconds", "must be above 0");
    if (!(shakeSeconds > 0)) v.error("shakeSeconds", "must be above 0");
    if (!(shakeAmplitude >= 0)) v.error("shakeAmplitude", "must be 0 or more");
    if (!(blinkPeriod > 0)) v.error("blinkPeriod", "must be above 0");
    if (!(hitColorSeconds >= 0)) v.error("hitColorSeconds", "must be 0 or more");
}

void HitFeedback::start() {
    // Found by position: the hit effect must stay the ship's first child.
    effect = gameObject().child(0);
    sprite = getComponent<SpriteRenderer>();
    flashImage = flash ? flash->getComponent<Image>() : nullptr;
    // Read once, so a change of the setting shows only when this behaviour next starts.
    reduced = progress::read(engine().store(), progress::kReducedEffects) == 1;
    // The effect is active while the stage loads, before any hit: that is no immunity.
    wasImmune = effect && effect->activeSelf();
}

void HitFeedback::lateUpdate() {
    const bool immune = effect && effect->activeSelf();
    const bool stopped = Timer::gameState == GameState::Stopped;
    // Added before the tests below, so that a hit or a continue overwrites the sum and begins
    // exactly at its own value.
    if (immune) blinkTime += Time::deltaTime();
    if (immune && !wasImmune) {
        blinkTime = 0;
        if (!reduced) {
            flashLeft = flashSeconds;
            shakeLeft = shakeSeconds;
        }
    } else if (immune && wasStopped && !stopped) {
        // The continue: two more seconds of immunity, blinking from the start (not red again).
        blinkTime = hitColorSeconds;
    }
    // Stored only after the tests above, which need the previous frame's values to see a change.
    wasImmune = immune;
    wasStopped = stopped;
    show(immune, stopped);

    const float dt = Time::unscaledDeltaTime();
    if (flashImage) {
        flashLeft = std::max(0.0f, flashLeft - dt);
        // Falls in a straight line: with 0.09 of 0.18 seconds left, the opacity is 0.45 × 0.5 =
        // 0.225. At rest it stays 0.
        flashImage->color.a = flashAlpha * flashLeft / flashSeconds;
    }
    if (Camera* camera = Camera::main()) {
        shakeLeft = std::max(0.0f, shakeLeft - dt);
        const float s = shakeSeconds - shakeLeft;
        // The swing shrinks with the time left: halfway through, 0.12 × 0.15 / 0.3 gives 0.06
        // units.
        const float k = shakeAmplitude * shakeLeft / shakeSeconds;
        // Written in every frame, so the picture returns exactly to its place when the shake ends.
        camera->drawOffset =
            shakeLeft > 0 ? Vec2{k * std::sin(97 * s), k * std::cos(71 * s)} : Vec2{0, 0};
    }
}

void HitFeedback::show(bool immune, bool stopped) {
    if (!sprite) return;
    // Each frame starts again from white, so the ship recovers by itself when the immunity ends,
    // and a colour set on this sprite elsewhere is overwritten.
    Color c{1, 1, 1, 1};
    if (immune) {
        const float t = blinkTime;
        if (t < hitColorSeconds) {
            c = hitColor;
        } else if (stopped) {
            // Steady while play is stopped: the blink goes on with the continue.
        } else if (reduced) {
            c.a = 0.55f;
        } else if (std::fmod(t, blinkPeriod) >= blinkPeriod / 2) {
            // Faint in the second half of each period: with 0.16, t = 0.12 is faint, while t = 0.2
            // leaves 0.04 and shows the ship fully.
            c.a = 0.2f;
        }
    }
    sprite->color = c;
}

}  // namespace cf
