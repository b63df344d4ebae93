/*
 * Turns the Back control into a press of the Button on the same object, at most once per engine
 * frame across all instances.
 */
#include "platform/ui/back_key.h"

#include <cstdint>

#include "platform/core/engine.h"
#include "platform/core/input.h"
#include "platform/core/type_registry.h"
#include "platform/ui/ui.h"

namespace cf {

void BackKey::declare(Declare<BackKey>&) {}

void BackKey::validate(Validator& v) const {
    if (!getComponent<Button>()) v.error("Button", "needs a Button beside it to press");
}

void BackKey::update() {
    if (!Input::controls().has(ControlAction::Back) || engine().cover()) return;
    // One way back a press, however many screens mark one.
    static uint64_t pressedAt = 0;
    if (pressedAt == engine().frameCount()) return;
    Button* b = getComponent<Button>();
    if (!b || !b->isActiveAndEnabled() || !b->interactable) return;
    // Recorded only once a press is certain, so a key whose button cannot be pressed leaves the
    // frame to another.
    pressedAt = engine().frameCount();
    b->press();
}

}  // namespace cf
