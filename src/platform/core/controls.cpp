/*
 * Gathers key, stick and wheel events between frames and hands them over as one ControlState per
 * frame. Held keys and the stick persist until they change, while presses and scrolling pile up
 * and are emptied by next(), so it should be called once per frame.
 */
#include "platform/core/controls.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace cf {

namespace {

constexpr std::pair<std::string_view, Key> kKeyNames[] = {
    {"left", Key::Left},     {"right", Key::Right},   {"up", Key::Up},
    {"down", Key::Down},     {"shift", Key::Shift},   {"space", Key::Confirm},
    {"enter", Key::Confirm}, {"escape", Key::Back},   {"r", Key::Retry},
    {"tab", Key::Tab},       {"pageup", Key::PageUp}, {"pagedown", Key::PageDown},
};

// Page Up/Down scroll as far as this many wheel notches: most of a screen.
constexpr float kPageNotches = 12;

uint8_t bit(ControlAction a) { return static_cast<uint8_t>(a); }

}  // namespace

std::optional<Key> keyNamed(std::string_view name) {
    for (const auto& [n, key] : kKeyNames) {
        if (n == name) return key;
    }
    return std::nullopt;
}

Vec2 stickTilt(int16_t x, int16_t y) {
    constexpr float kDeadZone = 0.25f;
    // Y is negated to turn the stick's y-down axis into y up. -32768 lands just past 1 in size,
    // which the limits below absorb.
    const Vec2 v{static_cast<float>(x) / 32767.0f, -static_cast<float>(y) / 32767.0f};
    const float length = std::sqrt(v.x * v.x + v.y * v.y);
    if (length <= kDeadZone) return {0, 0};
    // Rescaled so the tilt starts from 0 at the dead zone's edge instead of jumping: a length of
    // 0.625 gives 0.375 / 0.75 = 0.5.
    const float tilt = std::min(1.0f, (length - kDeadZone) / (1 - kDeadZone));
    return {std::clamp(v.x / length * tilt, -1.0f, 1.0f),
            std::clamp(v.y / length * tilt, -1.0f, 1.0f)};
}

void KeyControls::keyDown(Key key) {
    bool& held = held_[static_cast<size_t>(key)];
    if (held) return;  // a key's auto-repeat is not a new press
    held = true;
    switch (key) {
        case Key::Confirm:
            pressed_ |= bit(ControlAction::Confirm);
            break;
        case Key::Back:
            pressed_ |= bit(ControlAction::Back);
            break;
        case Key::Retry:
            pressed_ |= bit(ControlAction::Retry);
            break;
        case Key::Tab:
            // Shift counts as it is when Tab goes down; letting go of it later in the frame does
            // not change the direction.
            pressed_ |= bit(held_[static_cast<size_t>(Key::Shift)] ? ControlAction::FocusPrevious
                                                                   : ControlAction::FocusNext);
            break;
        case Key::PageUp:
            scroll_ += kPageNotches;
            break;
        case Key::PageDown:
            scroll_ -= kPageNotches;
            break;
        default:
            break;
    }
}

void KeyControls::keyUp(Key key) { held_[static_cast<size_t>(key)] = false; }

void KeyControls::letGo() {
    // Presses and scrolling already gathered are kept and still reach the next frame.
    held_.fill(false);
    stick_ = {0, 0};
}

ControlState KeyControls::next() {
    auto held = [&](Key k) { return held_[static_cast<size_t>(k)] ? 1.0f : 0.0f; };
    ControlState s;
    // Opposite keys cancel to 0, and a key plus a stick pushed the same way is capped at full
    // steering.
    s.steer = {std::clamp(held(Key::Right) - held(Key::Left) + stick_.x, -1.0f, 1.0f),
               std::clamp(held(Key::Up) - held(Key::Down) + stick_.y, -1.0f, 1.0f)};
    s.precise = held_[static_cast<size_t>(Key::Shift)];
    s.pressed = std::exchange(pressed_, 0);
    s.scroll = std::exchange(scroll_, 0.0f);
    return s;
}

}  // namespace cf
