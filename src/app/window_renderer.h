#pragma once
// How the window draws. SDL's accelerated renderer is the fast path where a GPU draws it; under a
// software OpenGL driver (no GPU: many VMs and remote desktops, Xvfb) it rasterises every
// triangle on the CPU and costs several times what our own drawing does: the whole frame drawn
// in memory straight into the window's surface, SDL's software renderer only presenting it. The
// window times both on its first frames and keeps the cheaper one.

#include <SDL.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/render/canvas_frame.h"

namespace cf {

enum class DrawingPath { Accelerated, Software };

const char* pathName(DrawingPath path);

// The window's renderer for one drawing path at a time.
class WindowRenderer {
public:
    explicit WindowRenderer(SDL_Window* window) : window_(window) {}
    ~WindowRenderer() { close(); }
    WindowRenderer(const WindowRenderer&) = delete;
    WindowRenderer& operator=(const WindowRenderer&) = delete;

    // Closes the current renderer and makes one for `path`; false (with SDL's reason in
    // `error`) when the system has none for it.
    bool open(DrawingPath path, std::string& error);
    void close();

    SDL_Renderer* renderer() const { return renderer_; }
    DrawingPath path() const { return path_; }
    // The surface the software path draws into; it is made anew when the window is resized, so
    // ask for it before every frame. Null on the accelerated path.
    SDL_Surface* targetSurface() const;
    // Shows the frame: SDL's present, or in a page the frame in memory put on the canvas.
    void present();
    std::string name() const;  // SDL's name of the renderer: "opengl", "software"…
    bool vsync() const;

private:
    SDL_Window* window_;
    SDL_Renderer* renderer_ = nullptr;
    DrawingPath path_ = DrawingPath::Accelerated;
    // A page's software path draws here rather than into SDL's canvas surface (see CanvasFrame).
    std::unique_ptr<CanvasFrame> canvas_;
};

// The choice between the two paths by the process CPU time a presented frame costs on each
// (driver threads included, waiting for the display's refresh not): a few frames to settle after
// each switch, then a run of frames measured. Software goes first (it shows the first frame
// sooner: starting a GL driver takes a tenth of a second or more), and the two take turns for
// kRounds rounds, each path judged by its cheapest run: work that happens to run beside one of
// them at start-up (the music being rendered) must not decide.
class DrawingPathTrial {
public:
    static constexpr int kSettle = 6;
    static constexpr int kMeasured = 30;
    static constexpr int kRounds = 2;

    // Call after every present with the process CPU seconds; returns the path to change to.
    std::optional<DrawingPath> presented(double cpuSeconds);
    // The window was hidden or resized: what this run has measured does not count.
    void interrupted() { count_ = 0; }
    bool done() const { return measured_ == 2 * kRounds; }
    DrawingPath chosen() const { return chosen_; }
    double acceleratedMs() const { return acceleratedMs_; }
    double softwareMs() const { return softwareMs_; }

private:
    DrawingPath current_ = DrawingPath::Software;
    int measured_ = 0;  // runs measured, both paths
    int count_ = 0;
    double start_ = 0;
    double acceleratedMs_ = 1e300, softwareMs_ = 1e300;
    DrawingPath chosen_ = DrawingPath::Software;
};

}  // namespace cf
