/*
 * Fires the tutorial's rings and holds game time at 0 until the ship first moves. TutorialWait
 * stops the clock in start() and restarts it in update(); meanwhile the waits between rings in
 * TutorialDnmk::Shot() stand still too.
 */
#include "patterns/tutorial.h"

#include <cstdint>

#include "bullets/bullet_pool.h"
#include "platform/base/random.h"
#include "platform/core/engine.h"
#include "platform/core/time.h"
#include "stage/timer.h"
#include "bullets/tuning.h"

namespace cf {

void TutorialDnmk::declare(Declare<TutorialDnmk>& d) {
    declarePattern(d)
        .templateSlot("bullet", &TutorialDnmk::bullet)
        .field("shotDelay", &TutorialDnmk::shotDelay, tuning::kStageWait)
        // Bullets in the first ring (four more each volley): a ring wider than 512 is a wall.
        .field("num", &TutorialDnmk::num, {0, 512});
}

void TutorialDnmk::validate(Validator& v) const {
    pattern::needTemplates(v, bullet, 1, SIZE_MAX);
    pattern::needDelay(v, "shotDelay", shotDelay);
}

Routine TutorialDnmk::Shot() {
    const Vec3 p{0, 2, 0};
    while (true) {
        const int a = Random::gameplay().range(0, 360);
        const int kind = static_cast<int>(bullet.size()) - 1;
        for (int i = 0; i < num; ++i) {
            // One random turn shifts the whole ring: num 8 and a = 10 give 10, 55, 100 and so on
            // to 325. With num 0 the loop body, and so the division, is skipped.
            BP->GetObject(kind, p, quatFromZ(360.0f / static_cast<float>(num) * i + a));
        }
        if (playEnded()) co_return;
        co_await waitSeconds(shotDelay);
        num += 4;
    }
}

void TutorialWait::declare(Declare<TutorialWait>& d) {
    d.field("prompt", &TutorialWait::prompt)
        .working("ship", &TutorialWait::ship)
        .working("shipStart", &TutorialWait::shipStart)
        .working("waiting", &TutorialWait::waiting);
}

void TutorialWait::start() {
    ship = engine().findWithTag("Player");
    waiting = Timer::gameState == GameState::Playing && ship;
    if (prompt) prompt->setActive(waiting);
    if (!waiting) return;
    shipStart = ship->transform.position();
    Time::setTimeScale(0);
}

void TutorialWait::update() {
    // waiting is true only when a ship was found, so testing it first keeps a null ship from being
    // read.
    if (!waiting || ship->transform.position() == shipStart) return;
    waiting = false;
    Time::setTimeScale(1);
    if (prompt) prompt->setActive(false);
}

}  // namespace cf
