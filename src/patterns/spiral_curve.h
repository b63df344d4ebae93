#pragma once
// Spirals about the world origin: Fermat's r = a√θ and the logarithmic r = a·e^(bt), both with
// θ = angleKeisu · t in radians and the radius scale a taken times 0.017453292. Pure functions
// of t, shared by the movers and the tests.

#include <cmath>

#include "patterns/curve_helpers.h"
#include "platform/base/math.h"
#include "platform/base/portable_math.h"

namespace cf::curve {

// angleKeisu must not be negative: the radius takes the square root of θ.
inline Vec2 fermat(float time, float keisu, float angleKeisu) {
    const float th = time * angleKeisu;
    const float r = keisu * std::sqrt(th) * kDegToRad;
    return {r * portable::cos(th), r * portable::sin(th)};
}

inline Vec2 logarithmic(float time, float keisu, float sisu, float angleKeisu) {
    const float r = keisu * portable::exp(sisu * time) * kDegToRad;
    const float th = time * angleKeisu;
    return {r * portable::cos(th), r * portable::sin(th)};
}

// The logarithmic spiral's parameter: out for 15 seconds and back for 15, again and again.
inline float logarithmicSweep(float realTime) { return pingPong(realTime, 15); }

}  // namespace cf::curve
