// Drawing a frame of 10,000 small bullets (mixed colours, headings and shapes) from the atlas at
// 500 × 888 in the software renderer, through the same path as the game: collect from the
// engine's sprite store, sort and batch, compose the plain copies (or send geometry), present.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <filesystem>
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "app/allocation_count.h"
#include "app/command_line.h"
#include "app/startup.h"
#include "platform/base/workers.h"
#include "platform/core/camera.h"
#include "platform/core/engine.h"
#include "platform/engine_types.h"
#include "platform/base/log.h"
#include "platform/render/atlas.h"
#include "platform/render/scene_renderer.h"
#include "platform/render/sprite_compositor.h"
#include "platform/components/sprite_renderer.h"

namespace {

// Heap allocations per timed frame since `before`, where the build counts them.
void reportAllocationsPerFrame(benchmark::State& state, uint64_t before) {
    if (!cf::countingAllocations()) return;
    state.counters["allocations_per_frame"] = benchmark::Counter(
        static_cast<double>(cf::allocationsSoFar() - before), benchmark::Counter::kAvgIterations);
}

// range(1): 1 lets the blend run eight pixels at a time where the processor allows, 0 keeps it
// to four, so both loops are measured in one run. range(2): threads drawing the bands, 0 for one
// per core this process may use (run under `taskset -c A-B` to choose them).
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
        const auto threads = static_cast<int>(state.range(2));
        scene.compositor().setThreads(threads > 0 ? threads : cf::Workers::availableCores());
        auto frame = [&] {
            scene.draw(engine, {0, 0, 500, 888});
            SDL_RenderFlush(renderer);
            benchmark::DoNotOptimize(surface->pixels);
        };
        frame();  // warm-up: buffers grow to their size here
        const uint64_t allocationsBefore = cf::allocationsSoFar();
        for (auto _ : state) frame();
        reportAllocationsPerFrame(state, allocationsBefore);
        state.counters["threads"] = scene.compositor().threads();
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
    ->Args({1000, 1, 1})
    ->Args({10000, 1, 1})
    ->Args({10000, 0, 1})
    ->Args({10000, 1, 0})
    ->ArgNames({"sprites", "wide", "threads"})
    ->Unit(benchmark::kMillisecond);

// The compositor alone, and its floor: the same 10,000 pictures (the bullets' shapes, colours
// and turned frames, at random places) over a filled 500 × 888 frame, blended by compose(), or
// each visible row copied as it is with no blend, no clipping and no choice of kernel, which is
// the memory traffic of the frame's fill and the pictures' pixels and no more.
struct Pictures {
    cf::Atlas atlas;
    std::vector<cf::SpriteBlit> blits;
    static constexpr int kW = 500, kH = 888;
    explicit Pictures(int count) {
        atlas.build(std::filesystem::path(CURVEFIRE_ASSET_DIR) / "art", 1);
        const char* shapes[] = {"bullet_round", "bullet_rice", "bullet_star", "bullet_square"};
        const char* colours[] = {"red",  "orange", "yellow", "green",
                                 "cyan", "blue",   "purple", "white"};
        std::mt19937 rng(7);
        std::uniform_int_distribution<int> x(-6, kW - 6), y(-6, kH - 6);
        std::uniform_real_distribution<float> angle(0, 360);
        for (int i = 0; i < count; ++i) {
            const std::string name = std::string(shapes[i % 4]) + "_" + colours[(i / 4) % 8];
            const cf::AtlasSprite* pic = atlas.findRotated(name, i % 4 == 0 ? 0 : angle(rng));
            blits.push_back({x(rng), y(rng), static_cast<uint32_t>(pic - atlas.sprites().data())});
        }
    }
};

void BM_ComposeBullets(benchmark::State& state) {
    Pictures pictures(static_cast<int>(state.range(0)));
    cf::SpriteCompositor compositor;
    compositor.setAtlas(pictures.atlas);
    const auto threads = static_cast<int>(state.range(1));
    compositor.setThreads(threads > 0 ? threads : cf::Workers::availableCores());
    std::vector<uint32_t> frame(Pictures::kW * Pictures::kH);
    const uint32_t background = 0xff102030;
    auto compose = [&] {
        compositor.compose({frame.data(), Pictures::kW, Pictures::kW, Pictures::kH, 0, 0},
                           pictures.blits.data(), static_cast<int>(pictures.blits.size()),
                           &background);
        benchmark::DoNotOptimize(frame.data());
    };
    compose();  // warm-up: the band lists grow to their size here
    const uint64_t allocationsBefore = cf::allocationsSoFar();
    for (auto _ : state) compose();
    if (cf::countingAllocations()) {
        state.counters["allocations_per_frame"] =
            benchmark::Counter(static_cast<double>(cf::allocationsSoFar() - allocationsBefore),
                               benchmark::Counter::kAvgIterations);
    }
    state.counters["threads"] = compositor.threads();
}
BENCHMARK(BM_ComposeBullets)
    ->Args({300, 1})
    ->Args({300, 0})
    ->Args({1000, 1})
    ->Args({1000, 0})
    ->Args({10000, 1})
    ->Args({10000, 0})
    ->ArgNames({"sprites", "threads"})
    ->Unit(benchmark::kMillisecond);

void BM_CopyPicturesFloor(benchmark::State& state) {
    Pictures pictures(static_cast<int>(state.range(0)));
    const SDL_Surface* atlas = pictures.atlas.surface();
    std::vector<uint32_t> frame(Pictures::kW * Pictures::kH);
    // Only the pictures wholly inside the frame, so that the copy needs no clipping.
    struct Copy {
        uint32_t* to;
        const uint32_t* from;
        int w, h;
    };
    std::vector<Copy> copies;
    for (const cf::SpriteBlit& b : pictures.blits) {
        const SDL_Rect& t = pictures.atlas.sprites()[b.sprite].trim;
        if (b.x < 0 || b.y < 0 || b.x + t.w > Pictures::kW || b.y + t.h > Pictures::kH) continue;
        copies.push_back(
            {frame.data() + b.y * Pictures::kW + b.x,
             static_cast<const uint32_t*>(atlas->pixels) + t.y * (atlas->pitch / 4) + t.x, t.w,
             t.h});
    }
    uint32_t colour = 0xff102030;
    for (auto _ : state) {
        std::fill(frame.begin(), frame.end(), colour++);
        for (const Copy& c : copies) {
            for (int row = 0; row < c.h; ++row) {
                std::copy_n(c.from + row * (atlas->pitch / 4), c.w, c.to + row * Pictures::kW);
            }
        }
        benchmark::DoNotOptimize(frame.data());
    }
    state.counters["copied"] = static_cast<double>(copies.size());
}
BENCHMARK(BM_CopyPicturesFloor)->Arg(10000)->ArgName("sprites")->Unit(benchmark::kMillisecond);

// A whole frame of a stage as the game draws it (stars, bullets, lasers, the look, the
// interface) 25 seconds in, into a 500 × 888 software surface: range(1) 0 by SDL's software
// renderer (geometry, blits and the look through SDL), 1 drawn in memory by our own code.
// Compare the two in one run with --benchmark_enable_random_interleaving=true.
void BM_DrawStageFrame(benchmark::State& state) {
    cf::Log::setEchoToStderr(false);
    cf::ScratchFolder scratch;
    cf::RunOptions options;
    options.scene = "SampleScene";
    options.stage = static_cast<int>(state.range(0));
    options.view = true;
    options.seed = 7;
    options.dataDir = scratch.path();
    std::unique_ptr<cf::Session> session = cf::startSession(options, false);
    cf::Engine& engine = *session->engine;
    cf::openFirstScene(engine, options);
    for (int i = 0; i < 1500; ++i) engine.frame(options.dt);

    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, 500, 888, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    {
        cf::SceneRenderer scene(renderer, engine.assetDir() / "art");
        if (state.range(1) != 0) scene.setTargetSurface(surface);
        scene.compositor().setThreads(1);
        scene.prepareTexts(engine, {0, 0, 500, 888});
        auto frame = [&] {
            scene.draw(engine, {0, 0, 500, 888});
            SDL_RenderFlush(renderer);
            benchmark::DoNotOptimize(surface->pixels);
        };
        frame();
        const uint64_t allocationsBefore = cf::allocationsSoFar();
        for (auto _ : state) frame();
        reportAllocationsPerFrame(state, allocationsBefore);
        const cf::SceneRenderer::Stats& st = scene.stats();
        state.counters["sprites"] = st.sprites;
        state.counters["fallback"] = st.fallbackSprites;
        state.counters["draws"] = st.draws;
    }
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
}
BENCHMARK(BM_DrawStageFrame)
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({23, 0})
    ->Args({23, 1})
    ->ArgNames({"stage", "in_memory"})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
