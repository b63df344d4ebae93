#pragma once
// The window: "Curvefire", 500 × 888, resizable, the 9:16 picture letterboxed. The game runs on
// the fixed logic clock (every engine frame is 1/60 s, as headless) and the display presents at
// its own rate, showing the latest frame.

#include <SDL.h>

#include <memory>
#include <optional>

#include <nlohmann/json.hpp>

#include "app/command_line.h"
#include "platform/base/screen_layout.h"
#include "platform/core/input.h"

namespace cf {

class Engine;

// The real-time clock and the presents. The window's own reads SDL's counter and presents the
// renderer; a test gives a simulated display of any refresh rate. A present is made only for a
// new logic frame; until the next one is due the loop sleeps, and the display keeps showing the
// latest (a 144 Hz display shows some frames twice).
class WindowDisplay {
public:
    virtual ~WindowDisplay() = default;
    virtual double now() = 0;
    // Shows what the renderer holds; with vsync it waits for the display's refresh.
    virtual void present(SDL_Renderer* renderer) = 0;
    virtual void sleepUntil(double t) = 0;
    // While the window is away (hidden, minimised) and owes the game nothing: waits a while for
    // its events. A page cannot wait; its next animation frame comes by itself.
    virtual void waitWhileAway() { SDL_WaitEventTimeout(nullptr, 250); }
};

// What a test puts in place of the window's own parts; every part is optional.
struct WindowDrive {
    WindowDisplay* display = nullptr;    // null: the window's clock and presents
    std::unique_ptr<InputSource> input;  // null: the window's mouse, touch and keys
    std::optional<uint64_t> frames;      // stop after this many logic frames
};

// One run of the game in the window, in the steps a main loop drives: runWindow's own loop, or
// a driver outside (a browser's animation frames) that calls step() once a display refresh.
class WindowRun {
public:
    // Opens the window, its drawing path and the first scene; throws std::runtime_error with the
    // reason. The display must be open (openDisplay).
    WindowRun(const RunOptions& options, WindowDrive drive);
    ~WindowRun();
    WindowRun(const WindowRun&) = delete;
    WindowRun& operator=(const WindowRun&) = delete;

    // One pass of the main loop: the window's events, the logic frames that are due and one
    // present, or a sleep until a frame is due. False once the run is over (the window closed,
    // the quit key, the drive's frames or the replay played).
    bool step();
    // Logs the window's statistics and writes the dump; returns the process exit code.
    int finish();

    // What a page's runner follows and shows: the window (a page sizes its canvas), the game's
    // state, and the run's statistics with the window's; the picture inside the window.
    SDL_Window* window();
    Engine& engine();
    nlohmann::json stats();
    const Letterbox& letterbox() const;

private:
    class Parts;
    std::unique_ptr<Parts> parts_;
};

// Starts SDL's video. Without a display it says so in one line and returns false (tests and CI
// name SDL's dummy or offscreen driver themselves).
bool openDisplay();

// Runs the game until the window is closed (or the quit key). Returns the process exit code: 2
// without a display or for a run that cannot start.
int runWindow(const RunOptions& options, WindowDrive drive = {});

}  // namespace cf
