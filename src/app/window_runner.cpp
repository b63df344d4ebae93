#include "app/window_runner.h"

#include <SDL.h>

#include <algorithm>
#include <filesystem>
#include <iostream>

#include "app/headless.h"
#include "app/startup.h"
#include "platform/core/engine.h"
#include "platform/ui/input_field.h"
#include "platform/base/log.h"
#include "platform/ui/pointer_router.h"
#include "platform/render/scene_renderer.h"
#include "platform/core/sdl_input.h"

namespace cf {

namespace {

constexpr int kWidth = 500, kHeight = 888;
constexpr double kFramePeriod = 1.0 / 60.0;

struct Window {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    bool vsync = false;
    ~Window() {
        if (renderer) SDL_DestroyRenderer(renderer);
        if (window) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
};

// Keyboard for the focused input field.
void typeInto(const SDL_Event& e) {
    InputField* field = InputField::focused();
    if (!field) return;
    if (e.type == SDL_TEXTINPUT) {
        field->insertText(e.text.text);
    } else if (e.type == SDL_KEYDOWN) {
        SDL_Keycode k = e.key.keysym.sym;
        if (k == SDLK_BACKSPACE) field->backspace();
        if (k == SDLK_RETURN || k == SDLK_KP_ENTER || k == SDLK_ESCAPE) field->endEdit();
    }
}

}  // namespace

int runWindow(const RunOptions& options) {
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::string why = SDL_GetError();
        std::cerr << "curvefire: no display (" << why << "); running headless instead\n";
        RunOptions headless = options;
        headless.headless = true;
        return runHeadless(headless);
    }
    try {
        std::unique_ptr<Session> session = startSession(options, true);
        Engine& engine = *session->engine;

        Window w;
        w.window =
            SDL_CreateWindow("Curvefire", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWidth,
                             kHeight, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
        if (!w.window) {
            throw std::runtime_error(std::string("the window cannot be opened: ") + SDL_GetError());
        }
        SDL_SetWindowMinimumSize(w.window, kWidth / 4, kHeight / 4);
        w.renderer = SDL_CreateRenderer(
            w.window, -1,
            SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC | SDL_RENDERER_TARGETTEXTURE);
        if (!w.renderer) {
            Log::warning(std::string("no accelerated renderer (") + SDL_GetError() +
                         "); drawing in software");
            w.renderer = SDL_CreateRenderer(w.window, -1, SDL_RENDERER_SOFTWARE);
        }
        if (!w.renderer) {
            throw std::runtime_error(std::string("no renderer: ") + SDL_GetError());
        }
        SDL_RendererInfo info{};
        SDL_GetRendererInfo(w.renderer, &info);
        w.vsync = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
        Log::info(std::string("window: renderer ") + info.name + (w.vsync ? ", vsync" : ", paced"));

        auto pointerInput = std::make_unique<SdlPointerInput>();
        SdlPointerInput* pointer = pointerInput.get();
        engine.setInputSource(std::make_unique<PointerRouter>(engine, std::move(pointerInput)));

        SceneRenderer scene(w.renderer, engine.assetDir() / "art");
        Letterbox box;
        auto layout = [&] {
            int dw = 0, dh = 0, ww = 0, wh = 0;
            SDL_GetRendererOutputSize(w.renderer, &dw, &dh);
            SDL_GetWindowSize(w.window, &ww, &wh);
            box = Letterbox::fit(dw, dh, engine.screenSize());
            pointer->setGeometry(box, ww, wh);
        };
        layout();
        scene.setPixelScale(box.scale);
        engine.setRenderHook([&] {
            scene.draw(engine, {box.viewport.x, box.viewport.y, box.viewport.w, box.viewport.h});
        });

        openFirstScene(engine, options, options.scene);

        const double ticks = static_cast<double>(SDL_GetPerformanceFrequency());
        Uint64 last = SDL_GetPerformanceCounter();
        double resizedAt = -1;
        bool running = true;
        bool announced = false;
        while (running) {
            SDL_Event e;
            while (SDL_PollEvent(&e)) {
                if (e.type == SDL_QUIT) running = false;
                if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                    layout();
                    resizedAt = engine.realtimeSinceStartup();
                }
                pointer->handle(e);
                typeInto(e);
            }
            if (!running) break;
            // The pictures are re-rasterised for the new size once the resize has settled.
            if (resizedAt >= 0 && engine.realtimeSinceStartup() - resizedAt > 0.25) {
                scene.setPixelScale(box.scale);
                resizedAt = -1;
            }
            bool wantText = InputField::focused() != nullptr;
            if (wantText != (SDL_IsTextInputActive() == SDL_TRUE)) {
                if (wantText) SDL_StartTextInput();
                else SDL_StopTextInput();
            }

            Uint64 now = SDL_GetPerformanceCounter();
            double dt = std::clamp(static_cast<double>(now - last) / ticks, 0.0, 0.25);
            last = now;
            engine.frame(dt);
            SDL_RenderPresent(w.renderer);
            if (!announced) {
                Log::info("window: first frame shown");
                announced = true;
            }
            if (!w.vsync) {
                // No vsync (software, virtual displays): sleep to a steady 60 frames a second.
                double spent = static_cast<double>(SDL_GetPerformanceCounter() - now) / ticks;
                double left = kFramePeriod - spent;
                if (left > 0.002) SDL_Delay(static_cast<Uint32>((left - 0.001) * 1000));
            }
        }
        engine.setRenderHook(nullptr);
        // Everything saved was saved at once, whole; closing only has to stop cleanly.
        if (options.dump) writeDump(engine, *options.dump);
        Log::info("window closed");
        return 0;
    } catch (const std::runtime_error& e) {
        // Bad flags, data files and input scripts all end here with their own message.
        std::cerr << "curvefire: " << e.what() << '\n';
    }
    return 2;
}

}  // namespace cf
