#pragma once
// Delivers taps. It wraps the frame's pointer source (the window, a script) and, as soon as the
// frame's pointer is known and before any update, turns a press that ends where it began on an
// element (without moving more than the drag threshold) into that element's press: UI buttons and
// input fields first, topmost first, then click targets on world objects. A press on a slider
// drags it instead, tap or not. The keys' focus is moved and pressed here too.

#include <functional>
#include <memory>
#include <vector>

#include "platform/core/input.h"
#include "platform/base/screen_layout.h"
#include "platform/ui/key_focus.h"
#include "platform/ui/ui_layout.h"

namespace cf {

class Behaviour;
class Canvas;
class Engine;
class GameObject;
class Slider;

// Interface elements in drawing order: canvases by sortingOrder, then depth first. A caller that
// walks every frame lends a list of its own, so that the walk allocates nothing once it has grown.
void forEachUiObject(Engine& engine, const std::function<void(GameObject&, Vec2 reference)>& fn,
                     std::vector<Canvas*>* scratch = nullptr);

// A screen point (reference pixels, bottom-left origin) in a canvas's reference units.
Vec2 screenToCanvas(Vec2 screen, Vec2 screenSize, Vec2 canvasReference);

class PointerRouter final : public InputSource {
public:
    PointerRouter(Engine& engine, std::unique_ptr<InputSource> inner,
                  float threshold = TapTracker::kDefaultThreshold);
    PointerState poll(uint64_t frame, const PointerState& previous) override;
    std::optional<PauseReason> pollPause(uint64_t frame) override {
        return inner_ ? inner_->pollPause(frame) : std::nullopt;
    }
    // The keys move and press the focus here, before any update, as taps are delivered.
    ControlState pollControls(uint64_t frame) override;
    bool touchSupported() const override { return inner_ && inner_->touchSupported(); }

    // The element under a press that has not become a drag (for the pressed look). Compare
    // only: it may be gone.
    static const Behaviour* pressedElement();
    // What a tap at this screen point would press, or null.
    Behaviour* hit(Vec2 screen) const;

private:
    // Where a screen point falls across a slider: 0 at its left edge, 1 at its right.
    float sliderShare(const Slider& slider, Vec2 screen) const;

    Engine& engine_;
    std::unique_ptr<InputSource> inner_;
    TapTracker tracker_;
    const Behaviour* candidate_ = nullptr;
    KeyFocus focus_{engine_};
    bool wentDown_ = false;  // this frame's pointer
};

}  // namespace cf
