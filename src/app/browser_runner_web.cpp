#include <SDL.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cmath>
#include <iostream>
#include <memory>
#include <string>

#include "app/browser_runner.h"
#include "app/dump.h"
#include "app/run_stats.h"
#include "app/startup.h"
#include "app/window_renderer.h"
#include "app/window_stats.h"
#include "platform/base/log.h"
#include "platform/base/screen_layout.h"
#include "platform/core/engine.h"
#include "platform/core/frame_pacer.h"
#include "platform/core/sdl_input.h"
#include "platform/render/atlas_cache.h"
#include "platform/render/scene_renderer.h"
#include "platform/ui/pointer_router.h"

// web/library.js
extern "C" void cf_page_stopped(const char* why);

namespace cf {

namespace {

constexpr const char* kCanvas = "#canvas";

// The canvas's size in device pixels: its CSS size times the screen's density, so that a phone's
// picture is drawn at the phone's own resolution, not scaled up by the browser.
struct CanvasSize {
    int w = 0, h = 0;
    bool operator==(const CanvasSize&) const = default;
    static CanvasSize now() {
        double cssW = 0, cssH = 0;
        emscripten_get_element_css_size(kCanvas, &cssW, &cssH);
        const double ratio = emscripten_get_device_pixel_ratio();
        return {std::max(1, static_cast<int>(std::lround(cssW * ratio))),
                std::max(1, static_cast<int>(std::lround(cssH * ratio)))};
    }
};

// Everything a running game holds. It lives as long as the page: the browser calls step() from
// its animation frames after main has returned.
class BrowserGame {
public:
    explicit BrowserGame(const RunOptions& options)
        : session_(startSession(options, true)),
          engine_(*session_->engine),
          size_(CanvasSize::now()),
          // Not resizable: SDL would then size the window to the canvas's CSS pixels, and the
          // software path's surface with it. The page sizes the canvas; step() follows it.
          window_(SDL_CreateWindow("Curvefire", 0, 0, size_.w, size_.h,
                                   options.renderer == "accelerated" ? SDL_WINDOW_OPENGL : 0)),
          renderer_(window_) {
        if (!window_) throw std::runtime_error(std::string("no canvas: ") + SDL_GetError());
        std::string error;
        // Our own compositor into the canvas's surface by default: the desktop's software path,
        // the same pixels on both. --renderer accelerated draws through SDL's WebGL renderer
        // (the page's GPU) instead, and falls back to the compositor where there is none.
        const bool accelerated =
            options.renderer == "accelerated" && renderer_.open(DrawingPath::Accelerated, error);
        if (!accelerated && !renderer_.open(DrawingPath::Software, error)) {
            throw std::runtime_error("no renderer: " + error);
        }
        Log::info("browser: drawing with " + renderer_.name());
        const std::filesystem::path artDir = engine_.assetDir() / "art";
        const std::filesystem::path cache = userCacheFolder();
        layout();
        scene_.emplace(renderer_.renderer(), artDir, cache,
                       prepareAtlas(artDir, cache, box_.scale));
        auto input = std::make_unique<SdlPointerInput>();
        pointer_ = input.get();
        layout();
        engine_.setInputSource(std::make_unique<PointerRouter>(engine_, std::move(input)));
        prepareTexts_ = engine_.addSceneLoadedListener(
            [this](const std::string&) { scene_->prepareTexts(engine_, box_.viewport); });
        runStats_.emplace(engine_);
        draw_ = [this] {
            const double start = nowSeconds();
            scene_->setTargetSurface(renderer_.targetSurface());
            const PixelRect& v = box_.viewport;
            scene_->draw(engine_, {v.x, v.y, v.w, v.h});
            SDL_RenderFlush(renderer_.renderer());
            drawSeconds_ += nowSeconds() - start;
        };
    }

    Engine& engine() { return engine_; }

    void open(const RunOptions& options) { openFirstScene(engine_, options); }

