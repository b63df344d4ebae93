#pragma once
// A world sprite's heading: the angle of its rotation about the screen's normal, and which frame
// of a pre-rotated picture shows it. Finding the frame needs no exact angle except near the
// middle between two frames, so most sprites are served by a cheap arctangent.

#include <cmath>

#include "platform/base/math.h"

namespace cf {

// The two sides of the heading's angle: atan2(y, x) is the angle, without the cost of full Euler
// angles (a play-field rotation is about z only).
struct HeadingSides {
    float y, x;
};

inline HeadingSides headingSides(const Quat& q) {
    return {2 * (q.w * q.z + q.x * q.y), 1 - 2 * (q.y * q.y + q.z * q.z)};
}

// The heading in degrees, counter-clockwise, in [-180, 180].
inline float headingDegrees(const Quat& q) {
    const HeadingSides s = headingSides(q);
    return std::atan2(s.y, s.x) * kRadToDeg;
}

namespace heading_detail {

// atan(a) for a in [0, 1] within 1e-5 radians (Abramowitz and Stegun 4.4.49).
inline double atanUnit(double a) {
    const double r = a * a;
    return a * (0.9998660 + r * (-0.3302995 + r * (0.1801410 + r * (-0.0851330 + r * 0.0208351))));
}

}  // namespace heading_detail

// Which of `frames` pre-rotated frames shows the heading of q: the same answer as
// Atlas::rotated(first, headingDegrees(q)) - first, for any q. The cheap angle is trusted only
// when it is clearly away from the middle between two frames; otherwise the exact one is used.
inline int headingFrame(const Quat& q, int frames) {
    const HeadingSides s = headingSides(q);
    const double ax = std::abs(s.x), ay = std::abs(s.y);
    double steps = 0;
    bool sure = false;
    if (std::isfinite(ax) && std::isfinite(ay) && (ax > 0 || ay > 0)) {
        const double big = std::max(ax, ay);
        constexpr double kPi = 3.14159265358979323846;
        double angle = heading_detail::atanUnit(std::min(ax, ay) / big);
        if (ay > ax) angle = kPi / 2 - angle;
        if (s.x < 0) angle = kPi - angle;
        if (s.y < 0) angle = -angle;
        const double at = angle * static_cast<double>(kRadToDeg) * frames / 360.0;
        // 0.01 degrees, far beyond the error of the cheap angle (6e-4 degrees) and of atan2f.
        const double margin = 0.01 * frames / 360.0;
        const double nearest = std::round(at);
        sure = std::abs(at - nearest) < 0.5 - margin;
        steps = nearest;
    }
    if (!sure) {
        steps = std::round(static_cast<double>(headingDegrees(q)) * frames / 360.0);
        if (!std::isfinite(steps)) return 0;
    }
    long long k = static_cast<long long>(std::fmod(steps, frames));
    if (k < 0) k += frames;
    return static_cast<int>(k);
}

}  // namespace cf
