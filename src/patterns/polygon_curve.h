#pragma once
// The figures of the polygon patterns as pure functions: the growing square's corners, the
// triangle lattice's rows and laser placements, and the circles' points.

#include <array>
#include <cmath>

#include "platform/base/math.h"
#include "platform/base/portable_math.h"

namespace cf::curve {

// The square of side 2 about the origin turned by `angleDeg`: corners 0 to 3, counter-clockwise
// from the lower right at angle 0, and corner 0 again as element 4.
inline std::array<Vec3, 5> squareCorners(float angleDeg) {
    std::array<Vec3, 5> c{};
    for (int k = 0; k < 4; ++k) {
        const float a = (angleDeg - 45 + 90.0f * static_cast<float>(k)) * kDegToRad;
        c[static_cast<size_t>(k)] = Vec3{portable::cos(a), portable::sin(a), 0} * 1.4142135f;
    }
    c[4] = c[0];
    return c;
}

// The heading of the bullets of side k: the side's outward normal.
inline float squareSideTurn(float angleDeg, int k) {
    return angleDeg + 90.0f * static_cast<float>(k) - 90;
}

// Point j of `shotNum` intervals along side k.
inline Vec3 squareSidePoint(const std::array<Vec3, 5>& corner, int k, int j, int shotNum) {
    const auto s = static_cast<size_t>(k);
    const float f = static_cast<float>(j) / static_cast<float>(shotNum);
    return corner[s] + f * (corner[s + 1] - corner[s]);
}

// The triangle lattice that fills a square of side `squareSize` with triangles of side
// `length`: rows while squareSize / length + 1 > i, bullets per row while squareSize / length > j,
// laser steps squareSize / length × √3 truncated.
struct Lattice {
    int rows = 0;
    int perRow = 0;
    int laserSteps = 0;
};

inline constexpr float kSqrt3 = 1.7320508f;

inline Lattice lattice(float squareSize, float length) {
    Lattice l;
    if (!(length > 0)) return l;
    const float across = squareSize / length;
    // The first whole i for which the loop's test fails.
    l.rows = static_cast<int>(std::ceil(across + 1));
    l.perRow = static_cast<int>(std::ceil(across));
    l.laserSteps = static_cast<int>(across * kSqrt3);
    return l;
}

// The first point of lattice row i from the top-left corner `origin`: shifted by a quarter of
// the side to alternate sides (`keisu` −1 right, +1 left) and i triangle heights down.
inline Vec3 latticeRowStart(const Vec3& origin, float length, int keisu, int i) {
    return origin - Vec3{length * static_cast<float>(keisu) * 0.25f,
                         length * kSqrt3 * static_cast<float>(i) * 0.5f, 0};
}

// The three lasers of sweep step i: on the left edge at row i's height (along the rows), and on
// the top edge moving left and moving right (along the two families of 60-degree lines).
inline std::array<Vec3, 3> latticeLasers(float squareSize, float length, int num, int i) {
    const float S = squareSize, L = length, fi = static_cast<float>(i);
    const int half = num / 2;
    return {Vec3{-S, S - L * kSqrt3 * fi, 0} / 2.0f,
            Vec3{L * 0.25f + (L * static_cast<float>(half + 1) - S * 0.5f - L * fi), S * 0.5f, 0},
            Vec3{L * 0.25f + (L * fi - S * 0.5f), S * 0.5f, 0}};
}

// Point n degrees round circle k of radius r about (0, 2).
inline Vec3 circlePoint(float radius, int n) {
    const float a = kDegToRad * static_cast<float>(n);
    return {radius * portable::cos(a), radius * portable::sin(a) + 2, 0};
}

}  // namespace cf::curve
