#include "stage/player.h"

#include <algorithm>

#include "platform/core/camera.h"
#include "platform/core/engine.h"
#include "platform/core/input.h"
#include "platform/core/time.h"
#include "platform/core/type_registry.h"
#include "stage/timer.h"

namespace cf {

void Player::declare(Declare<Player>& d) {
    d.global("staPosition", &Player::staPosition)
        .working("playerPos", &Player::playerPos)
        .working("mousePos", &Player::mousePos)
        .working("effect", &Player::effect)
        .method("Hidan", &Player::Hidan);
}

// The hit effect must stay the first child, since Hidan() activates whatever is found here.
void Player::start() { effect = gameObject().child(0); }

void Player::update() {
    // Paused behind its panel the game does not run at all; while a scene is left from the pause
    // it runs with the ship held.
    if (!engine().pause().paused()) {
        drag();
        steer();
    }
    staPosition = transform().position();
}

void Player::drag() {
    Camera* camera = Camera::main();
    if (!camera) return;
    auto world = [&](Vec2 screen) { return camera->screenToWorldPoint({screen.x, screen.y, 0}); };
    if (Input::getMouseButtonDown()) {
        playerPos = transform().position();
        mousePos = world(Input::mousePosition());
    } else if (Input::getMouseButton() && engine().pause().resumedThisFrame()) {
        // A drag held across a pause carries on from where the ship stands: the way the finger
        // went behind the panel is not the ship's.
        Vec3 then = world(engine().pause().pointerAtPause());
        Vec3 now = world(Input::mousePosition());
        mousePos.x += now.x - then.x;
        mousePos.y += now.y - then.y;
    }
    if (Input::getMouseButton()) {
        Vec3 current = Input::touchSupported() && Input::touchCount() > 0
                           ? world(Input::firstTouchPosition())
                           : world(Input::mousePosition());
        Vec3 next{playerPos.x + (current.x - mousePos.x), playerPos.y + (current.y - mousePos.y),
                  playerPos.z};
        transform().setPosition(clamped(next));
    }
    if (Input::getMouseButtonUp()) {
        playerPos = {0, 0, 0};
        mousePos = {0, 0, 0};
    }
}

Vec3 Player::clamped(Vec3 p) const {
    Camera* camera = Camera::main();
    if (!camera) return p;
    Vec3 low = camera->viewportToWorldPoint({0, 0, 0});
    Vec3 high = camera->viewportToWorldPoint({1, 1, 0});
    p.x = std::clamp(p.x, low.x, high.x);
    p.y = std::clamp(p.y, low.y, high.y);
    return p;
}

void Player::steer() {
    // The end panels take the keys once a stage is over; in play and in view they fly the ship.
    if (Timer::gameState != GameState::Playing && Timer::gameState != GameState::ViewMode) return;
    Input::claimSteering();
    const ControlState& c = Input::controls();
    if (c.steer.x == 0 && c.steer.y == 0) return;
    const float step = (c.precise ? kPreciseKeySpeed : kKeySpeed) * Time::unscaledDeltaTime();
    const Vec3 from = transform().position();
    const Vec3 to = clamped({from.x + c.steer.x * step, from.y + c.steer.y * step, from.z});
    transform().setPosition(to);
    // A drag held meanwhile carries on from where the keys left the ship.
    if (Input::getMouseButton()) {
        playerPos.x += to.x - from.x;
        playerPos.y += to.y - from.y;
    }
}

void Player::Hidan() {
    if (Timer::gameState == GameState::Playing && effect) effect->setActive(true);
}

}  // namespace cf
