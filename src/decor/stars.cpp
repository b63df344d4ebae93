/*
 * Background tiles scroll by a fixed step, jump back once they are low enough, and take their
 * opacity from the game clock alone, which keeps them twinkling together without shared state.
 */
#include "decor/stars.h"

#include <cmath>

#include "platform/base/portable_math.h"
#include "platform/components/sprite_renderer.h"
#include "platform/core/refs.h"
#include "platform/core/time.h"
#include "platform/core/type_registry.h"

namespace cf {

namespace {
constexpr float kWrapY = -23;  // a tile this far down has left the screen
}  // namespace

void StarBackMove::declare(Declare<StarBackMove>& d) {
    d.field("speed", &StarBackMove::speed)
        .field("posi", &StarBackMove::posi)
        .working("SR", &StarBackMove::SR);
}

void StarBackMove::validate(Validator& v) const {
    if (!getComponent<SpriteRenderer>()) v.error("SR", "needs a SpriteRenderer on the same object");
}

void StarBackMove::awake() { SR = getComponent<SpriteRenderer>(); }

// At t = 0 the angle is 4500°, twelve turns and a half, so the sine is 0 and the opacity 0.5. The
// sine is turned over: −1 gives 1 and 1 gives 0.
float StarBackMove::opacity(double t) {
    // In degrees: 50 × (t + 90).
    const double s = portable::sin(50.0 * (t + 90.0) * 0.017453292519943295);
    return static_cast<float>(1.0 - 0.5 * (s + 1.0));
}

void StarBackMove::fixedUpdate() {
    Transform& t = transform();
    t.setPosition(t.position() - speed);
    // The jump sets x and z as well as y, so tiles that differ in those need their own posi.
    if (t.localPosition().y <= kWrapY) t.setLocalPosition(posi);
    if (SR) SR->color = {1, 1, 1, opacity(Time::time())};
}

}  // namespace cf
