/*
 * Computes where interface rectangles lie and how the canvas maps to pixels. Rectangles are
 * resolved from the canvas down in reference units with y up; the scaler then converts to pixels
 * with y down, and back for pointer input.
 */
#include "platform/ui/ui_layout.h"

#include <algorithm>

#include "platform/ui/ui.h"

namespace cf {

// Across a parent 720 wide, both anchors at 0.5 with sizeDelta 200, pivot 0.5 and anchoredPosition
// 10 give x from 270 to 470. Anchors 0 and 1 with sizeDelta -40 stretch instead, from 20 to 700.
UiRect resolveRect(const UiRect& parent, const RectTransform& rt) {
    Vec2 lo = parent.min + rt.anchorMin * parent.size;
    Vec2 hi = parent.min + rt.anchorMax * parent.size;
    Vec2 size = (hi - lo) + rt.sizeDelta;
    Vec2 pivotAt = lo + (hi - lo) * rt.pivot + rt.anchoredPosition;
    return {pivotAt - size * rt.pivot, size};
}

UiRect rectOf(const GameObject& object, Vec2 referenceResolution) {
    // The canvas (or the topmost object) is the whole reference; rectangles apply below it. Up
    // the parents by recursion, which needs no list of them.
    const GameObject* parent = object.parent();
    const Canvas* canvas = object.getComponent<Canvas>();
    // The nearest canvas ends the climb, and its own resolution overrides the argument.
    if (canvas || !parent) {
        return {{0, 0}, canvas ? canvas->referenceResolution : referenceResolution};
    }
    UiRect r = rectOf(*parent, referenceResolution);
    return object.transform.hasRect ? resolveRect(r, object.transform.rect) : r;
}

CanvasScaler CanvasScaler::fit(Vec2 reference, PixelRect output) {
    CanvasScaler s;
    s.reference = reference;
    s.output = output;
    // The smaller ratio keeps both sides inside; the other axis gets equal margins.
    s.scale = std::min(output.w / reference.x, output.h / reference.y);
    s.offset = {output.x + (output.w - reference.x * s.scale) / 2,
                output.y + (output.h - reference.y * s.scale) / 2};
    return s;
}

Vec2 CanvasScaler::toPixels(Vec2 ref) const {
    return {offset.x + ref.x * scale, offset.y + (reference.y - ref.y) * scale};
}

// Exact inverse of toPixels for points; scale must not be 0.
Vec2 CanvasScaler::fromPixels(Vec2 px) const {
    return {(px.x - offset.x) / scale, reference.y - (px.y - offset.y) / scale};
}

void CanvasScaler::toPixels(const UiRect& r, float& x, float& y, float& w, float& h) const {
    Vec2 topLeft = toPixels({r.min.x, r.min.y + r.size.y});
    x = topLeft.x;
    y = topLeft.y;
    w = r.size.x * scale;
    h = r.size.y * scale;
}

}  // namespace cf
