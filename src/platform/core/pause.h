#pragma once
// Pausing, as a phone pauses an app sent to the background. The platform carries the requests
// (the pause key, the window losing focus or being hidden or minimised) into the frame's input
// step; the game layer listens and decides what a pause is where it is (the stage stops game
// time and shows its panel; a menu ignores it). Stopping and restoring game time live here so
// the scale that was in force, 0 included, is given back exactly.

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace cf {

class Engine;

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

    // Stops game time, keeping the scale it had; nothing when already paused.
    void pause();
    // Gives back the kept scale; nothing when not paused.
    void resume();
    bool paused() const { return paused_; }
    // A new scene starts unpaused (its buttons set the scale themselves).
    void forget() { paused_ = false; }

private:
    Engine& engine_;
    std::vector<std::pair<int, Listener>> listeners_;
    int nextId_ = 1;
    bool paused_ = false;
    float kept_ = 1;
};

}  // namespace cf
