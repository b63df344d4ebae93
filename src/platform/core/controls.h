#pragma once
// Keys and game controllers, as a frame sees them beside the pointer: a steering direction for
// the ship and the presses that menus act on (confirm, back, retry, move the focus, scroll).
// Every source speaks in the same named keys, so a script, a replay and the window play alike.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/base/math.h"

namespace cf {

// The presses a frame can carry, as bits of ControlState::pressed.
enum class ControlAction : uint8_t {
    Confirm = 1,         // Space, Enter, a controller's A
    Back = 2,            // Escape, a controller's B
    Retry = 4,           // R
    FocusNext = 8,       // Tab
    FocusPrevious = 16,  // Shift+Tab
};

struct ControlState {
    Vec2 steer{0, 0};      // each axis in [-1, 1], y up: keys give whole steps, a stick its tilt
    bool precise = false;  // Shift held, or a controller's shoulder: the slow, careful speed
    uint8_t pressed = 0;   // ControlAction bits that went down this frame
    float scroll = 0;      // wheel notches and pages this frame, positive up

    bool has(ControlAction a) const { return (pressed & static_cast<uint8_t>(a)) != 0; }
    bool idle() const {
        return steer.x == 0 && steer.y == 0 && !precise && pressed == 0 && scroll == 0;
    }
};

enum class Key : uint8_t {
    Left,
    Right,
    Up,
    Down,
    Shift,
    Confirm,
    Back,
    Retry,
    Tab,
    PageUp,
    PageDown
};
constexpr size_t kKeyCount = 11;

// "left", "right", "up", "down", "shift", "space" or "enter", "escape", "r", "tab", "pageup",
// "pagedown": the names input scripts use.
std::optional<Key> keyNamed(std::string_view name);

// A controller stick's raw axes (SDL's -32768 to 32767, y down) as a tilt with y up: none inside
// the dead zone, where a resting stick drifts, then rising to 1 at the rim, in its direction.
Vec2 stickTilt(int16_t x, int16_t y);

// Turns key changes, a stick's tilt and wheel turns, as they come, into what each frame reads.
// A press and its release within one frame still counts as the press.
class KeyControls {
public:
    void keyDown(Key key);
    void keyUp(Key key);
    // Down or up as the event says: the window's keys and a controller's buttons alike.
    void key(Key key, bool down) { down ? keyDown(key) : keyUp(key); }
    // A stick or pad direction from a controller, each axis in [-1, 1], y up; none once let go.
    void setStick(Vec2 tilt) { stick_ = tilt; }
    void scroll(float notches) { scroll_ += notches; }
    // Everything let go (the window went to the background, a controller was unplugged).
    void letGo();
    ControlState next();

private:
    std::array<bool, kKeyCount> held_{};
    uint8_t pressed_ = 0;
    Vec2 stick_{0, 0};
    float scroll_ = 0;
};

}  // namespace cf
