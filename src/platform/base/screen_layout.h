#pragma once
// Where the 9:16 picture sits in a window of any size, and how pointer positions map back to the
// 500 × 888 reference screen that the engine works in (origin bottom-left).

#include "platform/base/math.h"

namespace cf {

struct PixelRect {
    int x = 0, y = 0, w = 0, h = 0;  // top-left origin, as SDL has it
    bool operator==(const PixelRect&) const = default;
};

struct Letterbox {
    Vec2 reference{500, 888};
    PixelRect viewport;  // the picture inside the window's drawable pixels
    float scale = 1;     // drawable pixels per reference pixel

    // Fits the reference picture into a drawable of w × h pixels, centred, bars on two sides.
    static Letterbox fit(int drawableW, int drawableH, Vec2 reference = {500, 888});

    // A point in drawable pixels (top-left origin) to reference pixels (bottom-left origin).
    // Points in the bars map outside 0..reference.
    Vec2 toReference(Vec2 drawable) const;
    Vec2 toDrawable(Vec2 referencePoint) const;
};

// Tells taps from drags: a press that moves further than the threshold (reference pixels) from
// where it went down is a drag for the rest of that press.
class TapTracker {
public:
    static constexpr float kDefaultThreshold = 8;
    explicit TapTracker(float threshold = kDefaultThreshold) : threshold_(threshold) {}

    void down(Vec2 at);
    void move(Vec2 to);
    // True when the press that ends here was a tap.
    bool up(Vec2 at);
    bool pressed() const { return pressed_; }
    bool dragging() const { return dragging_; }
    Vec2 downAt() const { return downAt_; }

private:
    float threshold_;
    Vec2 downAt_{0, 0};
    bool pressed_ = false;
    bool dragging_ = false;
};

}  // namespace cf
