#pragma once
// The stage's pause, as a phone pauses an app: the pause key, or the window losing focus or
// being hidden or minimised, stops game time and shows the panel (resume, retry, stage select).
// The panel covers the game while it is up: nothing moves behind it, frame-counted motion and
// particles included. Resuming gives back the time scale that was in force, 0 included when
// play had already stopped, and the game goes on from exactly where it stood; the pause key
// pressed again resumes. A button on screen pauses too, for touch. The ship does not follow the
// pointer while paused, and a drag held across the pause carries on from where the ship stands.
// R retries from this panel and from the end panels.

#include "platform/core/behaviour.h"
#include "platform/core/fields.h"
#include "platform/core/pause.h"

namespace cf {

template <class T>
class Declare;

class PausePanel : public Behaviour {
public:
    GameObject* panel = nullptr;

    static void declare(Declare<PausePanel>& d);
    void validate(Validator& v) const;

    void onEnable() override;
    void onDisable() override;
    void update();
    // The pause button's: the same as the pause key, without the toggle.
    void Pause();
    void Resume();

private:
    void Heard(PauseReason reason);
    // Presses the first showing retry button when R (or a controller's retry) went down.
    void retryOnKey();

    int listener = 0;
    // The panel covers the game, so no update runs while it is up: R is read at frame start.
    int coveredRetryHook = 0;
};

}  // namespace cf
