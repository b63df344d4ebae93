#pragma once
// The astroid, the exponential bullets' wrap around the screen and the road's sine, as pure
// functions shared by the behaviours and the tests.

#include <cmath>

#include "platform/base/math.h"
#include "platform/base/portable_math.h"

namespace cf::curve {

// A real cube that keeps the sign.
inline float signedCube(float v) { return std::copysign(portable::pow(std::fabs(v), 3.0f), v); }

// The astroid x = a·cos³t, y = b·sin³t at parameter `angleDeg`, about the centre (0, 2).
inline Vec3 astroid(float radiusX, float radiusY, float angleDeg) {
    const float t = angleDeg * kDegToRad;
    return Vec3{radiusX * signedCube(portable::cos(t)), radiusY * signedCube(portable::sin(t)), 0} +
           Vec3{0, 2, 0};
}

// The turn that heads a bullet outward along the parameter angle: (cos t, sin t).
inline float astroidTurn(float angleDeg) { return angleDeg - 90; }

// Across the screen's edges with a little loss: a bullet at or past y = ±5 comes back on the
// other side, and one at or past x = ±2.9 likewise. Both tests read the position before either
// write, and when both hold the horizontal one wins; the vertical wrap then follows a frame
// later.
inline Vec3 exponentialWrap(const Vec3& p) {
    Vec3 out = p;
    if (p.y <= -5 || p.y >= 5) out = {p.x, -0.98f * p.y, 0};
    if (p.x <= -2.9f || p.x >= 2.9f) out = {-0.98f * p.x, p.y, 0};
    return out;
}

// The road's point at parameter n: a sway of `keisu` along x, n / 50 above the bottom line. So
// x = keisu × sin(50 × (y + 4.7)) degrees, a wavelength of 7.2 in y whatever the pace.
inline Vec3 road(float keisu, float n) {
    return {keisu * portable::sin(n * kDegToRad), n / 50 - 4.7f, 0};
}

}  // namespace cf::curve
