/*
 * Draws through one SDL renderer at a time and works out which of two drawing paths costs less
 * CPU. WindowRenderer holds the renderer: targetSurface gives the software path its pixels before
 * a frame, and present shows them after it. DrawingPathTrial touches no renderer; it is fed CPU
 * times after presents and names the next path, which its caller has to open.
 */
#include "app/window_renderer.h"

#include <algorithm>

namespace cf {

const char* pathName(DrawingPath path) {
    return path == DrawingPath::Accelerated ? "accelerated" : "software";
}

bool WindowRenderer::open(DrawingPath path, std::string& error) {
    // SDL allows one renderer per window, so the old one goes first; after a failed open there is
    // none.
    close();
    path_ = path;
    if (path == DrawingPath::Accelerated) {
        renderer_ = SDL_CreateRenderer(
            window_, -1,
            SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC | SDL_RENDERER_TARGETTEXTURE);
        // A driver that offers only SDL's own software renderer is the other path, not this one.
        if (renderer_ && name() == "software") {
            close();
            error = "the only renderer is SDL's software one";
            return false;
        }
    } else {
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
#ifdef __EMSCRIPTEN__
        if (renderer_) canvas_ = std::make_unique<CanvasFrame>();
#endif
    }
    if (!renderer_) {
        // A reason already in the string is kept, so pass it in empty to get SDL's.
        if (error.empty()) error = SDL_GetError();
        return false;
    }
    return true;
}

void WindowRenderer::close() {
    if (renderer_) SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
    canvas_.reset();
}

SDL_Surface* WindowRenderer::targetSurface() const {
    if (!renderer_ || path_ != DrawingPath::Software) return nullptr;
    if (canvas_) {
        int w = 0, h = 0;
        SDL_GetWindowSize(window_, &w, &h);
        return canvas_->surface(w, h);
    }
    return SDL_GetWindowSurface(window_);
}

void WindowRenderer::present() {
#ifdef __EMSCRIPTEN__
    if (canvas_) {
        canvas_->present();
        return;
    }
#endif
    if (renderer_) SDL_RenderPresent(renderer_);
}

std::string WindowRenderer::name() const {
    SDL_RendererInfo info{};
    if (!renderer_ || SDL_GetRendererInfo(renderer_, &info) != 0 || !info.name) return "none";
    return info.name;
}

bool WindowRenderer::vsync() const {
    SDL_RendererInfo info{};
    return renderer_ && SDL_GetRendererInfo(renderer_, &info) == 0 &&
           (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
}

std::optional<DrawingPath> DrawingPathTrial::presented(double cpuSeconds) {
    if (done()) return std::nullopt;
    ++count_;
    // The times are running totals, so a run is a difference, taken from the 6th present to the
    // 36th: 0.09 s over those 30 frames gives 3 ms a frame.
    if (count_ == kSettle) start_ = cpuSeconds;
    if (count_ < kSettle + kMeasured) return std::nullopt;
    const double ms = (cpuSeconds - start_) * 1000 / kMeasured;
    count_ = 0;
    double& best = current_ == DrawingPath::Software ? softwareMs_ : acceleratedMs_;
    best = std::min(best, ms);
    ++measured_;
    if (!done()) {
        current_ =
            current_ == DrawingPath::Software ? DrawingPath::Accelerated : DrawingPath::Software;
        return current_;
    }
    // A tie goes to accelerated. The last run was on that path, so only a win for software asks
    // for another change.
    chosen_ = softwareMs_ < acceleratedMs_ ? DrawingPath::Software : DrawingPath::Accelerated;
    if (chosen_ == current_) return std::nullopt;
    current_ = chosen_;
    return chosen_;
}

}  // namespace cf
