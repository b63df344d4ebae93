/*
 * Moves a single focus between buttons, input fields and click targets by steering or the focus
 * actions, and presses the focused element on Confirm. When a control asks for something, step()
 * has gather() rebuild the candidates from what is enabled at that moment, then looks the old
 * focus up among them before using it. Centres are kept in screen coordinates, so objects in the
 * world and elements on a canvas can be compared in one list.
 */
#include "platform/ui/key_focus.h"

#include <cmath>
#include <limits>

#include "platform/components/click_target.h"
#include "platform/core/camera.h"
#include "platform/core/engine.h"
#include "platform/core/input.h"
#include "platform/ui/input_field.h"
#include "platform/ui/pointer_router.h"
#include "platform/ui/ui.h"

namespace cf {

namespace {

Behaviour* g_focused = nullptr;

// Steering past this counts as a step of the focus; it must come back under it for the next.
constexpr float kStepTilt = 0.5f;

int stepOf(float v) { return v >= kStepTilt ? 1 : v <= -kStepTilt ? -1 : 0; }

// An object counts as under itself, so a cover's own root is included.
bool under(const GameObject& o, const GameObject* root) {
    for (const GameObject* p = &o; p; p = p->parent()) {
        if (p == root) return true;
    }
    return false;
}

void press(Behaviour* element) {
    if (auto* b = dynamic_cast<Button*>(element)) b->press();
    else if (auto* f = dynamic_cast<InputField*>(element)) f->focus();
    else if (auto* t = dynamic_cast<ClickTarget*>(element)) t->press();
}

}  // namespace

const Behaviour* KeyFocus::focused() { return g_focused; }

bool KeyFocus::screenBounds(Engine& engine, const Behaviour& element, Vec2& centre, Vec2& half) {
    const Vec2 screen = engine.screenSize();
    if (auto* t = dynamic_cast<const ClickTarget*>(&element)) {
        Camera* camera = Camera::main();
        if (!camera) return false;
        const Vec3 s = t->transform().lossyScale();
        const Vec3 c = t->transform().position();
        const Vec3 mid{c.x + t->offset.x * s.x, c.y + t->offset.y * s.y, c.z};
        // The absolute scale keeps a mirrored object's size positive: size 2 at scale -3 puts the
        // corner 3 from the middle. The offset above keeps its sign, so it mirrors with the
        // object.
        const Vec3 corner{mid.x + t->size.x * std::abs(s.x) / 2,
                          mid.y + t->size.y * std::abs(s.y) / 2, c.z};
        const Vec3 a = camera->worldToScreenPoint(mid);
        const Vec3 b = camera->worldToScreenPoint(corner);
        centre = {a.x, a.y};
        half = {std::abs(b.x - a.x), std::abs(b.y - a.y)};
        return true;
    }
    // An interface element: its rectangle as its outermost canvas lays it on the screen.
    const GameObject& o = element.gameObject();
    const Canvas* canvas = nullptr;
    for (const GameObject* p = &o; p; p = p->parent()) {
        if (const Canvas* c = p->getComponent<Canvas>()) canvas = c;
    }
    if (!canvas) return false;
    const CanvasScaler scaler =
        CanvasScaler::fit(canvas->referenceResolution,
                          {0, 0, static_cast<int>(screen.x), static_cast<int>(screen.y)});
    float x, y, w, h;
    scaler.toPixels(rectOf(o, canvas->referenceResolution), x, y, w, h);
    // The rectangle counts y downwards and the result counts it upwards: on a screen 720 high, y
    // 100 and h 40 give 720 - 120 = 600.
    centre = {x + w / 2, screen.y - (y + h / 2)};
    half = {w / 2, h / 2};
    return true;
}

void KeyFocus::gather() {
    candidates_.clear();
    const GameObject* cover = engine_.cover();
    auto add = [&](Behaviour* element) {
        Vec2 centre, half;
        if (screenBounds(engine_, *element, centre, half)) candidates_.push_back({element, centre});
    };
    forEachUiObject(engine_, [&](GameObject& o, Vec2) {
        // Under a cover only the cover's own elements can take the focus, and the click targets
        // below are left out altogether.
        if (cover && !under(o, cover)) return;
        if (auto* b = o.getComponent<Button>(); b && b->isActiveAndEnabled() && b->interactable) {
            add(b);
        } else if (auto* f = o.getComponent<InputField>(); f && f->isActiveAndEnabled()) {
            add(f);
        }
    });
    if (cover) return;
    engine_.forEach<ClickTarget>([&](ClickTarget& t) {
        if (t.isActiveAndEnabled() && t.interactable) add(&t);
    });
}

Behaviour* KeyFocus::nearestToward(Vec2 from, Vec2 direction) const {
    Behaviour* best = nullptr;
    float bestScore = std::numeric_limits<float>::max();
    for (const Candidate& c : candidates_) {
        const Vec2 d = c.centre - from;
        const float along = d.x * direction.x + d.y * direction.y;
        // Skips what lies behind or level, and the starting element itself, whose distance is 0.
        if (along <= 1) continue;
        // Straight ahead beats a little nearer but off to the side.
        const float aside = std::abs(d.x * direction.y - d.y * direction.x);
        // Stepping right, an element 100 ahead scores 100, while one 80 ahead and 20 aside scores
        // 80 + 40 = 120 and loses.
        const float score = along + 2 * aside;
        if (score < bestScore) {
            bestScore = score;
            best = c.element;
        }
    }
    return best;
}

void KeyFocus::step(ControlState& controls, bool pointerWentDown) {
    const Vec2 steer = controls.steer;
    // A step is a change of stepOf's answer: 0.2 to 0.7 steps, 0.7 to 0.9 does not, and 0.7 to
    // -0.7 steps at once.
    const bool stepX = stepOf(steer.x) != 0 && stepOf(lastSteer_.x) != stepOf(steer.x);
    const bool stepY = stepOf(steer.y) != 0 && stepOf(lastSteer_.y) != stepOf(steer.y);
    // Stored before any return, so a stick held while steering is claimed is not taken for a new
    // step once the claim ends.
    lastSteer_ = steer;
    const bool arrows = (stepX || stepY) && !Input::steeringClaimed();
    const bool tab =
        controls.has(ControlAction::FocusNext) || controls.has(ControlAction::FocusPrevious);
    const bool confirm = controls.has(ControlAction::Confirm);
    if (pointerWentDown) g_focused = nullptr;
    if (!arrows && !tab && !(confirm && g_focused)) return;

    gather();
    size_t at = candidates_.size();
    for (size_t i = 0; i < candidates_.size(); ++i) {
        // Compares addresses only, so an element destroyed since the last step is not touched.
        if (candidates_[i].element == g_focused) at = i;
    }
    if (at == candidates_.size()) g_focused = nullptr;  // gone, hidden or no longer enabled
    if (candidates_.empty()) return;

    if (confirm && g_focused) {
        // Takes Confirm out of the caller's state before pressing, so that code reading the same
        // controls afterwards does not act on it again.
        controls.pressed &= static_cast<uint8_t>(~static_cast<uint8_t>(ControlAction::Confirm));
        press(g_focused);
        return;
    }
    if (!g_focused) {
        // The first step shows the focus on the first element.
        g_focused = candidates_.front().element;
        return;
    }
    if (tab) {
        const size_t n = candidates_.size();
        // Wraps at both ends: with n = 4, previous from 0 is (0 + 3) % 4 = 3. Adding n first keeps
        // the unsigned index from going below zero.
        at = controls.has(ControlAction::FocusNext) ? (at + 1) % n : (at + n - 1) % n;
        g_focused = candidates_[at].element;
        return;
    }
    // When both axes step at once the horizontal one wins. If nothing lies that way the focus
    // stays where it is.
    const Vec2 direction = stepX ? Vec2{static_cast<float>(stepOf(steer.x)), 0}
                                 : Vec2{0, static_cast<float>(stepOf(steer.y))};
    if (Behaviour* next = nearestToward(candidates_[at].centre, direction)) g_focused = next;
}

}  // namespace cf
