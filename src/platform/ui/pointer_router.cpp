/*
 * Turns pointer states into presses, input focus and slider drags. When the pointer goes down,
 * poll hit-tests the point and remembers the element; on release it presses that element only if
 * the tracker reports a tap and a second hit test finds the same one. A hit test walks the
 * canvases in drawing order, keeps the last match, and falls back to click targets in the world.
 * pollControls hands on the wentDown_ that poll stored, so poll has to run first in a frame.
 */
#include "platform/ui/pointer_router.h"

#include <algorithm>

#include "platform/core/camera.h"
#include "platform/components/click_target.h"
#include "platform/core/engine.h"
#include "platform/ui/input_field.h"
#include "platform/ui/slider.h"
#include "platform/ui/ui.h"

namespace cf {

namespace {
const Behaviour* g_pressed = nullptr;

// A parent is visited before its children, so a child counts as drawn above it. An inactive object
// leaves out its whole subtree.
void walk(GameObject& o, Vec2 reference, const std::function<void(GameObject&, Vec2)>& fn) {
    if (!o.activeInHierarchy()) return;
    fn(o, reference);
    for (GameObject* c : o.children()) walk(*c, reference, fn);
}
}  // namespace

void forEachUiObject(Engine& engine, const std::function<void(GameObject&, Vec2)>& fn,
                     std::vector<Canvas*>* scratch) {
    std::vector<Canvas*> own;
    std::vector<Canvas*>& canvases = scratch ? *scratch : own;
    canvases.clear();
    engine.forEach<Canvas>([&](Canvas& c) {
        if (!c.isActiveAndEnabled()) return;
        // A canvas nested in another is drawn with its parent's tree.
        for (GameObject* p = c.gameObject().parent(); p; p = p->parent()) {
            if (p->getComponent<Canvas>()) return;
        }
        // By sortingOrder, equal orders as found (an insertion: a stable sort would allocate).
        auto at =
            std::upper_bound(canvases.begin(), canvases.end(), c.sortingOrder,
                             [](int order, const Canvas* b) { return order < b->sortingOrder; });
        // With orders 0 and 5 in the list, another 0 goes in at index 1, behind its equal.
        canvases.insert(at, &c);
    });
    // Objects under a nested canvas get the outermost canvas's reference too.
    for (Canvas* c : canvases) walk(c->gameObject(), c->referenceResolution, fn);
}

Vec2 screenToCanvas(Vec2 screen, Vec2 screenSize, Vec2 canvasReference) {
    CanvasScaler s = CanvasScaler::fit(
        canvasReference, {0, 0, static_cast<int>(screenSize.x), static_cast<int>(screenSize.y)});
    // Flips y, which counts up from the bottom in screen points: on a screen 1280 high, 100
    // becomes 1180.
    return s.fromPixels({screen.x, screenSize.y - screen.y});
}

PointerRouter::PointerRouter(Engine& engine, std::unique_ptr<InputSource> inner, float threshold)
    : engine_(engine), inner_(std::move(inner)), tracker_(threshold) {}

const Behaviour* PointerRouter::pressedElement() { return g_pressed; }

namespace {
bool within(const GameObject& o, const GameObject* root) {
    for (const GameObject* p = &o; p; p = p->parent()) {
        if (p == root) return true;
    }
    return false;
}
}  // namespace

Behaviour* PointerRouter::hit(Vec2 screen) const {
    Behaviour* top = nullptr;
    Vec2 screenSize = engine_.screenSize();
    // Under a cover nothing beneath it can be reached.
    const GameObject* cover = engine_.cover();
    forEachUiObject(engine_, [&](GameObject& o, Vec2 reference) {
        if (cover && !within(o, cover)) return;
        Behaviour* element = nullptr;
        // If an object has several of these, the last check wins: slider over input field over
        // button. A disabled element, or a slider that is not interactable, lets the press through
        // to what is drawn beneath it.
        if (auto* b = o.getComponent<Button>(); b && b->isActiveAndEnabled()) element = b;
        if (auto* f = o.getComponent<InputField>(); f && f->isActiveAndEnabled()) element = f;
        if (auto* s = o.getComponent<Slider>(); s && s->isActiveAndEnabled() && s->interactable) {
            element = s;
        }
        if (!element) return;
        if (rectOf(o, reference).contains(screenToCanvas(screen, screenSize, reference))) {
            top = element;  // later in drawing order is on top
        }
    });
    // With a cover up this returns even when nothing was hit, so a press beside its elements does
    // not reach a world target.
    if (top || cover) return top;
    Camera* camera = Camera::main();
    if (!camera) return nullptr;
    Vec3 world = camera->screenToWorldPoint({screen.x, screen.y, 0});
    engine_.forEach<ClickTarget>([&](ClickTarget& t) {
        if (t.isActiveAndEnabled() && t.contains(world)) top = &t;
    });
    return top;
}

float PointerRouter::sliderShare(const Slider& slider, Vec2 screen) const {
    Vec2 reference{720, 1280};
    // The loop goes on past the first canvas, so the outermost one's reference wins, the same one
    // that hit works with.
    for (const GameObject* p = &slider.gameObject(); p; p = p->parent()) {
        if (const Canvas* c = p->getComponent<Canvas>()) reference = c->referenceResolution;
    }
    const UiRect r = rectOf(slider.gameObject(), reference);
    const Vec2 at = screenToCanvas(screen, engine_.screenSize(), reference);
    // Not limited to 0..1, as the finger may leave the slider; dragTo clamps it. With the left
    // edge at 100 and a width of 400, x = 300 gives 0.5.
    return r.size.x > 0 ? (at.x - r.min.x) / r.size.x : 0;
}

ControlState PointerRouter::pollControls(uint64_t frame) {
    ControlState c = inner_ ? inner_->pollControls(frame) : ControlState{};
    focus_.step(c, wentDown_);
    return c;
}

PointerState PointerRouter::poll(uint64_t frame, const PointerState& previous) {
    PointerState s = inner_ ? inner_->poll(frame, previous) : previous;
    // With no source the previous state carries over, and its press and release must not be
    // delivered a second time.
    if (!inner_) s.wentDown = s.released = false;
    wentDown_ = s.wentDown;
    if (s.wentDown) {
        tracker_.down(s.position);
        Behaviour* under = hit(s.position);
        candidate_ = under;
        // A press on the field being edited leaves the edit open; one anywhere else, empty space
        // included, ends it.
        if (InputField* f = InputField::focused(); f && f != candidate_) f->endEdit();
        if (auto* slider = dynamic_cast<Slider*>(under)) slider->beginDrag();
    }
    // A slider follows the finger from the press on, wherever it goes, until it is lifted.
    if (Slider* slider = Slider::dragged(); slider && (s.held || s.released)) {
        // Runs before endDrag, so the position at release still counts.
        slider->dragTo(sliderShare(*slider, s.position));
        if (s.released) Slider::endDrag();
    }
    if (s.held || s.released) tracker_.move(s.position);
    if (s.released) {
        bool tap = tracker_.up(s.position);
        // Pressed only if the tap ends on the element it began on (re-found, so it is alive).
        Behaviour* under = tap && candidate_ ? hit(s.position) : nullptr;
        bool same = under && under == candidate_;
        // Both are cleared before the element's own code runs, so pressedElement() is already null
        // inside press().
        candidate_ = nullptr;
        g_pressed = nullptr;
        if (same) {
            // A slider matches none of these cases: the drag above has already set its value.
            if (auto* b = dynamic_cast<Button*>(under)) b->press();
            else if (auto* f = dynamic_cast<InputField*>(under)) f->focus();
            else if (auto* t = dynamic_cast<ClickTarget*>(under)) t->press();
        }
    }
    // A dragged slider stays pressed: the touch is its own, not the scene's.
    const bool pressing = s.held && (!tracker_.dragging() || Slider::dragged());
    g_pressed = pressing ? candidate_ : nullptr;
    return s;
}

}  // namespace cf
