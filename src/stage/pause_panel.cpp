#include "stage/pause_panel.h"

#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/core/input.h"
#include "platform/ui/ui.h"
#include "platform/core/type_registry.h"

namespace cf {

void PausePanel::declare(Declare<PausePanel>& d) {
    d.field("panel", &PausePanel::panel)
        .method("Pause", &PausePanel::Pause)
        .method("Resume", &PausePanel::Resume);
}

void PausePanel::validate(Validator& v) const {
    if (!panel) v.error("panel", "needs the pause panel");
}

void PausePanel::onEnable() {
    listener = engine().pause().listen([this](PauseReason r) { Heard(r); });
    coveredRetryHook = Engine::addFrameStartHook([this] {
        // Hooks run for every engine; update() serves the frames nothing covers.
        if (Engine::currentOrNull() == &engine() && panel && engine().cover() == panel)
            retryOnKey();
    });
}

void PausePanel::onDisable() {
    engine().pause().unlisten(listener);
    listener = 0;
    Engine::removeFrameStartHook(coveredRetryHook);
    coveredRetryHook = 0;
}

void PausePanel::update() { retryOnKey(); }

void PausePanel::retryOnKey() {
    if (!Input::controls().has(ControlAction::Retry)) return;
    // The retry buttons of the panels that may be showing, pressed as a tap would press them.
    for (const char* path : {"Canvas/PausePanel/RetryButton", "Canvas/GameOver/RetryButton",
                             "Canvas/ClearView/RetryButton"}) {
        GameObject* o = engine().find(path);
        Button* b = o && o->activeInHierarchy() ? o->getComponent<Button>() : nullptr;
        if (b && b->isActiveAndEnabled() && b->interactable) {
            b->press();
            return;
        }
    }
}

void PausePanel::Heard(PauseReason reason) {
    // A full-screen advert already holds the game still, and its panel alone takes input.
    if (engine().cover() && engine().cover() != panel) return;
    if (engine().pause().paused()) {
        if (reason == PauseReason::Key) Resume();
        return;
    }
    Pause();
}

void PausePanel::Pause() {
    if (!engine().pause().paused()) Log::info("paused");
    if (panel) panel->setActive(true);
    engine().pause().pause(panel);
}

void PausePanel::Resume() {
    if (engine().pause().paused()) Log::info("resumed");
    engine().pause().resume();
    if (panel) panel->setActive(false);
}

}  // namespace cf
