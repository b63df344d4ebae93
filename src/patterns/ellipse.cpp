#include "patterns/ellipse.h"

#include <cmath>
#include <string>

#include "bullets/bullet_pool.h"
#include "patterns/ellipse_curve.h"
#include "platform/base/portable_math.h"
#include "bullets/tuning.h"

namespace cf {

// --- DaenMove --------------------------------------------------------------------------------

void DaenMove::declare(Declare<DaenMove>& d) {
    // Degrees a physics step, forwards: a lap ends after a full turn.
    d.field("speed", &DaenMove::speed, {0, 360})
        .field("xKeisu", &DaenMove::xKeisu, tuning::kPlace)
        .field("yKeisu", &DaenMove::yKeisu, tuning::kPlace)
        .field("syokiPosi", &DaenMove::syokiPosi)
        .working("n", &DaenMove::n)
        .working("deg", &DaenMove::deg);
}

void DaenMove::start() { deg = kDegToRad; }

// One step a physics step, from the rightmost point, counter-clockwise for a positive speed.
void DaenMove::fixedUpdate() {
    const Vec2 p = curve::ellipse(n, xKeisu, yKeisu);
    transform().setPosition(Vec3{p.x, p.y, 0} + syokiPosi);
    n = n + speed;
}

// --- DaenEvolute -----------------------------------------------------------------------------

void DaenEvolute::declare(Declare<DaenEvolute>& d) {
    declarePattern(d.templateSlot("bullet", &DaenEvolute::bullet)
                       .field("shotDelay", &DaenEvolute::shotDelay)
                       .field("shotDelay2", &DaenEvolute::shotDelay2, tuning::kStageWait)
                       .field("shotBlank", &DaenEvolute::shotBlank, tuning::kStageWait)
                       .field("isShotBulet", &DaenEvolute::isShotBulet))
        .working("DM", &DaenEvolute::DM)
        .working("n", &DaenEvolute::n)
        .working("boo", &DaenEvolute::boo);
}

void DaenEvolute::validate(Validator& v) const {
    pattern::needTemplates(v, bullet, isShotBulet ? 2 : 1, SIZE_MAX);
    if (shotDelay.size() < kLaps) {
        v.error("shotDelay",
                "needs one wait per lap, at least 7, not " + std::to_string(shotDelay.size()));
    }
    for (size_t i = 0; i < shotDelay.size(); ++i) {
        if (!(shotDelay[i] > 0)) {
            v.error("shotDelay", "element " + std::to_string(i) + " must be above 0");
        }
    }
    if (isShotBulet) pattern::needDelay(v, "shotDelay2", shotDelay2, pattern::Delay::AboveZero);
    pattern::needDelay(v, "shotBlank", shotBlank);
    const DaenMove* dm = getComponent<DaenMove>();
    if (!dm) {
        v.error("DM", "needs a DaenMove on the same object");
    } else if (!(dm->speed > 0)) {
        v.error("DM", "DaenMove.speed must be above 0: a lap ends after a full turn");
    }
}

pattern::Firing DaenEvolute::firing() {
    if (isShotBulet) return {Shot1(), Shot2(), true};
    return {Shot(), {}, false};
}

void DaenEvolute::prepare() { DM = getComponent<DaenMove>(); }

Routine DaenEvolute::Shot() { return Laps(false); }

Routine DaenEvolute::Shot1() { return Laps(true); }

// Shot turns each bullet along the normal and ends a lap once the emitter has come round. Shot1
// turns it by the parameter and ends on the last parameter fired: so it also fires the first
// bullet at or past the full turn.
Routine DaenEvolute::Laps(bool byParameter) {
    boo = true;
    co_await nextFrame();
    int i = 0;
    n = DM->ReturnN();
    while (true) {
        while (boo) {
            const float c = DM->ReturnN();
            const Vec3 p = transform().position();
            BP->GetObject(0, p, quatFromZ(byParameter ? c : curve::normalTurn(p)));
            co_await waitSeconds(shotDelay[static_cast<size_t>(i)]);
            if ((byParameter ? c : DM->ReturnN()) >= n + 360) boo = false;
        }
        boo = true;
        co_await waitSeconds(shotBlank);
        if (playEnded()) co_return;
        i = i + 1;
        if (i == kLaps) co_return;
        n = DM->ReturnN();
    }
}

// Rings of eight on the circle about the world origin, not about the emitter. With no swirl a
// bullet heads straight at the origin; the swirl turns it off that line.
Routine DaenEvolute::Shot2() {
    int t = 0;
    float s = curve::ringSwirl(0);
    while (true) {
        for (int m = 0; m < 360; m += 45) {
            const float a = static_cast<float>(m) * kDegToRad;
            BP->GetObject(1, Vec3{portable::cos(a), portable::sin(a), 0} * kRing,
                          quatFromZ(s + static_cast<float>(m) + 90));
        }
        t = t + 1;
        s = curve::ringSwirl(t);
        co_await waitSeconds(shotDelay2);
        if (playEnded()) co_return;
    }
}

}  // namespace cf