    // One animation frame: the page's events, the logic frames due on the fixed clock (a 120 Hz
    // display runs none on every other call) and, when there were any, one present.
    void step() {
        if (const CanvasSize size = CanvasSize::now(); !(size == size_)) {
            size_ = size;
            SDL_SetWindowSize(window_, size.w, size.h);
            resizedAt_ = nowSeconds();
        }
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            if (e.type == SDL_WINDOWEVENT) {
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                        layout();
                        break;
                    case SDL_WINDOWEVENT_HIDDEN:
                        away_ = true;
                        windowStats_.paused();
                        break;
                    case SDL_WINDOWEVENT_SHOWN:
                        if (away_) pacer_.restart();  // no catching up on the time away
                        away_ = false;
                        break;
                    default:
                        break;
                }
            }
            pointer_->handle(e);
        }
        // A hidden page runs no frames once the game has heard that it went away (its pause).
        const bool owed = pointer_->pausePending();
        if (away_ && !owed) return;
        // The pictures are rasterised again for the new size once a resize has settled.
        if (resizedAt_ >= 0 && nowSeconds() - resizedAt_ > 0.25) {
            scene_->setPixelScale(box_.scale);
            resizedAt_ = -1;
        }
        int due = pacer_.due(nowSeconds());
        if (owed) due = std::max(due, 1);
        if (due == 0) return;  // the canvas keeps showing the latest frame
        const double workStart = nowSeconds();
        drawSeconds_ = 0;
        for (int i = 0; i < due; ++i) {
            engine_.setRenderHook(i + 1 == due ? draw_ : nullptr);
            runStats_->frameBegins();
            engine_.frame(FramePacer::kFrame);
            runStats_->frameEnds();
        }
        engine_.setRenderHook(nullptr);
        const double presentStart = nowSeconds();
        renderer_.present();
        const double presented = nowSeconds();
        windowStats_.presented(presented, presentStart - workStart - drawSeconds_, drawSeconds_,
                               presented - presentStart);
        if (firstFrameMs_ < 0) {
            // The page's clock starts with the navigation: this is the time to the first frame.
            firstFrameMs_ = emscripten_get_now();
            Log::info("browser: first frame shown " + std::to_string(firstFrameMs_ / 1000) +
                      " s after the page was opened");
            windowStats_.start(nowSeconds(), processCpuSeconds());
        }
    }

    // The state and the statistics the page's test hook reads.
    std::string stateJson() { return dumpState(engine_).dump(-1, ' ', false, kReplace); }
    std::string statsJson() {
        nlohmann::json stats = runStats_->toJson();
        stats["window"] = windowStats_.toJson(nowSeconds(), processCpuSeconds());
        stats["first_frame_ms"] = firstFrameMs_;
        stats["canvas"] = {size_.w, size_.h};
        stats["viewport"] = {box_.viewport.x, box_.viewport.y, box_.viewport.w, box_.viewport.h};
        return stats.dump(-1, ' ', false, kReplace);
    }

private:
    static constexpr auto kReplace = nlohmann::json::error_handler_t::replace;
    static double nowSeconds() { return emscripten_get_now() / 1000.0; }

    void layout() {
        int dw = 0, dh = 0;
        SDL_GetWindowSize(window_, &dw, &dh);
        box_ = Letterbox::fit(dw, dh, engine_.screenSize());
        if (pointer_) pointer_->setGeometry(box_, dw, dh);
    }

    std::unique_ptr<Session> session_;
    Engine& engine_;
    CanvasSize size_;
    SDL_Window* window_;
    WindowRenderer renderer_;
    Letterbox box_;
    std::optional<SceneRenderer> scene_;
    SdlPointerInput* pointer_ = nullptr;
    int prepareTexts_ = -1;
    std::optional<RunStats> runStats_;
    WindowStats windowStats_;
    FramePacer pacer_;
    std::function<void()> draw_;
    double drawSeconds_ = 0;
    double resizedAt_ = -1;
    double firstFrameMs_ = -1;
    bool away_ = false;
};

BrowserGame* game = nullptr;

void stepGame() {
    try {
        game->step();
    } catch (const std::exception& e) {
        // A fault in a frame ends the game with its reason on the page, not in a frozen canvas.
        emscripten_cancel_main_loop();
        Log::error(std::string("browser: ") + e.what());
        cf_page_stopped(e.what());
    }
}

}  // namespace

int runBrowser(const RunOptions& options) {
    try {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            throw std::runtime_error(std::string("SDL's video did not start: ") + SDL_GetError());
        }
        // The page's own gestures (scroll, zoom, selection) never reach it: SDL takes the canvas's
        // touches, and the page's style and handlers the rest.
        SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
        game = new BrowserGame(options);
        game->open(options);
    } catch (const std::runtime_error& e) {
        std::cerr << "curvefire: " << e.what() << '\n';
        return 2;
    }
    // The display's refresh drives the presents; does not return.
    emscripten_set_main_loop(stepGame, 0, 1);
    return 0;
}

}  // namespace cf

extern "C" {

EMSCRIPTEN_KEEPALIVE const char* cf_web_state() {
    static std::string text;
    text = cf::game ? cf::game->stateJson() : "null";
    return text.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* cf_web_stats() {
    static std::string text;
    text = cf::game ? cf::game->statsJson() : "null";
    return text.c_str();
}

}  // extern "C"
