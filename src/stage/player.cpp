#include "stage/player.h"

#include <algorithm>
#include <utility>

#include "platform/core/camera.h"
#include "platform/core/engine.h"
#include "platform/core/input.h"
#include "platform/core/type_registry.h"
#include "stage/timer.h"

namespace cf {

void Player::declare(Declare<Player>& d) {
    d.global("staPosition", &Player::staPosition)
        .working("playerPos", &Player::playerPos)
        .working("mousePos", &Player::mousePos)
        .working("effect", &Player::effect)
        .working("wasPaused", &Player::wasPaused)
        .method("Hidan", &Player::Hidan);
}

void Player::start() { effect = gameObject().child(0); }

void Player::update() {
    if (engine().pause().paused()) {
        wasPaused = true;
    } else {
        drag();
    }
    staPosition = transform().position();
}

void Player::drag() {
    Camera* camera = Camera::main();
    if (!camera) return;
    auto world = [&](Vec2 screen) { return camera->screenToWorldPoint({screen.x, screen.y, 0}); };
    // A drag held across a pause carries on from where the ship stands.
    if (Input::getMouseButtonDown() || std::exchange(wasPaused, false)) {
        playerPos = transform().position();
        mousePos = world(Input::mousePosition());
    }
    if (Input::getMouseButton()) {
        Vec3 current = Input::touchSupported() && Input::touchCount() > 0
                           ? world(Input::firstTouchPosition())
                           : world(Input::mousePosition());
        Vec3 next{playerPos.x + (current.x - mousePos.x), playerPos.y + (current.y - mousePos.y),
                  playerPos.z};
        Vec3 low = camera->viewportToWorldPoint({0, 0, 0});
        Vec3 high = camera->viewportToWorldPoint({1, 1, 0});
        next.x = std::clamp(next.x, low.x, high.x);
        next.y = std::clamp(next.y, low.y, high.y);
        transform().setPosition(next);
    }
    if (Input::getMouseButtonUp()) {
        playerPos = {0, 0, 0};
        mousePos = {0, 0, 0};
    }
}

void Player::Hidan() {
    if (Timer::gameState == GameState::Playing && effect) effect->setActive(true);
}

}  // namespace cf
