/*
 * Moves an emitter along a rose curve and fires bullets from wherever it stands. RoseMove sets the
 * position and keeps the polar angle in its own routine; Rose1 and ChangeableRose need it on the
 * same object and look it up in `prepare`, before firing. Rose1 takes its heading from the mover's
 * angle, while ChangeableRose sets the mover's petal ratio once at start and aims at the ship.
 */
#include "patterns/rose.h"

#include <cmath>

#include "bullets/bullet_move.h"
#include "bullets/bullet_pool.h"
#include "patterns/coefficients.h"
#include "patterns/rose_curve.h"
#include "platform/base/portable_math.h"
#include "platform/base/random.h"
#include "platform/core/engine.h"
#include "bullets/tuning.h"

namespace cf {

// --- RoseMove --------------------------------------------------------------------------------

void RoseMove::declare(Declare<RoseMove>& d) {
    d.field("keisu", &RoseMove::keisu, tuning::kCurveShape)
        .field("size", &RoseMove::size, tuning::kLength)
        .field("speed", &RoseMove::speed, tuning::kAngle)
        .field("posi", &RoseMove::posi)
        .working("rad", &RoseMove::rad)
        // A start either way within a stage's steps
        .field("i", &RoseMove::i, {-1500, 1500})
        .working("angle", &RoseMove::angle)
        .routine("Move", &RoseMove::Move);
}

void RoseMove::start() {
    rad = kDegToRad;
    startRoutine("Move");
}

// One step a frame, not per second: the emitter's pace follows the frame rate.
Routine RoseMove::Move() {
    while (true) {
        // Computed afresh from `i`, so rounding does not build up in the angle. With speed 1,
        // keisu 2, size 3 and i 45 the radius is 3 · sin 90° = 3 and the point about (2.12, 2.12)
        // before `posi` is added.
        angle = i * speed;
        const curve::RosePoint p = curve::rose(angle, keisu, size);
        transform().setPosition(Vec3{p.x, p.y, -1} + posi);
        i = i + 1;
        co_await nextFrame();
    }
}

// --- Rose1 -----------------------------------------------------------------------------------

void Rose1::declare(Declare<Rose1>& d) {
    declarePattern(d)
        .working("RM", &Rose1::RM)
        .templateSlot("bullet", &Rose1::bullet)
        // One bullet a frame: a row longer than the stage's 1,800 frames never ends
        .field("timeMax", &Rose1::timeMax, {0, 1800});
}

void Rose1::validate(Validator& v) const {
    pattern::needTemplate(v, bullet);
    // `Shot` uses RM without a null check, so it relies on this rule.
    if (!getComponent<RoseMove>()) v.error("RM", "needs a RoseMove on the same object");
}

void Rose1::prepare() { RM = getComponent<RoseMove>(); }

Routine Rose1::Shot() {
    while (true) {
        for (int c = 1; c <= timeMax; ++c) {
            // A turn of 0 faces up, so the polar angle + 90 faces against the polar direction: at
            // angle 0 it faces left, towards the centre for a positive radius and away from it for
            // a negative one.
            BP->GetObject(0, transform().position(), quatFromZ(RM->ReturnAngle() + 90));
            co_await nextFrame();
        }
        co_await waitSeconds(0.5);
        // Up for two frames: the row's TriggerSpeed sees it in the steps between.
        BulletMove::trigger = true;
        co_await nextFrame();
        co_await nextFrame();
        BulletMove::trigger = false;
        // Tested after the flag is lowered, so ending here does not leave the shared trigger
        // raised.
        if (playEnded()) co_return;
    }
}

// --- ChangeableRose --------------------------------------------------------------------------

void ChangeableRose::declare(Declare<ChangeableRose>& d) {
    declarePattern(d)
        .working("coefficienntA", &ChangeableRose::coefficienntA)
        .working("coefficienntB", &ChangeableRose::coefficienntB)
        .working("RM", &ChangeableRose::RM)
        .field("shotDelay", &ChangeableRose::shotDelay, tuning::kStageWait)
        .templateSlot("bullet", &ChangeableRose::bullet)
        .working("player", &ChangeableRose::player);
}

void ChangeableRose::validate(Validator& v) const {
    pattern::needTemplates(v, bullet, 2);
    pattern::needDelay(v, "shotDelay", shotDelay, pattern::Delay::AboveZero);
    if (!getComponent<RoseMove>()) v.error("RM", "needs a RoseMove on the same object");
}

void ChangeableRose::prepare() {
    player = engine().findWithTag("Player");
    // Copied once at start: a later change of the coefficients does not reach this rose.
    coefficienntA = ChangeableCoefficient::KeisuA;
    coefficienntB = ChangeableCoefficient::KeisuB;
    RM = getComponent<RoseMove>();
    // In floating point: 2 / 5 is 0.4, not 0. B is kept from 0 by its owner; if it ever is
    // not, the rose keeps its own ratio rather than dividing by zero.
    if (RM && coefficienntB != 0) {
        RM->keisu = static_cast<float>(coefficienntA) / static_cast<float>(coefficienntB);
    }
}

Routine ChangeableRose::Shot() {
    co_await nextFrame();
    while (true) {
        const Vec3 p = transform().position();
        const float phi = AimAngle();
        BP->GetObject(1, p, quatFromZ(static_cast<float>(Random::gameplay().range(175, 185))));
        for (int j = 0; j < 5; ++j) {
            // Five arms evenly round the circle: phi 10 gives 10, 82, 154, 226 and 298.
            const float a = phi + 72.0f * static_cast<float>(j);
            BP->GetObject(0, ReturnPosi(a, p), quatFromZ(a));
        }
        co_await waitSeconds(shotDelay);
        if (playEnded()) co_return;
    }
}

float ChangeableRose::AimAngle() const {
    const int o = Random::gameplay().range(-7, 7);
    const Vec3 target = player ? player->transform.position() : Vec3{0, -10, 0};
    const Vec3 d = transform().position() - target;
    // `d` points from the target back to the emitter, and + 90 turns that into a heading towards
    // the target: emitter (0, 4) and ship (0, -4) give 90 + 90 = 180, straight down, before the
    // random offset.
    return portable::atan2(d.y, d.x) * kRadToDeg + 90 + static_cast<float>(o);
}

Vec3 ChangeableRose::ReturnPosi(float angle, const Vec3& posi) {
    return posi +
           Vec3{portable::cos(angle * kDegToRad), portable::sin(angle * kDegToRad), 0} * 0.12f;
}

}  // namespace cf
