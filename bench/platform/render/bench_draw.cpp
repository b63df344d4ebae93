// Drawing a frame of 10,000 small bullets (mixed colours, headings and shapes) from the atlas at
// 500 × 888 in the software renderer, through the same path as the game: collect from the
// engine's sprite store, sort and batch, compose the plain copies (or send geometry), present.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>

#include "platform/core/camera.h"
#include "platform/core/engine.h"
#include "platform/engine_types.h"
#include "platform/base/log.h"
#include "platform/render/scene_renderer.h"
#include "platform/render/sprite_compositor.h"
#include "platform/components/sprite_renderer.h"

namespace {

// range(1): 1 lets the blend run eight pixels at a time where the processor allows, 0 keeps it
// to four, so both loops are measured in one run.
void BM_DrawBullets(benchmark::State& state) {
    cf::compose::useWideVectors(state.range(1) != 0);
    cf::Log::setEchoToStderr(false);
    cf::registerEngineTypes();
    cf::Engine engine;
    cf::GameObject* cam = engine.createObject("Main Camera");
    cam->setTag("MainCamera");
    cam->transform.setLocalPosition({0, 0, -10});
    cam->addComponent<cf::Camera>();

    const char* shapes[] = {"bullet_round", "bullet_rice", "bullet_star", "bullet_square"};
    const char* colours[] = {"red", "orange", "yellow", "green", "cyan", "blue", "purple", "white"};
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> x(-2.8f, 2.8f), y(-5, 5), angle(0, 360);
    const auto count = static_cast<int>(state.range(0));
    for (int i = 0; i < count; ++i) {
        cf::GameObject* o = engine.createObject("Bullet");
        o->transform.setLocalPosition({x(rng), y(rng), 0});
        o->transform.setLocalRotation(cf::quatFromZ(angle(rng)));
        auto* s = o->addComponent<cf::SpriteRenderer>();
        int shape = i % 4;
        s->sprite.name = std::string(shapes[shape]) + "_" + colours[(i / 4) % 8];
        s->ignoreRotation = shape == 0;  // round: any heading looks the same
    }
    engine.frame(1.0 / 60);

    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, 500, 888, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    {
        cf::SceneRenderer scene(renderer, std::filesystem::path(CURVEFIRE_ASSET_DIR) / "art");
        scene.setTargetSurface(surface);  // as the headless screenshot does
        for (auto _ : state) {
            scene.draw(engine, {0, 0, 500, 888});
            SDL_RenderFlush(renderer);
            benchmark::DoNotOptimize(surface->pixels);
        }
        const cf::SceneRenderer::Stats& st = scene.stats();
        // The compositor's pass over its sprites counts as one draw, like a geometry call.
        state.counters["draws"] = st.draws;
        state.counters["geometry_calls"] = st.geometryCalls;
        state.counters["composed"] = st.composedSprites;
        state.counters["fallback"] = st.fallbackSprites;
        state.counters["sprites"] = st.sprites;
    }
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
}
BENCHMARK(BM_DrawBullets)
    ->Args({1000, 1})
    ->Args({10000, 1})
    ->Args({10000, 0})
    ->ArgNames({"sprites", "wide"})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
