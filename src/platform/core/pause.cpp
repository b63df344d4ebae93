/*
 * Passes pause requests to the listener registered last, and stops game time by setting the
 * engine's time scale to 0 while kept_ holds the old one. A pause ends either in resume(), or in
 * leave() followed by forget(); once leave() has set leaving_, resume() does nothing.
 */
#include "platform/core/pause.h"

#include <algorithm>

#include "platform/core/engine.h"

namespace cf {

std::optional<PauseReason> pauseReasonNamed(std::string_view name) {
    if (name == "key") return PauseReason::Key;
    if (name == "background") return PauseReason::Background;
    return std::nullopt;
}

int PauseService::listen(Listener listener) {
    listeners_.emplace_back(nextId_, std::move(listener));
    return nextId_++;
}

void PauseService::unlisten(int id) {
    std::erase_if(listeners_, [id](const auto& l) { return l.first == id; });
}

void PauseService::request(PauseReason reason) {
    if (listeners_.empty()) return;
    // The listener may unregister itself (its panel's scene ends): call a copy.
    Listener l = listeners_.back().second;
    l(reason);
}

void PauseService::pause(GameObject* panel) {
    if (paused_) return;
    // The early return above protects this: a second pause would keep 0 as the scale to give back.
    kept_ = engine_.timeScale();
    engine_.setTimeScale(0);
    paused_ = true;
    pointerAtPause_ = engine_.pointer().position;
    if (panel && !engine_.cover()) {
        panel_ = panel;
        engine_.setCover(panel);
    }
}

void PauseService::uncover() {
    // A cover that other code has put up since is left in place.
    if (panel_ && engine_.cover() == panel_) engine_.setCover(nullptr);
    panel_ = nullptr;
}

void PauseService::resume() {
    if (!paused_ || leaving_) return;
    paused_ = false;
    uncover();
    engine_.setTimeScale(kept_);
    resumedAt_ = engine_.frameCount();
}

bool PauseService::resumedThisFrame() const {
    // 0 stands for no resume so far, so frame 0 does not count as one.
    return resumedAt_ != 0 && resumedAt_ == engine_.frameCount();
}

bool PauseService::leave() {
    if (!paused_) return false;
    uncover();
    leaving_ = true;
    return true;
}

void PauseService::forget() {
    if (leaving_) engine_.setTimeScale(1);
    paused_ = leaving_ = false;
    panel_ = nullptr;
}

}  // namespace cf
