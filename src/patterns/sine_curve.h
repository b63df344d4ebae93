#pragma once
// The sines of the sine patterns, as pure functions shared by the behaviours and the tests.

#include <cmath>

#include "patterns/curve_helpers.h"
#include "platform/base/math.h"
#include "platform/base/portable_math.h"

namespace cf::curve {

// The swing of the emitter along the top line: one period every 3.6 units of `n`.
inline float sineSwing(float n) { return portable::sin(n * kDegToRad * 100); }

// A breathing amplitude: a triangle wave of height `peak` over a period of 2 · peak, 0 at
// nn = 0 and peak at nn = peak.
inline float breath(float peak, float nn) { return pingPong(nn, peak); }

// A sine fixed in the world: the offset across a line at coordinate `along` on it, with
// `degPerUnit` degrees of phase per world unit.
inline float sineOffset(float along, float degPerUnit, float amplitude) {
    return portable::sin(degPerUnit * (along * kDegToRad)) * amplitude;
}

}  // namespace cf::curve
