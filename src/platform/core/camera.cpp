/*
 * Converts points between screen pixels, viewport fractions and world units for an orthographic
 * camera, with the viewport as the middle step: the screen-to-world conversions just chain the two
 * halves. The transform's rotation plays no part, only its position.
 */
#include "platform/core/camera.h"

#include "platform/core/engine.h"

namespace cf {

void Camera::declare(Declare<Camera>& d) {
    d.field("orthographicSize", &Camera::orthographicSize, tuning::kLength)
        .field("backgroundColor", &Camera::backgroundColor)
        .field("viewportRect", &Camera::viewportRect)
        .field("depth", &Camera::depth, tuning::kDrawOrder);
}

void Camera::validate(Validator& v) const {
    // Written as a negated comparison so that NaN is rejected too; the conversions divide by this
    // size.
    if (!(orthographicSize > 0)) v.error("orthographicSize", "must be above 0");
    if (!(viewportRect[2] > 0 && viewportRect[3] > 0)) {
        v.error("viewportRect", "width and height must be above 0");
    }
}

Camera* Camera::main() {
    GameObject* o = Engine::current().findWithTag("MainCamera");
    // Null both when no object has the tag and when the tagged one has no Camera.
    return o ? o->getComponent<Camera>() : nullptr;
}

float Camera::aspect() const {
    Vec2 s = engine().screenSize();
    float w = s.x * viewportRect[2], h = s.y * viewportRect[3];
    // A view without height counts as square, which avoids dividing by zero.
    return h > 0 ? w / h : 1.0f;
}

Vec3 Camera::viewportToWorldPoint(const Vec3& viewport) const {
    // Fractions become offsets from the centre: with a half-width of 10, x = 0.75 gives (1.5 - 1)
    // * 10, 5 units to the right.
    Vec3 c = transform().position();
    return {c.x + (viewport.x * 2 - 1) * halfWidth(), c.y + (viewport.y * 2 - 1) * orthographicSize,
            c.z + viewport.z};
}

Vec3 Camera::worldToViewportPoint(const Vec3& world) const {
    Vec3 c = transform().position();
    return {(world.x - c.x) / (2 * halfWidth()) + 0.5f,
            (world.y - c.y) / (2 * orthographicSize) + 0.5f, world.z - c.z};
}

Vec3 Camera::screenToViewportPoint(const Vec3& screen) const {
    Vec2 s = engine().screenSize();
    return {(screen.x / s.x - viewportRect[0]) / viewportRect[2],
            (screen.y / s.y - viewportRect[1]) / viewportRect[3], screen.z};
}

Vec3 Camera::viewportToScreenPoint(const Vec3& viewport) const {
    Vec2 s = engine().screenSize();
    return {(viewportRect[0] + viewport.x * viewportRect[2]) * s.x,
            (viewportRect[1] + viewport.y * viewportRect[3]) * s.y, viewport.z};
}

Vec3 Camera::screenToWorldPoint(const Vec3& screen) const {
    return viewportToWorldPoint(screenToViewportPoint(screen));
}

Vec3 Camera::worldToScreenPoint(const Vec3& world) const {
    return viewportToScreenPoint(worldToViewportPoint(world));
}

}  // namespace cf
