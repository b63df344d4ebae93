#pragma once
// The orthographic camera: `orthographicSize` world units from the centre to the top edge,
// looking down −z from its position, with the window's aspect.

#include <array>

#include "platform/core/behaviour.h"
#include "platform/core/fields.h"

namespace cf {

template <class T>
class Declare;

class Camera : public Behaviour {
public:
    float orthographicSize = 5;
    Color backgroundColor{0.02f, 0.03f, 0.09f, 1};
    // Part of the screen the camera draws into: x, y (bottom-left), width, height, as fractions.
    std::array<float, 4> viewportRect{0, 0, 1, 1};
    int depth = 0;  // cameras draw in increasing depth
    // Added to the camera's position when drawing only (a screen shake): the conversions below
    // ignore it, so the pointer and what it moves never shake with the picture.
    Vec2 drawOffset{0, 0};

    static void declare(Declare<Camera>& d);
    void validate(Validator& v) const;

    // The camera of the object tagged "MainCamera", or null.
    static Camera* main();

    float aspect() const;
    float halfWidth() const { return orthographicSize * aspect(); }
    // Screen pixels (origin bottom-left), viewport (0..1 across the view) and world units.
    Vec3 screenToWorldPoint(const Vec3& screen) const;
    Vec3 worldToScreenPoint(const Vec3& world) const;
    Vec3 worldToViewportPoint(const Vec3& world) const;
    Vec3 viewportToWorldPoint(const Vec3& viewport) const;
    Vec3 screenToViewportPoint(const Vec3& screen) const;
    Vec3 viewportToScreenPoint(const Vec3& viewport) const;
};

}  // namespace cf
