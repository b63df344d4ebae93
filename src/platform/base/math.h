#pragma once
// Vector types and the angle conventions of the play field: degrees, counter-clockwise positive,
// about the screen's normal (z).

#include <cmath>
#include <cstdint>

#define GLM_FORCE_XYZW_ONLY
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace cf {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    bool operator==(const Color&) const = default;
};

inline constexpr float kDegToRad = 0.017453292f;
inline constexpr float kRadToDeg = 57.29578f;

// std::round (halves away from zero) without the library call it is at the baseline x86-64
// instruction set, which has no rounding instruction: drawing rounds every sprite's corner.
inline float roundHalfAway(float v) {
    if (!(std::abs(v) < 8388608.0f)) return v;  // 2^23 and beyond are whole already (or NaN)
    float r = static_cast<float>(static_cast<int32_t>(v));  // towards zero, exactly
    if (std::abs(v - r) >= 0.5f) r += std::copysign(1.0f, v);
    return std::copysign(r, v);  // -0.3 gives -0, as std::round does
}

// A rotation about z by the given degrees.
Quat quatFromZ(float degrees);
// Euler angles applied z, then x, then y (the order scene files use for [x, y, z]).
Quat quatFromEuler(const Vec3& degrees);
// The angle about z, read in [0, 360).
float eulerZ(const Quat& q);
// Euler angles, each in [0, 360).
Vec3 eulerAngles(const Quat& q);

}  // namespace cf
