/*
 * Rolls an emitter along a trochoid and fires bullets from it or by its bearing and angle.
 * TrochoidMove works out its coefficients once in start(), then advances the parameter angle th in
 * each fixedUpdate(); the patterns sample their object's transform at their own pace, and
 * StarAimer also reads th. TrochoidBorder must set the rolling radius before it enables the mover.
 * Where a pattern runs two routines, they share a member: shotDelay in Trochoid3Dnmk, ended in
 * TrochoidBorder.
 */
#include "patterns/trochoid.h"

#include <cmath>

#include "bullets/bullet_pool.h"
#include "patterns/curve_helpers.h"
#include "patterns/coefficients.h"
#include "platform/base/portable_math.h"
#include "bullets/tuning.h"

namespace cf {

namespace {

Vec3 onPlane(const Vec2& p) { return {p.x, p.y, 0}; }

}  // namespace

// --- TrochoidMove ----------------------------------------------------------------------------

void TrochoidMove::declare(Declare<TrochoidMove>& d) {
    d.field("teien", &TrochoidMove::teien, tuning::kPlace)
        .field("douen", &TrochoidMove::douen, tuning::kPlace)
        .field("drawRadi", &TrochoidMove::drawRadi, tuning::kPlace)
        .field("speed", &TrochoidMove::speed, tuning::kAngle)
        .field("gaiTro", &TrochoidMove::gaiTro)
        .working("fKeisu", &TrochoidMove::fKeisu)
        .working("sKeisu", &TrochoidMove::sKeisu)
        .working("n", &TrochoidMove::n)
        .working("th", &TrochoidMove::th)
        .working("deg", &TrochoidMove::deg)
        .working("syokiPosi", &TrochoidMove::syokiPosi);
}

void TrochoidMove::validate(Validator& v) const {
    if (douen == 0) v.error("douen", "must not be 0: the rolling circle's radius divides");
}

void TrochoidMove::start() {
    // Started at (2R, 0) the curve is centred on the world origin.
    syokiPosi = transform().position() - Vec3{teien + teien, 0, 0};
    // The sign given to the rolling radius: with R = 2 and r = 0.5, outside gives fKeisu 2.5 and
    // sKeisu 5, inside 1.5 and 3.
    n = gaiTro ? 1 : -1;
    SetKeisu(n);
    deg = kDegToRad;
}

// Leaves the member n alone. fixedUpdate() combines these coefficients with n, so both must stand
// for the same sign.
void TrochoidMove::SetKeisu(int n_) {
    const curve::TrochoidCoefficients c = curve::trochoidCoefficients(teien, douen, n_);
    fKeisu = c.fKeisu;
    sKeisu = c.sKeisu;
}

// One step a physics step: the pace along the curve does not follow the frame rate.
void TrochoidMove::fixedUpdate() {
    transform().setPosition(onPlane(curve::trochoid(th, {fKeisu, sKeisu}, drawRadi, n)) +
                            syokiPosi);
    // Advanced after the move, so the first step is placed at angle 0. It must not be wrapped at
    // 360: with sKeisu 2.5 the second term would jump by half a turn.
    th = th + speed;
}

// --- Trochoid3Dnmk ---------------------------------------------------------------------------

void Trochoid3Dnmk::declare(Declare<Trochoid3Dnmk>& d) {
    declarePattern(d.templateSlot("bullet", &Trochoid3Dnmk::bullet)
                       .field("shotDelay", &Trochoid3Dnmk::shotDelay, tuning::kStageWait)
                       .working("oldPosi", &Trochoid3Dnmk::oldPosi)
                       .working("newPosi", &Trochoid3Dnmk::newPosi));
}

void Trochoid3Dnmk::validate(Validator& v) const {
    pattern::needTemplate(v, bullet);
    pattern::needDelay(v, "shotDelay", shotDelay, pattern::Delay::AboveZero);
}

pattern::Firing Trochoid3Dnmk::firing() { return {Shot(), ShotDelayController(), true}; }

Routine Trochoid3Dnmk::Shot() {
    // Sampled before the first wait, so that the first bullet already has a chord to lie on.
    oldPosi = transform().position();
    co_await waitSeconds(shotDelay);
    while (true) {
        // Samples at (1, 0) and (3, 2) put the bullet at (2, 1), heading for (3, 2).
        newPosi = transform().position();
        // Aimed from the older sample at the newer: along the way the emitter went.
        BP->GetObject(0, (oldPosi + newPosi) / 2.0f, quatFromZ(curve::aimTurn(oldPosi, newPosi)));
        oldPosi = transform().position();
        co_await waitSeconds(shotDelay);
        if (playEnded()) co_return;
    }
}

// Shot() reads shotDelay afresh for each wait, so a change counts from its next one. The second
// factor acts on the shortened value: 1 becomes 0.7, then 0.56.
Routine Trochoid3Dnmk::ShotDelayController() {
    co_await waitSeconds(10);
    shotDelay = shotDelay * 0.7f;
    co_await waitSeconds(10);
    shotDelay = shotDelay * 0.8f;
}

// --- TrochoidBorder --------------------------------------------------------------------------

void TrochoidBorder::declare(Declare<TrochoidBorder>& d) {
    declarePattern(d.templateSlot("bullet", &TrochoidBorder::bullet)
                       .field("outShotDelay", &TrochoidBorder::outShotDelay, tuning::kStageWait)
                       .field("inShotDelay", &TrochoidBorder::inShotDelay, tuning::kStageWait)
                       .field("inShotBlank", &TrochoidBorder::inShotBlank, tuning::kStageWait)
                       .field("shotTime", &TrochoidBorder::shotTime, tuning::kVolley))
        .working("coefficienntA", &TrochoidBorder::coefficienntA)
        .working("coefficienntB", &TrochoidBorder::coefficienntB);
}

void TrochoidBorder::validate(Validator& v) const {
    pattern::needTemplates(v, bullet, 2);
    pattern::needDelay(v, "outShotDelay", outShotDelay, pattern::Delay::AboveZero);
    pattern::needDelay(v, "inShotDelay", inShotDelay);
    pattern::needDelay(v, "inShotBlank", inShotBlank);
    if (shotTime < 0) v.error("shotTime", "must be 0 or more");
    // Empty or instant bursts and no pause: the loop would come round every frame for ever.
    if (inShotBlank == 0 && (shotTime == 0 || inShotDelay == 0)) {
        v.error("inShotBlank", "must be above 0 when the bursts take no time");
    }
    const TrochoidMove* tm = getComponent<TrochoidMove>();
    if (!tm) {
        v.error("TrochoidMove", "needs a TrochoidMove on the same object");
    } else if (tm->enabled()) {
        v.error("TrochoidMove",
                "must be disabled in the data: it starts once the radius from A and B is set");
    }
}

pattern::Firing TrochoidBorder::firing() { return {OutShot(), InShot(), true}; }

void TrochoidBorder::prepare() {
    coefficienntA = ChangeableCoefficient::KeisuA;
    coefficienntB = ChangeableCoefficient::KeisuB;
    if (TrochoidMove* tm = getComponent<TrochoidMove>()) {
        // Replaces the douen from the data, and must come before setEnabled(): start() turns it
        // into coefficients once, and a later change would not reach them. A = 3 and B = 0 give a
        // radius of 1.
        tm->douen = curve::rollingRadius(coefficienntA, coefficienntB);
        tm->setEnabled(true);
    }
}

Routine TrochoidBorder::InShot() {
    co_await waitSeconds(1);
    while (true) {
        for (int k = 0; k < shotTime; ++k) {
            const Vec3 p = transform().position();
            // A turn of 0 points up, so bearing + 90 faces the origin: an emitter at (0, 3) has
            // bearing 90 and its bullet turn 180, straight down.
            BP->GetObject(0, p, quatFromZ(ReturnRAngle(p) * kRadToDeg + 90));
            co_await waitSeconds(inShotDelay);
        }
        co_await waitSeconds(inShotBlank);
        // The end of play is looked for only after a burst and its pause. With 10 bullets at 0.1
        // and a pause of 1, both routines can go on for about 2 seconds past it.
        if (playEnded()) {
            ended = true;
            co_return;
        }
    }
}

Routine TrochoidBorder::OutShot() {
    co_await waitSeconds(0.5);
    while (true) {
        // The emitter's bearing counts, not its distance: from (3, 4) the bullet starts at (1.68,
        // 2.24), and bearing - 90 turns it away from the origin.
        const float a = ReturnRAngle(transform().position());
        BP->GetObject(1, Vec3{portable::cos(a), portable::sin(a), 0} * kRing,
                      quatFromZ(a * kRadToDeg - 90));
        co_await waitSeconds(outShotDelay);
        if (ended) co_return;
    }
}

// --- StarAimer -------------------------------------------------------------------------------

void StarAimer::declare(Declare<StarAimer>& d) {
    declarePattern(d.templateSlot("bullet", &StarAimer::bullet)
                       .field("shotDelay", &StarAimer::shotDelay, tuning::kStageWait)
                       .field("shotAngle", &StarAimer::shotAngle, tuning::kAngle))
        .working("TM", &StarAimer::TM);
}

void StarAimer::validate(Validator& v) const {
    pattern::needTemplate(v, bullet);
    pattern::needDelay(v, "shotDelay", shotDelay, pattern::Delay::AboveZero);
    if (!getComponent<TrochoidMove>()) {
        v.error("TM", "needs a TrochoidMove on the same object");
    }
}

void StarAimer::prepare() { TM = getComponent<TrochoidMove>(); }

Routine StarAimer::Shot() {
    while (true) {
        // The mover advances th after placing the emitter, so GetAngle() is one step ahead of the
        // position: at speed 2, after 90 steps, the emitter stands at angle 178 while this reads
        // 180.
        BP->GetObject(0, transform().position(), quatFromZ(TM->GetAngle() + shotAngle));
        co_await waitSeconds(shotDelay);
        if (playEnded()) co_return;
    }
}

}  // namespace cf
