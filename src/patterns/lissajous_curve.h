#pragma once
// The Lissajous figure as a pure function of time, and the turrets' ring spacing.

#include <cmath>

#include "platform/base/math.h"
#include "platform/base/portable_math.h"

namespace cf::curve {

// The emitter's place at time t: a sine along x and a cosine along y, so at t = 0 it stands at
// (0, size.y). The arguments are radians.
inline Vec3 lissajous(float t, float timeKeisu, const Vec2& angleKeisu, const Vec2& sizeKeisu) {
    return {sizeKeisu.x * portable::sin(t * timeKeisu * angleKeisu.x),
            sizeKeisu.y * portable::cos(t * timeKeisu * angleKeisu.y), 0};
}

// The spacing of a ring of `wayNumber` bullets in whole degrees (integer division).
inline int ringSpacing(int wayNumber) { return wayNumber > 0 ? 360 / wayNumber : 0; }

}  // namespace cf::curve
