#include <SDL.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cmath>
#include <iostream>
#include <memory>
#include <string>

#include "app/browser_runner.h"
#include "app/dump.h"
#include "app/startup.h"
#include "app/window_runner.h"
#include "platform/base/log.h"

// web/library.js
extern "C" void cf_page_stopped(const char* why);

namespace cf {

namespace {

constexpr const char* kCanvas = "#canvas";

// The canvas's size in device pixels: its CSS size times the screen's density, so that a phone's
// picture is drawn at the phone's own resolution, not scaled up by the browser.
std::pair<int, int> canvasPixels() {
    double cssW = 0, cssH = 0;
    emscripten_get_element_css_size(kCanvas, &cssW, &cssH);
    const double ratio = emscripten_get_device_pixel_ratio();
    return {std::max(1, static_cast<int>(std::lround(cssW * ratio))),
            std::max(1, static_cast<int>(std::lround(cssH * ratio)))};
}

// The page's clock and presents. The browser calls the loop once an animation frame, so the
// display's refresh paces the presents and nothing ever sleeps: a frame not yet due leaves the
// canvas showing the latest one until the next call.
class PageDisplay final : public WindowDisplay {
public:
    double now() override { return emscripten_get_now() / 1000.0; }
    void present(SDL_Renderer* renderer) override {
        SDL_RenderPresent(renderer);
        if (firstFrameMs_ < 0) {
            // The page's clock starts with the navigation: this is the time to the first frame.
            firstFrameMs_ = emscripten_get_now();
            Log::info("browser: first frame shown " + std::to_string(firstFrameMs_ / 1000) +
                      " s after the page was opened");
        }
    }
    void sleepUntil(double) override {}
    void waitWhileAway() override {}
    double firstFrameMs() const { return firstFrameMs_; }

private:
    double firstFrameMs_ = -1;
};

// The run in the page. It lives as long as the page: the browser calls step() from its animation
// frames after main has returned.
struct PageGame {
    PageDisplay display;
    std::unique_ptr<WindowRun> run;
    std::pair<int, int> canvas;

    // The window's own step, after the canvas's size, which the page's layout decides.
    bool step() {
        if (const auto size = canvasPixels(); size != canvas) {
            canvas = size;
            SDL_SetWindowSize(run->window(), size.first, size.second);
        }
        return run->step();
    }

    std::string statsJson() {
        nlohmann::json stats = run->stats();
        stats["first_frame_ms"] = display.firstFrameMs();
        stats["canvas"] = {canvas.first, canvas.second};
        const PixelRect& v = run->letterbox().viewport;
        stats["viewport"] = {v.x, v.y, v.w, v.h};
        return stats.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
};

PageGame* game = nullptr;

void stop(const std::string& why) {
    emscripten_cancel_main_loop();
    cf_page_stopped(why.c_str());
}

void stepGame() {
    try {
        if (game->step()) return;
        game->run->finish();
        stop("the game has ended");
    } catch (const std::exception& e) {
        // A fault in a frame ends the game with its reason on the page, not in a frozen canvas.
        Log::error(std::string("browser: ") + e.what());
        stop(e.what());
    }
}

}  // namespace

int runBrowser(const RunOptions& options) {
    const int code = exitCodeOf([&] {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            throw std::runtime_error(std::string("SDL's video did not start: ") + SDL_GetError());
        }
        // The page's own gestures (scroll, zoom, selection) never reach it: SDL takes the canvas's
        // touches, and the page's style and handlers the rest.
        SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
        auto page = std::make_unique<PageGame>();
        page->canvas = canvasPixels();
        RunOptions run = options;
        run.windowSize = page->canvas;
        // Our own compositor into the canvas's surface unless asked otherwise: the desktop's
        // software path, the same pixels on both. --renderer accelerated draws through SDL's
        // WebGL renderer (the page's GPU), falling back to the compositor where there is none.
        if (run.renderer == "auto") run.renderer = "software";
        page->run = std::make_unique<WindowRun>(run, WindowDrive{&page->display, nullptr, {}});
        game = page.release();
        return 0;
    });
    if (code != 0) return code;
    // The display's refresh drives the presents; does not return.
    emscripten_set_main_loop(stepGame, 0, 1);
    return 0;
}

}  // namespace cf

extern "C" {

EMSCRIPTEN_KEEPALIVE const char* cf_web_state() {
    static std::string text;
    text = cf::game ? cf::dumpState(cf::game->run->engine())
                          .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)
                    : "null";
    return text.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* cf_web_stats() {
    static std::string text;
    text = cf::game ? cf::game->statsJson() : "null";
    return text.c_str();
}

}  // extern "C"
