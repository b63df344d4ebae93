#pragma once
// Axis-parallel ellipses, their normals and the swing of the swirled rings. Pure functions
// shared by the behaviours and the tests.

#include <cmath>

#include "patterns/curve_helpers.h"
#include "platform/base/math.h"
#include "platform/base/portable_math.h"

namespace cf::curve {

// The point at parameter `nDeg` (degrees, never wrapped) about the centre.
inline Vec2 ellipse(float nDeg, float xKeisu, float yKeisu) {
    return {portable::cos(nDeg * kDegToRad) * xKeisu, portable::sin(nDeg * kDegToRad) * yKeisu};
}

// The turn along the normal line through `p` of the ellipse about the origin whose semi-axes
// are 2 : 1: the arctangent of 4 p.y / p.x, so inwards on the right half and outwards on the
// left. On the origin itself there is no normal; the bullet then heads left, as atan2(0, 0)
// does elsewhere, rather than taking a turn that is not a number.
inline float normalTurn(const Vec3& p) {
    if (p.x == 0 && p.y == 0) return 90;
    return portable::atan2(p.y * 4 / p.x, 1.0f) * kRadToDeg + 90;
}

// The swirl of ring t: −67 to 61 and back in steps of 16, a full swing every 16 rings.
inline float ringSwirl(int t) { return pingPong(static_cast<float>(t), 8) * 16 - 67; }

}  // namespace cf::curve
