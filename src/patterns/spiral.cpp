/*
 * Moves an emitter along one of two spirals about the world origin and drops bullets turned back
 * towards it. In each class update() places the emitter from its curve and advances the clock,
 * while Shot() reads that position and the same clock to tell when to stop firing. FermatVortex
 * rewinds its clock and starts over; logarithmicVortex lets it run on and fires through a single
 * sweep.
 */
#include "patterns/spiral.h"

#include "bullets/bullet_pool.h"
#include "patterns/curve_helpers.h"
#include "patterns/spiral_curve.h"
#include "platform/components/trail_renderer.h"
#include "platform/core/time.h"
#include "bullets/tuning.h"

namespace cf {

namespace {

const Vec3 kOrigin{0, 0, 0};

Vec3 onPlane(const Vec2& p) { return {p.x, p.y, 0}; }

}  // namespace

// --- FermatVortex ----------------------------------------------------------------------------

void FermatVortex::declare(Declare<FermatVortex>& d) {
    declarePattern(d.field("keisu", &FermatVortex::keisu, tuning::kSpiralScale)
                       .field("angleKeisu", &FermatVortex::angleKeisu,
                              {0, tuning::kPhaseRate.max})  // the radius is its root
                       .templateSlot("bullet", &FermatVortex::bullet)
                       .field("shotDelay", &FermatVortex::shotDelay, tuning::kStageWait)
                       .field("shotBlank", &FermatVortex::shotBlank, tuning::kStageWait)
                       .field("trailTime", &FermatVortex::trailTime, tuning::kStageWait)
                       .field("time", &FermatVortex::time, tuning::kStageWait))
        .working("TR", &FermatVortex::TR);
}

void FermatVortex::validate(Validator& v) const {
    if (angleKeisu < 0) v.error("angleKeisu", "must not be negative: the radius is its root");
    pattern::needTemplate(v, bullet);
    pattern::needDelay(v, "shotDelay", shotDelay, pattern::Delay::AboveZero);
    pattern::needDelay(v, "shotBlank", shotBlank);
    pattern::needDelay(v, "trailTime", trailTime);
    if (!getComponent<TrailRenderer>()) v.error("TR", "needs a TrailRenderer on the same object");
}

void FermatVortex::prepare() { TR = getComponent<TrailRenderer>(); }

// Every frame, by game time: at time scale 0 the spiral stands still.
void FermatVortex::update() {
    transform().setPosition(onPlane(curve::fermat(time, keisu, angleKeisu)));
    time = time + Time::deltaTime();
}

Routine FermatVortex::Shot() {
    while (true) {
        // update() advances time while this routine sleeps. A start of 3 from the data shortens
        // the first stretch to 2 seconds; 5 or more skips it and goes straight to the pause.
        while (time < kStretch) {
            const Vec3 p = transform().position();
            BP->GetObject(0, p, quatFromZ(curve::aimTurn(p, kOrigin)));
            co_await waitSeconds(shotDelay);
        }
        co_await waitSeconds(shotBlank);  // the emitter winds on, the trail stays
        // Asked once a cycle, so a stretch under way fires to its end even when the play is over.
        if (playEnded()) co_return;
        // Back to the origin: a trail of length 0 wipes the old arm.
        if (TR) TR->setTime(0);
        // The radius is 0 at time 0. Without this rewind update() would put the emitter back out
        // on the old arm.
        time = 0;
        transform().setPosition(kOrigin);
        // The trail keeps length 0 for three frames, so the jump is not drawn as a line.
        co_await nextFrame();
        co_await nextFrame();
        co_await nextFrame();
        if (TR) TR->setTime(trailTime);
    }
}

// --- logarithmicVortex -----------------------------------------------------------------------

void logarithmicVortex::declare(Declare<logarithmicVortex>& d) {
    declarePattern(d.templateSlot("bullet", &logarithmicVortex::bullet)
                       .field("shotDelay", &logarithmicVortex::shotDelay, tuning::kStageWait)
                       .field("keisu", &logarithmicVortex::keisu, tuning::kSpiralScale)
                       // Over the 15 s sweep e^15 is far off the screen; more overflows
                       .field("sisu", &logarithmicVortex::sisu, {-1, 1})
                       .field("angleKeisu", &logarithmicVortex::angleKeisu, tuning::kPhaseRate)
                       .field("firstWait", &logarithmicVortex::firstWait, tuning::kStageWait))
        .working("time", &logarithmicVortex::time)
        .working("realTime", &logarithmicVortex::realTime);
}

void logarithmicVortex::validate(Validator& v) const {
    pattern::needTemplate(v, bullet);
    pattern::needDelay(v, "shotDelay", shotDelay, pattern::Delay::AboveZero);
    pattern::needDelay(v, "firstWait", firstWait);
}

void logarithmicVortex::update() {
    transform().setPosition(onPlane(curve::logarithmic(time, keisu, sisu, angleKeisu)));
    realTime = realTime + Time::deltaTime();
    // The fold runs the spiral backwards in its second half: realTime 20 gives time 10, the place
    // passed at 10 on the way out. realTime stays unfolded because Shot() measures the sweep by
    // it.
    time = curve::logarithmicSweep(realTime);
}

// Does not look at the end of play: it covers exactly one sweep out and back.
Routine logarithmicVortex::Shot() {
    co_await waitSeconds(firstWait);
    // update() counts during the first wait too, so firstWait comes out of the 30 seconds: a wait
    // of 2 leaves about 28 of firing.
    while (realTime < kSweep) {
        const Vec3 p = transform().position();
        BP->GetObject(0, p, quatFromZ(curve::aimTurn(p, kOrigin)));
        co_await waitSeconds(shotDelay);
    }
}

}  // namespace cf
