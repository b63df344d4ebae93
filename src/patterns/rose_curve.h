#pragma once
// The rose r = size · sin(k θ), θ in degrees: a pure function of the angle, shared by the
// movers and the tests.

#include <cmath>

#include "platform/base/math.h"
#include "platform/base/portable_math.h"

namespace cf::curve {

struct RosePoint {
    float x = 0;
    float y = 0;
};

// The point at polar angle `angleDeg` of the rose with petal ratio `k`, about the origin. For a
// whole k the rose has k petals when k is odd and 2k when even.
inline RosePoint rose(float angleDeg, float k, float size) {
    const float r = size * portable::sin(angleDeg * k * kDegToRad);
    return {r * portable::cos(angleDeg * kDegToRad), r * portable::sin(angleDeg * kDegToRad)};
}

}  // namespace cf::curve
