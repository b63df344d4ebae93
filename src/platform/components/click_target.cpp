/*
 * Tests whether a world point lies in a rectangle that follows the object's position and scale,
 * and runs the bindings on a press.
 */
#include "platform/components/click_target.h"

#include <cmath>

#include "platform/core/type_registry.h"

namespace cf {

void ClickTarget::declare(Declare<ClickTarget>& d) {
    d.field("size", &ClickTarget::size)
        .field("offset", &ClickTarget::offset)
        .field("interactable", &ClickTarget::interactable)
        .field("onClick", &ClickTarget::onClick)
        .method("press", &ClickTarget::press);
}

void ClickTarget::validate(Validator& v) const {
    if (!(size.x > 0 && size.y > 0)) v.error("size", "both sides must be above 0");
}

bool ClickTarget::contains(Vec3 world) const {
    Vec3 s = transform().lossyScale();
    Vec3 c = transform().position();
    // The offset keeps the scale's sign, so a mirrored object mirrors its area, while the half
    // size stays positive: size 2 at scale -3 reaches 3 units each way, edges included.
    return std::abs(world.x - c.x - offset.x * s.x) <= size.x * std::abs(s.x) / 2 &&
           std::abs(world.y - c.y - offset.y * s.y) <= size.y * std::abs(s.y) / 2;
}

void ClickTarget::press() {
    if (!interactable || !isActiveAndEnabled()) return;
    for (const Binding& b : onClick) b.invoke();
}

}  // namespace cf
