/*
 * Fits the reference picture into a window, converts points between the two spaces, and sorts
 * presses into taps and drags. Both conversions work from the viewport that fit computes and flip
 * y.
 */
#include "platform/base/screen_layout.h"

#include <algorithm>
#include <cmath>

namespace cf {

Letterbox Letterbox::fit(int drawableW, int drawableH, Vec2 reference) {
    Letterbox l;
    l.reference = reference;
    if (drawableW <= 0 || drawableH <= 0) {
        l.viewport = {0, 0, static_cast<int>(reference.x), static_cast<int>(reference.y)};
        return l;
    }
    // The tighter side decides: 1000 × 888 gives min(2, 1) = 1, so the picture is 500 × 888 at x =
    // 250.
    l.scale = std::min(drawableW / reference.x, drawableH / reference.y);
    // The picture's size is rounded once and the bars take what is left, so a window of exactly
    // the reference size has no bars and no rounding.
    int w = std::clamp(static_cast<int>(std::lround(reference.x * l.scale)), 1, drawableW);
    int h = std::clamp(static_cast<int>(std::lround(reference.y * l.scale)), 1, drawableH);
    l.viewport = {(drawableW - w) / 2, (drawableH - h) / 2, w, h};
    return l;
}

Vec2 Letterbox::toReference(Vec2 drawable) const {
    // Taken from the rounded viewport rather than scale, so the picture's edges map exactly to 0
    // and the reference size.
    float sx = viewport.w / reference.x;
    float sy = viewport.h / reference.y;
    return {(drawable.x - viewport.x) / sx, reference.y - (drawable.y - viewport.y) / sy};
}

Vec2 Letterbox::toDrawable(Vec2 p) const {
    float sx = viewport.w / reference.x;
    float sy = viewport.h / reference.y;
    return {viewport.x + p.x * sx, viewport.y + (reference.y - p.y) * sy};
}

void TapTracker::down(Vec2 at) {
    downAt_ = at;
    pressed_ = true;
    dragging_ = false;
}

void TapTracker::move(Vec2 to) {
    if (pressed_ && !dragging_) {
        Vec2 d = to - downAt_;
        if (d.x * d.x + d.y * d.y > threshold_ * threshold_) dragging_ = true;
    }
}

bool TapTracker::up(Vec2 at) {
    // The release point counts as movement too, in case no move was reported before it.
    move(at);
    bool tap = pressed_ && !dragging_;
    pressed_ = false;
    dragging_ = false;
    return tap;
}

}  // namespace cf
