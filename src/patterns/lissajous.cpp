#include "patterns/lissajous.h"

#include <string>

#include "bullets/bullet_pool.h"
#include "patterns/lissajous_curve.h"
#include "platform/base/random.h"
#include "platform/core/engine.h"
#include "platform/core/time.h"
#include "platform/base/utf8.h"
#include "bullets/tuning.h"

namespace cf {

// --- LissajouDnmk ----------------------------------------------------------------------------

void LissajouDnmk::declare(Declare<LissajouDnmk>& d) {
    declarePattern(d)
        .templateSlot("shooter", &LissajouDnmk::shooter)
        .templateSlot("bullet", &LissajouDnmk::bullet)
        .field("placeDelay", &LissajouDnmk::placeDelay, tuning::kStageWait)
        .field("timeKeisu", &LissajouDnmk::timeKeisu, tuning::kPhaseRate)
        .field("angleKeisu", &LissajouDnmk::angleKeisu)
        .field("sizeKeisu", &LissajouDnmk::sizeKeisu)
        .routine("Place", &LissajouDnmk::Place);
}

void LissajouDnmk::validate(Validator& v) const {
    pattern::needTemplate(v, bullet);
    if (!shooter) {
        v.error("shooter", "needs a turret template");
    } else if (!shooter->getComponent<LissajousShooter>()) {
        v.error("shooter", quote(shooter->name) + " has no LissajousShooter");
    }
    // A turret a frame for the whole stage would be thousands of them.
    pattern::needDelay(v, "placeDelay", placeDelay, pattern::Delay::AboveZero);
}

// Fixed to the clock since launch, not to the moment the pattern began.
void LissajouDnmk::update() {
    // The two factors multiply: with timeKeisu 2 and angleKeisu.x 3, x runs at 6 radians a second
    // and repeats about every 1.05 s.
    transform().setPosition(
        curve::lissajous(static_cast<float>(Time::time()), timeKeisu, angleKeisu, sizeKeisu));
}

Routine LissajouDnmk::Place() {
    // Until update() has run, the object still stands where it was created, which need not be on
    // the figure.
    co_await waitSeconds(0.05f);
    while (true) {
        GameObject* turret =
            engine().instantiate(*shooter, transform().position(), transform().rotation());
        // Before the turret starts, so its first ring has a pool.
        if (auto* s = turret->getComponent<LissajousShooter>()) s->BP = BP;
        // The check comes after the wait, so when play ends during the wait no further turret is
        // placed.
        co_await waitSeconds(placeDelay);
        if (playEnded()) co_return;
    }
}

// --- LissajousShooter ------------------------------------------------------------------------

void LissajousShooter::declare(Declare<LissajousShooter>& d) {
    d.field("shotDelay", &LissajousShooter::shotDelay, tuning::kStageWait)
        // Bullets a ring: above 360 the spacing is 0 and the whole ring stacks on one heading.
        .field("wayNumber", &LissajousShooter::wayNumber, {1, 360})
        .working("BP", &LissajousShooter::BP)
        .routine("Shot", &LissajousShooter::Shot);
}

void LissajousShooter::validate(Validator& v) const {
    pattern::needDelay(v, "shotDelay", shotDelay, pattern::Delay::AboveZero);
}

void LissajousShooter::start() { startRoutine("Shot"); }

Routine LissajousShooter::Shot() {
    while (Enemy::canEnemyMove) {
        // Whole degrees leave the remainder in the gap between last and first: 7 bullets stand 51
        // apart, and that gap is 54. The random offset turns each ring as a whole.
        const int s = curve::ringSpacing(wayNumber);
        const int o = Random::gameplay().range(0, s);
        for (int i = 0; i < wayNumber && s > 0 && BP; ++i) {
            BP->GetObject(0, transform().position(), quatFromZ(static_cast<float>(o + s * i)));
        }
        co_await waitSeconds(shotDelay);
    }
}

}  // namespace cf
