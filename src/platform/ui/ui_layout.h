#pragma once
// Rectangles of interface elements. Everything here is in canvas reference units (the root canvas
// is 720 × 1280) with the origin at the bottom left, like the rest of the engine.

#include "platform/base/math.h"
#include "platform/core/object.h"
#include "platform/base/screen_layout.h"

namespace cf {

struct UiRect {
    Vec2 min{0, 0};
    Vec2 size{0, 0};
    Vec2 max() const { return min + size; }
    bool contains(Vec2 p) const {
        return p.x >= min.x && p.y >= min.y && p.x <= min.x + size.x && p.y <= min.y + size.y;
    }
    bool operator==(const UiRect&) const = default;
};

// The child's rectangle inside its parent's: anchors pick points of the parent, sizeDelta adds to
// the span between them, anchoredPosition moves the pivot away from the anchors' pivot point.
UiRect resolveRect(const UiRect& parent, const RectTransform& rt);

// The rectangle of an object under a canvas: parents' rectangles applied from the canvas down; an
// object without a rectangle takes its parent's. The canvas object itself is the whole reference.
UiRect rectOf(const GameObject& object, Vec2 referenceResolution = {720, 1280});

// How a canvas of a reference resolution lands on an output of pixels: uniform scale so the whole
// reference fits, centred.
struct CanvasScaler {
    Vec2 reference{720, 1280};
    PixelRect output;  // pixels, top-left origin
    float scale = 1;   // output pixels per reference unit
    Vec2 offset{0, 0};

    static CanvasScaler fit(Vec2 reference, PixelRect output);
    // Reference units (bottom-left origin) to output pixels (top-left origin), and back.
    Vec2 toPixels(Vec2 ref) const;
    Vec2 fromPixels(Vec2 px) const;
    // A rectangle in output pixels (x, y of its top-left corner).
    void toPixels(const UiRect& r, float& x, float& y, float& w, float& h) const;
};

}  // namespace cf
