#include "patterns/parabola.h"

#include <cmath>

#include "bullets/bullet_pool.h"
#include "patterns/parabola_curve.h"
#include "platform/base/portable_math.h"
#include "platform/base/random.h"
#include "platform/components/trail_renderer.h"
#include "platform/core/camera.h"
#include "platform/core/engine.h"
#include "bullets/tuning.h"

namespace cf {

GameObject* pattern::mainCameraOf(Behaviour& b) { return b.engine().findWithTag("MainCamera"); }

// --- Parabola --------------------------------------------------------------------------------

void Parabola::declare(Declare<Parabola>& d) {
    d.field("choten", &Parabola::choten)
        .field("katamuki", &Parabola::katamuki, tuning::kCurveShape)
        .field("speed", &Parabola::speed, tuning::kPlace)
        .field("XRange", &Parabola::XRange, tuning::kLength)
        .field("chotenMin", &Parabola::chotenMin)
        .field("chotenMax", &Parabola::chotenMax)
        .field("ARange", &Parabola::ARange, tuning::kCurveShape)
        // 1 reflects, 2 draws a random opening, 0 restarts
        .field("type", &Parabola::type, {0, 2})
        .working("n", &Parabola::n)
        .working("count", &Parabola::count);
}

void Parabola::validate(Validator& v) const {
    if (XRange < 0) v.error("XRange", "must be 0 or more: n runs from -XRange to XRange");
}

// The first pass begins 3 to the left of the vertex, whatever the range.
void Parabola::start() {
    n = -3;
    TR = getComponent<TrailRenderer>();
}

// One step a physics step, not scaled by time.
void Parabola::fixedUpdate() {
    transform().setPosition(curve::parabola(n, katamuki, choten));
    // A trail kept across the jump would draw a line over the screen from the old end.
    if (jumped && TR) TR->clear();
    jumped = false;
    n = n + speed;
    if (n < -XRange || n > XRange) {
        jumped = true;
        if (type == 2) {
            TypeII();
        } else if (type == 1) {
            TypeI();
        } else {
            n = -XRange;
        }
    }
}

// Back along the point reflection through the origin.
void Parabola::TypeI() {
    n = curve::reversalStart(count, XRange);
    speed = -speed;
    choten = -choten;
    katamuki = -katamuki;
    count = count + 1;
}

// Back along a fresh parabola: the vertex's x, then its y, then the opening.
void Parabola::TypeII() {
    n = curve::reversalStart(count, XRange);
    speed = -speed;
    Random& r = Random::gameplay();
    choten.x = r.range(chotenMin.x, chotenMax.x);
    choten.y = r.range(chotenMin.y, chotenMax.y);
    katamuki = r.range(-ARange, ARange);
    count = count + 1;
}

// --- ParabolaEvolute -------------------------------------------------------------------------

void ParabolaEvolute::declare(Declare<ParabolaEvolute>& d) {
    declareShooter(d, [](Declare<ParabolaEvolute>&) {});
}

// Each pair already waits 0.02 s for its chord: no wait at all is still a finite pace.
void ParabolaEvolute::validate(Validator& v) const {
    validateShooter(v, pattern::Delay::AtLeastZero);
}

Routine ParabolaEvolute::Shot() {
    co_await nextFrame();
    while (true) {
        while (IsVisible(transform().position())) {
            const Vec3 m = transform().position();
            co_await waitSeconds(0.02);
            const Vec3 now = transform().position();
            const Vec3 d = m - now;  // back along the path
            const float a = portable::atan2(d.y, d.x) * kRadToDeg;
            const Vec3 c = (now + m) / 2.0f;
            // Turned by a, a bullet heads along d turned a quarter counter-clockwise: the normal.
            BP->GetObject(0, c, quatFromZ(a - 180));
            BP->GetObject(0, c, quatFromZ(a));
            co_await waitSeconds(shotDelay);
        }
        if (playEnded()) co_return;
        co_await nextFrame();
    }
}

// --- ParabolaVol -----------------------------------------------------------------------------

void ParabolaVol::declare(Declare<ParabolaVol>& d) {
    declareShooter(d, [](Declare<ParabolaVol>& own) {
        own.field("angleSpeed", &ParabolaVol::angleSpeed, tuning::kAngle);
    }).working("angle", &ParabolaVol::angle);
}

void ParabolaVol::validate(Validator& v) const { validateShooter(v, pattern::Delay::AboveZero); }

Routine ParabolaVol::Shot() {
    co_await nextFrame();
    co_await nextFrame();
    while (true) {
        if (IsVisible(transform().position())) {
            for (int i = 0; i < 3; ++i) {
                BP->GetObject(0, transform().position(),
                              quatFromZ(angle + 120 * static_cast<float>(i)));
            }
            // Never wrapped: the three streams turn like a wheel's arms for the object's life.
            angle = angle + angleSpeed;
            co_await waitSeconds(shotDelay);
        } else {
            if (playEnded()) co_return;
            co_await nextFrame();
        }
    }
}

}  // namespace cf
