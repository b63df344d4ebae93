#pragma once
// Pausing, as a phone pauses an app sent to the background. The platform carries the requests
// (the pause key, the window losing focus or being hidden or minimised) into the frame's input
// step; the game layer listens and decides what a pause is where it is (the stage stops game
// time and shows its panel; a menu ignores it). Stopping and restoring game time live here so
// the scale that was in force, 0 included, is given back exactly. A pause with a panel freezes
// the game whole, as a full-screen advert does: the panel becomes the engine's cover, so no
// frame-counted wait, update or particle moves until the resume, and the game goes on from
// exactly where it stood.

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/base/math.h"

namespace cf {

class Engine;
class GameObject;

enum class PauseReason {
    Key,         // the player asked (Escape): a second press resumes
    Background,  // focus lost, hidden, minimised: only ever pauses
};

// "key" or "background", as input scripts write them.
std::optional<PauseReason> pauseReasonNamed(std::string_view name);

class PauseService {
public:
    using Listener = std::function<void(PauseReason)>;

    explicit PauseService(Engine& engine) : engine_(engine) {}

    // The latest listener that is still registered hears each request.
    int listen(Listener listener);
    void unlisten(int id);
    bool listened() const { return !listeners_.empty(); }
    // Called by the engine at the input step of the frame the request arrived in.
    void request(PauseReason reason);

    // Stops game time, keeping the scale it had; nothing when already paused. With a panel, and
    // no other cover up, the panel covers the game until the resume.
    void pause(GameObject* panel = nullptr);
    // Gives back the kept scale and uncovers; nothing when not paused.
    void resume();
    bool paused() const { return paused_; }
    // True in the frame the resume came in (the game's first frame after the pause).
    bool resumedThisFrame() const;
    // The pointer's screen position when the pause began: a drag held across the pause leaves
    // out the way the finger went meanwhile.
    Vec2 pointerAtPause() const { return pointerAtPause_; }
    // The scene is being left from the pause (its fade must play): frames run again, game time
    // stays stopped, and the next scene starts at the scale 1. False when not paused.
    bool leave();
    // A new scene starts unpaused, at the scale a leave asked for.
    void forget();

private:
    void uncover();

    Engine& engine_;
    std::vector<std::pair<int, Listener>> listeners_;
    int nextId_ = 1;
    GameObject* panel_ = nullptr;
    uint64_t resumedAt_ = 0;
    Vec2 pointerAtPause_{0, 0};
    bool paused_ = false;
    bool leaving_ = false;
    float kept_ = 1;
};

}  // namespace cf
