/*
 * Keeps a slider's value in range and shows it through the anchors of its fill and handle. dragTo
 * turns the finger's share into a value for setValue, which clamps it, shows it and then reports a
 * change. One static pointer holds the dragged slider, so there is at most one at a time.
 */
#include "platform/ui/slider.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "platform/core/refs.h"
#include "platform/core/type_registry.h"

namespace cf {

void Slider::declare(Declare<Slider>& d) {
    // A slider 500 pixels wide has no more steps worth a choice
    d.field("minValue", &Slider::minValue, {-1000, 1000})
        .field("maxValue", &Slider::maxValue, {-1000, 1000})
        .field("value", &Slider::value, {-1000, 1000})
        .field("interactable", &Slider::interactable)
        .field("fill", &Slider::fill)
        .field("handle", &Slider::handle)
        .field("onValueChanged", &Slider::onValueChanged);
}

void Slider::validate(Validator& v) const {
    if (maxValue <= minValue) v.error("maxValue", "must be above minValue");
    if (value < minValue || value > maxValue) {
        v.error("value", "must lie from minValue to maxValue");
    }
}

void Slider::start() { show(); }

void Slider::onDisable() {
    // Otherwise a slider disabled in mid-drag would go on following the finger.
    if (s_dragged == this) s_dragged = nullptr;
}

Slider* Slider::dragged() { return s_dragged; }

void Slider::setValue(int v, bool notify) {
    // std::clamp needs its bounds in order: a range from 10 to 5 gives 10.
    const int kept = std::clamp(v, minValue, std::max(minValue, maxValue));
    const bool changed = kept != value;
    value = kept;
    show();
    if (!notify || !changed) return;
    for (const Binding& b : onValueChanged)
        Binding::invoke(b.object, b.call, b.arg ? b.arg : std::optional<int>(value));
}

void Slider::dragTo(float share) {
    if (!interactable) return;
    const float s = std::clamp(share, 0.0f, 1.0f);
    // From 10 to 20, a share of 0.26 gives 10 + 3 = 13.
    setValue(minValue + static_cast<int>(std::lround(s * static_cast<float>(maxValue - minValue))),
             true);
}

void Slider::show() {
    // At least 1, so equal bounds do not divide by zero.
    const float span = static_cast<float>(std::max(1, maxValue - minValue));
    const float share = static_cast<float>(value - minValue) / span;
    if (fill) fill->transform.rect.anchorMax.x = share;
    if (handle) {
        handle->transform.rect.anchorMin.x = share;
        handle->transform.rect.anchorMax.x = share;
    }
}

}  // namespace cf
