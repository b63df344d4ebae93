/*
 * Shows object directions while a scene runs: one behaviour redraws a two-point line every frame
 * from another object along its right vector, the other logs its own up vector a single time when
 * it starts.
 */
#include "decor/markers.h"

#include <cstdio>
#include <string>

#include "platform/base/log.h"
#include "platform/components/line_renderer.h"
#include "platform/core/refs.h"
#include "platform/core/type_registry.h"

namespace cf {

// --- ssss ------------------------------------------------------------------------------------

void ssss::declare(Declare<ssss>& d) {
    d.field("ss", &ssss::ss).working("posi", &ssss::posi).working("LR", &ssss::LR);
}

void ssss::validate(Validator& v) const {
    if (!ss) v.error("ss", "needs the object whose direction it shows");
    if (!getComponent<LineRenderer>()) v.error("LR", "needs a LineRenderer on the same object");
}

void ssss::start() {
    LR = getComponent<LineRenderer>();
    // The points are world positions.
    if (LR) LR->useWorldSpace = true;
}

void ssss::update() {
    if (!ss || !LR) return;
    // The tip lies one right vector away from the object, so the line turns and moves with it.
    posi = ss->transform.position() + ss->transform.right();
    LR->setPosition(0, posi);
    LR->setPosition(1, ss->transform.position());
}

// --- sss -------------------------------------------------------------------------------------

void sss::declare(Declare<sss>& d) { d.routine("Report", &sss::Report); }

void sss::start() { startRoutine(Report()); }

Routine sss::Report() {
    const Vec3 up = transform().up();
    char line[96];
    // One decimal per axis: an unrotated object logs (0.0, 1.0, 0.0). snprintf cuts at the
    // buffer's size instead of overrunning it.
    std::snprintf(line, sizeof line, "(%.1f, %.1f, %.1f)", up.x, up.y, up.z);
    Log::info(line);
    co_await waitSeconds(2);
}

}  // namespace cf
