#include "platform/base/math.h"

#include <cmath>

#include "platform/base/portable_math.h"

namespace cf {

namespace {
float wrap360(float degrees) {
    float a = std::fmod(degrees, 360.0f);
    if (a < 0) a += 360.0f;
    if (a >= 360.0f) a = 0.0f;  // fmod of a value just below 0 can round up to 360
    return a;
}
}  // namespace

Quat quatFromZ(float degrees) {
    float half = degrees * kDegToRad * 0.5f;
    return Quat(portable::cos(half), 0.0f, 0.0f, portable::sin(half));  // glm order: w, x, y, z
}

Quat quatFromEuler(const Vec3& degrees) {
    auto axis = [](float deg, const Vec3& a) {
        float half = deg * kDegToRad * 0.5f;
        return Quat(portable::cos(half), a * portable::sin(half));
    };
    return axis(degrees.y, {0, 1, 0}) * axis(degrees.x, {1, 0, 0}) * axis(degrees.z, {0, 0, 1});
}

float eulerZ(const Quat& q) { return eulerAngles(q).z; }

Vec3 eulerAngles(const Quat& q) {
    // Decomposition for the z-x-y order above. For rotations about z alone this is exactly
    // 2·atan2(z, w), which keeps the common 2D case free of extra rounding.
    if (q.x == 0.0f && q.y == 0.0f) {
        return {0.0f, 0.0f, wrap360(2.0f * portable::atan2(q.z, q.w) * kRadToDeg)};
    }
    float sinX = 2.0f * (q.w * q.x - q.y * q.z);
    sinX = std::fmax(-1.0f, std::fmin(1.0f, sinX));
    float x = portable::asin(sinX);
    float y =
        portable::atan2(2.0f * (q.w * q.y + q.x * q.z), 1.0f - 2.0f * (q.x * q.x + q.y * q.y));
    float z =
        portable::atan2(2.0f * (q.w * q.z + q.x * q.y), 1.0f - 2.0f * (q.x * q.x + q.z * q.z));
    return {wrap360(x * kRadToDeg), wrap360(y * kRadToDeg), wrap360(z * kRadToDeg)};
}

}  // namespace cf
