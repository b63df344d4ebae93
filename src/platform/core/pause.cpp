/*
 * Keeps the registered pause listeners, hands each request to the newest one without touching time
 * itself, and saves and restores the engine's time scale around a pause.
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

void PauseService::pause() {
    if (paused_) return;
    // Were this reached while already paused, 0 would be kept and resume() would leave game time
    // stopped.
    kept_ = engine_.timeScale();
    engine_.setTimeScale(0);
    paused_ = true;
}

void PauseService::resume() {
    if (!paused_) return;
    paused_ = false;
    engine_.setTimeScale(kept_);
}

}  // namespace cf
