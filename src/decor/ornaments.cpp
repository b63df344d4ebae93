/*
 * Three independent ornaments, each writing its own transform. The spinner and the steady turner
 * add a small rotation to the current one at each physics step. The flutterer is placed anew each
 * frame from elapsed time alone, so its path does not depend on the frame rate.
 */
#include "decor/ornaments.h"

#include <cmath>

#include "platform/base/portable_math.h"
#include "platform/base/random.h"
#include "platform/core/refs.h"
#include "platform/core/time.h"
#include "platform/core/type_registry.h"

namespace cf {

namespace {

constexpr float kFullScale = 1.5f;  // RandomRotateXYZ stops growing here

// sinⁿ keeping the sign of the sine, so the curve passes through both sides.
float signedPow(float s, int n) {
    // The sign is put back after the power, so an even n keeps it too: −0.5 gives −0.125 for n = 3
    // and −0.25 for n = 2.
    return portable::pow(std::fabs(s), static_cast<float>(n)) * (s < 0 ? -1.0f : 1.0f);
}

}  // namespace

// --- RandomRotateXYZ -------------------------------------------------------------------------

void RandomRotateXYZ::declare(Declare<RandomRotateXYZ>& d) {
    // Spin rates drawn below it, in degrees a step
    d.field("torque", &RandomRotateXYZ::torque, {2, 360})
        .working("xyz", &RandomRotateXYZ::xyz)
        .working("vec", &RandomRotateXYZ::vec)
        .working("StartTime", &RandomRotateXYZ::StartTime);
}

void RandomRotateXYZ::validate(Validator& v) const {
    if (torque < 2) v.error("torque", "must be at least 2, or no spin rate can be drawn");
}

void RandomRotateXYZ::start() {
    StartTime = static_cast<float>(Time::time());
    Random& r = Random::visual();
    for (float& rate : xyz) rate = static_cast<float>(r.range(1, torque));
    vec = {xyz[0], xyz[1], xyz[2]};
}

void RandomRotateXYZ::fixedUpdate() {
    Transform& t = transform();
    // Degrees per step: the rate × the step × 5.
    t.setLocalRotation(t.localRotation() * quatFromEuler(vec * (Time::fixedDeltaTime() * 5)));
    // The scale starts at 0.25 and gains 0.5 a second, reaching 1.5 after 2.5 s. The test reads
    // the scale already set, so an object placed at 1.5 or more never grows.
    if (t.localScale().z < kFullScale) {
        const float s = (static_cast<float>(Time::time()) - StartTime) * 0.5f + 0.25f;
        t.setLocalScale({s, s, s});
    }
}

// --- SimpleRotate ----------------------------------------------------------------------------

void SimpleRotate::declare(Declare<SimpleRotate>& d) {
    d.field("speed", &SimpleRotate::speed, tuning::kAngle).working("RT", &SimpleRotate::RT);
}

void SimpleRotate::start() { RT = &transform().rect; }

// At 50 steps a second the default 0.3 makes 15 degrees a second, a full turn in 24 s.
void SimpleRotate::fixedUpdate() {
    Transform& t = transform();
    t.setLocalRotation(t.localRotation() * quatFromZ(speed));
}

// --- wingDrop --------------------------------------------------------------------------------

void wingDrop::declare(Declare<wingDrop>& d) {
    // The curve's time scale: a hundred times its pace
    d.field("speed", &wingDrop::speed, {0, 100})
        .working("time", &wingDrop::time)
        .working("startTime", &wingDrop::startTime);
}

void wingDrop::start() { startTime = static_cast<float>(Time::time()); }

Vec3 wingDrop::curve(float tau) {
    return {
        2.5f * signedPow(portable::sin(7 * tau), 5),
        2.5f * 1.5f * signedPow(portable::sin(5 * tau), 5) * signedPow(portable::sin(9 * tau), 3),
        0};
}

void wingDrop::update() {
    time = (static_cast<float>(Time::time()) - startTime) * speed;
    transform().setPosition(curve(time));
}

}  // namespace cf
