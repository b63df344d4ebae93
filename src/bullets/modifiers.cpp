/*
 * Changes a bullet's flight from behaviours that sit on the same object. Some wait in a routine
 * that is started on enable and stopped on disable; others test a height or the shared trigger in
 * each physics step. Most act through the sibling BulletMove, which they look up once in awake or
 * start, by asking it for a turn or a changed value. The sine modifier instead moves the transform
 * directly. Random turns come from the gameplay generator, as they alter the run.
 */
#include "bullets/modifiers.h"

#include <cmath>
#include <string>

#include "bullets/bullet_move.h"
#include "platform/base/portable_math.h"
#include "platform/core/engine.h"
#include "platform/base/random.h"
#include "platform/core/type_registry.h"
#include "platform/core/refs.h"
#include "bullets/tuning.h"

namespace cf {

namespace {
BulletMove* bulletMoveOf(Behaviour& b) { return b.getComponent<BulletMove>(); }
void needsBulletMove(const Behaviour& b, Validator& v) {
    // Templates are validated as they load, so the sibling is already there.
    if (!b.getComponent<BulletMove>()) v.error("BM", "needs a BulletMove on the same object");
}
}  // namespace

// --- AimingBullet ----------------------------------------------------------------------------

void AimingBullet::declare(Declare<AimingBullet>& d) {
    d.field("time", &AimingBullet::time, tuning::kStageWait)
        .field("speed", &AimingBullet::speed, tuning::kBulletSpeed)
        .working("BM", &AimingBullet::BM)
        .working("player", &AimingBullet::player)
        .working("rad", &AimingBullet::rad)
        .routine("Aim", &AimingBullet::Aim);
}

void AimingBullet::validate(Validator& v) const {
    needsBulletMove(*this, v);
    if (!(time >= 0)) v.error("time", "must be 0 or more");
}

void AimingBullet::start() {
    BM = bulletMoveOf(*this);
    player = engine().findWithTag("Player");
    // Holds the factor from radians to degrees, which Aim applies to the result of atan2.
    rad = kRadToDeg;
}

void AimingBullet::onEnable() { startRoutine("Aim"); }

// Ends a wait still running, so a bullet disabled before `time` has passed does not carry the old
// turn into its next activation.
void AimingBullet::onDisable() { stopRoutine("Aim"); }

Routine AimingBullet::Aim() {
    // The wait always suspends, so start has taken BM and the ship by the time it ends.
    co_await waitSeconds(time);
    // Without a ship or a BulletMove the bullet keeps the flight it has.
    if (!BM || !player) co_return;
    const Vec3 v = transform().position() - player->transform.position();
    const float theta = portable::atan2(v.y, v.x) * rad;
    // The vector runs from the ship to the bullet, and a bullet flies along its local up, which is
    // 90 degrees ahead of its angle; hence theta + 90 to face the ship. With the ship straight
    // below, theta is 90 and the target angle 180, so up points down. The current angle is
    // subtracted because RotateChange is given a turn, not a heading.
    BM->RotateChange(theta + 90 - transform().angleZ());
    BM->AtaiChange(0, speed);
}

// --- AsteroidBullet --------------------------------------------------------------------------

void AsteroidBullet::declare(Declare<AsteroidBullet>& d) {
    d.field("time", &AsteroidBullet::time)
        .working("angle", &AsteroidBullet::angle)
        .working("BM", &AsteroidBullet::BM)
        .routine("Change", &AsteroidBullet::Change);
}

void AsteroidBullet::validate(Validator& v) const {
    needsBulletMove(*this, v);
    if (time.empty()) v.error("time", "needs at least one entry (the delay)");
    // Guarded by the emptiness test so that time[0] is not read from an empty list. Only this
    // first entry is used as the delay.
    if (!time.empty() && !(time[0] >= 0)) v.error("time", "the delay must be 0 or more");
}

// Taken in awake, so it is already there when onEnable starts the routine.
void AsteroidBullet::awake() { BM = bulletMoveOf(*this); }

void AsteroidBullet::onEnable() { startRoutine("Change"); }

void AsteroidBullet::onDisable() { stopRoutine("Change"); }

Routine AsteroidBullet::Change() {
    // An empty list counts as a delay of 0.
    co_await waitSeconds(time.empty() ? 0 : time[0]);
    // The integer bounds make this a whole number of degrees.
    angle = static_cast<float>(Random::gameplay().range(0, 360));
    if (BM) BM->RotateChange(angle);
}

// --- DownRef ---------------------------------------------------------------------------------

void DownRef::declare(Declare<DownRef>& d) {
    d.working("BM", &DownRef::BM).field("angle", &DownRef::angle, tuning::kAngle);
}

void DownRef::validate(Validator& v) const { needsBulletMove(*this, v); }

void DownRef::start() { BM = bulletMoveOf(*this); }

void DownRef::fixedUpdate() {
    // There is no once-only flag here, unlike in RandomDownRef: the turn is asked for again in
    // each step the bullet is still at or below the line, so an angle of 90 asks for 180 degrees
    // in all over two such steps.
    if (BM && transform().position().y <= -4.9f) BM->RotateChange(angle);
}

// --- RandomDownRef ---------------------------------------------------------------------------

void RandomDownRef::declare(Declare<RandomDownRef>& d) {
    d.working("BM", &RandomDownRef::BM)
        // Either way from straight back up
        .field("angleRange", &RandomDownRef::angleRange, {0, 180})
        .field("refPosiY", &RandomDownRef::refPosiY, tuning::kPlace)
        .working("wasRef", &RandomDownRef::wasRef);
}

void RandomDownRef::validate(Validator& v) const {
    needsBulletMove(*this, v);
    if (!(angleRange >= 0)) v.error("angleRange", "must be 0 or more");
}

void RandomDownRef::start() { BM = bulletMoveOf(*this); }

// Bullets are reused, so the bounce has to be made available again at each activation.
void RandomDownRef::onEnable() { wasRef = false; }

void RandomDownRef::fixedUpdate() {
    if (!BM || wasRef || !(transform().position().y <= refPosiY)) return;
    // The turn is centred on a half turn: an angleRange of 30 draws between 150 and 210 degrees,
    // and 0 gives exactly 180.
    BM->RotateChange(Random::gameplay().range(180 - angleRange, 180 + angleRange));
    // Without this, a bullet still below the line in the next step would be turned again and could
    // head back down.
    wasRef = true;
}

// --- TriggerSpeed ----------------------------------------------------------------------------

void TriggerSpeed::declare(Declare<TriggerSpeed>& d) { d.working("BM", &TriggerSpeed::BM); }

void TriggerSpeed::validate(Validator& v) const { needsBulletMove(*this, v); }

void TriggerSpeed::start() { BM = bulletMoveOf(*this); }

void TriggerSpeed::fixedUpdate() {
    // The trigger is a static of BulletMove, so one switch releases every enabled bullet that
    // carries this modifier. Nothing is remembered between steps: the turn and the change below
    // are repeated for as long as it stays up.
    if (!BM || !BulletMove::trigger) return;
    BM->RotateChange(static_cast<float>(Random::gameplay().range(-3, 3)));
    BM->AtaiChange(2, 0.1f);
}

// --- SinAimBullet ----------------------------------------------------------------------------

void SinAimBullet::declare(Declare<SinAimBullet>& d) {
    d.field("waitTime", &SinAimBullet::waitTime, tuning::kStageWait)
        .field("deleteTime", &SinAimBullet::deleteTime, tuning::kStageWait)
        .field("isVertical", &SinAimBullet::isVertical)
        .working("keisu", &SinAimBullet::keisu)
        .routine("SinExpantion", &SinAimBullet::SinExpantion);
}

void SinAimBullet::validate(Validator& v) const {
    if (!(waitTime >= 0)) v.error("waitTime", "must be 0 or more");
    if (!(deleteTime >= 0)) v.error("deleteTime", "must be 0 or more");
}

void SinAimBullet::onEnable() { startRoutine("SinExpantion"); }

// Stops the slide or either wait, so a reused bullet is not pulled towards the target of its last
// flight.
void SinAimBullet::onDisable() { stopRoutine("SinExpantion"); }

// The wave is laid across the sweep and repeats every 3 world units along it.
Vec3 SinAimBullet::Expantion() const {
    const Vec3 p = transform().position();
    // The wave depends only on the position along the sweep, so bullets at the same height get the
    // same offset. At y = 0.75 the phase is 90 degrees, and x moves by the full keisu, 0.75.
    if (isVertical) return {p.x + keisu * portable::sin(p.y * kDegPerUnit * kDegToRad), p.y, p.z};
    return {p.x, p.y + keisu * portable::sin(p.x * kDegPerUnit * kDegToRad), p.z};
}

Routine SinAimBullet::SinExpantion() {
    co_await waitSeconds(waitTime);
    // Worked out once, before the slide: computed again on the way, the offset would be added to a
    // position already shifted.
    const Vec3 target = Expantion();
    // 101 moves with factors 0, 0.01, … up to just below 1, summed in single precision.
    for (float n = 0; n < 1; n += 0.01f) {
        const Vec3 p = transform().position();
        // The factor applies to the gap still left, not to the whole way, so the slide closes in
        // faster than n suggests: after the factors 0.01, 0.02 and 0.03, about 0.94 of the gap
        // remains. Reading the position afresh also takes in any other move made since the last
        // frame.
        transform().setPosition(p + (target - p) * n);
        co_await nextFrame();
    }
    co_await waitSeconds(deleteTime);
    // Off the bounds: the bullet's own BulletMove hands it back in its next step.
    transform().setPosition({5, 0, 0});
}

}  // namespace cf
