#pragma once
// The focus that keys and a controller move between a screen's elements: Tab and Shift+Tab go
// through them in drawing order, the arrows and the stick go to the nearest one that way (unless
// the steering keys move the ship), and Confirm presses the one in focus. The focus shows as a
// ring; a tap hides it, as a player who taps has left the keys.

#include <cstdint>
#include <vector>

#include "platform/base/math.h"
#include "platform/core/controls.h"

namespace cf {

class Behaviour;
class Engine;

class KeyFocus {
public:
    explicit KeyFocus(Engine& engine) : engine_(engine) {}
    // Acts on this frame's controls; a Confirm that pressed the focused element is taken out.
    void step(ControlState& controls, bool pointerWentDown);
    // The element in focus, or null. Compare only: it may be gone.
    static const Behaviour* focused();
    // Where an element lies on the screen (reference pixels, bottom-left origin): its centre
    // and half size. False when it has no place there (no camera for a world target).
    static bool screenBounds(Engine& engine, const Behaviour& element, Vec2& centre, Vec2& half);

private:
    struct Candidate {
        Behaviour* element;
        Vec2 centre;
    };
    void gather();
    Behaviour* nearestToward(Vec2 from, Vec2 direction) const;

    Engine& engine_;
    std::vector<Candidate> candidates_;
    Vec2 lastSteer_{0, 0};
};

}  // namespace cf
