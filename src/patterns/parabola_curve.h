#pragma once
// Parabolas y − c_y = k (x − c_x)², walked by the parameter n = x − c_x. Pure functions shared
// by the mover and the tests.

#include "patterns/curve_helpers.h"
#include "platform/base/math.h"

namespace cf::curve {

inline Vec3 parabola(float n, float katamuki, const Vec3& choten) {
    return Vec3{n, n * n * katamuki, 0} + choten;
}

// Where the parameter restarts at reversal `count` (1, 2, …): the right end after odd
// reversals, the left end after even ones.
inline float reversalStart(int count, float XRange) {
    return XRange * (pingPong(2 * static_cast<float>(count), 2) - 1);
}

}  // namespace cf::curve
