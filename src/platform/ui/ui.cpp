/*
 * Loads, saves and checks the settings of the canvas elements and carries out a button press. Text
 * alignment is stored as a name, translated both ways through one table, while the declare
 * functions tie field names to members. Button's interactable flag governs both whether press does
 * anything and which colour tint returns.
 */
#include "platform/ui/ui.h"

#include <array>

#include "platform/core/type_registry.h"

namespace cf {

namespace {
// Indexed by the number of a TextAlign, so the order must match the enumerators: entry 4,
// "middleCenter", is TextAlign::MiddleCenter.
constexpr std::array<const char*, 9> kAlignNames = {"upperLeft",  "upperCenter",  "upperRight",
                                                    "middleLeft", "middleCenter", "middleRight",
                                                    "lowerLeft",  "lowerCenter",  "lowerRight"};
}

void FieldTraits<TextAlign>::load(const Json& j, TextAlign& v, LoadContext&) {
    if (j.is_string()) {
        for (size_t i = 0; i < kAlignNames.size(); ++i) {
            if (j.get<std::string>() == kAlignNames[i]) {
                v = static_cast<TextAlign>(i);
                return;
            }
        }
    }
    // Reached for a value that is no string as well as for an unknown name. Matching is exact, so
    // "UpperLeft" ends here too, and v keeps its old value.
    throw FieldError(
        "expected one of upperLeft, upperCenter, upperRight, middleLeft, middleCenter, "
        "middleRight, lowerLeft, lowerCenter, lowerRight");
}

Json FieldTraits<TextAlign>::save(const TextAlign& v) {
    // Needs v to be one of the nine enumerators, since its number indexes the table directly.
    return kAlignNames[static_cast<size_t>(v)];
}

void Canvas::declare(Declare<Canvas>& d) {
    d.field("referenceResolution", &Canvas::referenceResolution)
        .field("sortingOrder", &Canvas::sortingOrder, tuning::kDrawOrder);
}

void Canvas::validate(Validator& v) const {
    // Written as a negation so that a NaN side is reported too.
    if (!(referenceResolution.x > 0 && referenceResolution.y > 0)) {
        v.error("referenceResolution", "both sides must be above 0");
    }
}

void Image::declare(Declare<Image>& d) {
    d.field("sprite", &Image::sprite).field("color", &Image::color);
}

void Text::declare(Declare<Text>& d) {
    d.field("text", &Text::text)
        .field("fontSize", &Text::fontSize, tuning::kFontPixels)
        .field("color", &Text::color)
        .field("alignment", &Text::alignment)
        .field("wrap", &Text::wrap);
}

void Button::declare(Declare<Button>& d) {
    d.field("interactable", &Button::interactable)
        .field("onClick", &Button::onClick)
        .field("pressedColor", &Button::pressedColor)
        .field("disabledColor", &Button::disabledColor)
        .method("press", &Button::press);
}

Color Button::tint(bool pressedNow) const {
    // Tested first, so a disabled button looks disabled even while held down.
    if (!interactable) return disabledColor;
    if (pressedNow) return pressedColor;
    return {1, 1, 1, 1};
}

void Button::press() {
    // The test sits here rather than with the tap, so it holds for every caller of press. The
    // bindings then run in their stored order.
    if (!interactable || !isActiveAndEnabled()) return;
    for (const Binding& b : onClick) b.invoke();
}

}  // namespace cf
