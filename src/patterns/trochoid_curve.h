#pragma once
// Trochoids: the path of a point at distance d from the centre of a circle of radius r rolling
// outside (n = +1, epitrochoid) or inside (n = −1, hypotrochoid) a fixed circle of radius R.
// Pure functions of the parameter angle, shared by the mover and the tests.

#include <cmath>

#include "platform/base/math.h"
#include "platform/base/portable_math.h"

namespace cf::curve {

struct TrochoidCoefficients {
    float fKeisu = 0;  // R + n·r
    float sKeisu = 0;  // (R + n·r) / r
};

// r must not be 0.
inline TrochoidCoefficients trochoidCoefficients(float teien, float douen, int n) {
    const float f = teien + douen * static_cast<float>(n);
    return {f, f / douen};
}

// The point at parameter angle `thDeg` (degrees, never wrapped), about the curve's centre. The
// sign n stands in the x term only: that is what turns −d sin into the hypotrochoid's + d cos.
inline Vec2 trochoid(float thDeg, const TrochoidCoefficients& c, float drawRadi, int n) {
    const float x = c.fKeisu * portable::cos(thDeg * kDegToRad) -
                    drawRadi * static_cast<float>(n) * portable::cos(kDegToRad * c.sKeisu * thDeg);
    const float y = c.fKeisu * portable::sin(thDeg * kDegToRad) -
                    drawRadi * portable::sin(kDegToRad * c.sKeisu * thDeg);
    return {x, y};
}

// The rolling circle's radius from the player's coefficients: A in steps of 0.1, B of 0.01, in
// floating point (A = 2, B = 5 give 0.95).
inline float rollingRadius(int a, int b) {
    return (static_cast<float>(a) / 10 + 0.7f) + static_cast<float>(b) / 100;
}

}  // namespace cf::curve
