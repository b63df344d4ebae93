#pragma once
// What the families' curves share: the triangle wave (ping-pong) that folds a growing count, and
// the turn that aims a bullet from one point at another.

#include <cmath>

#include "platform/base/math.h"
#include "platform/base/portable_math.h"

namespace cf::curve {

// Rises from 0 to `height` and falls back to 0 over each period 2 · height. A height of 0 is
// flat (and no division by zero).
inline float pingPong(float t, float height) {
    if (height == 0) return 0;
    const float period = 2 * height;
    const float r = t - period * std::floor(t / period);
    return height - std::fabs(r - height);
}

// The turn, in degrees, that heads a bullet at `from` straight at `to`. Two equal points give
// atan2(0, 0) = 0 and so 90: the bullet heads left.
inline float aimTurn(const Vec3& from, const Vec3& to) {
    return portable::atan2(from.y - to.y, from.x - to.x) * kRadToDeg + 90;
}

}  // namespace cf::curve
