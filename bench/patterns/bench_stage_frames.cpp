// The exponential stage (23) played whole in view mode, frame by frame, with every frame drawn in
// the software renderer at 500 × 888 as the window would: the worst frame (logic plus drawing)
// over the stage against the median frame of its first two seconds (one bullet: the floor of a
// frame of this stage), the worst frame of the last second (the largest population), and the
// population at 5, 10, 20 and 30 seconds. The frame that fills the
// pool with its first 1024 copies is reported on its own. With `prepared` 1 the scene's texts are
// rendered as it loads, as the window does; with 0 each is rendered in the frame that first
// shows it (the clear view's, after the countdown).
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <vector>

#include "app/startup.h"
#include "bullets/bullet_move.h"
#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/render/scene_renderer.h"
#include "platform/ui/fonts.h"

namespace {

using Clock = std::chrono::steady_clock;

// The countdown runs out at 30 s: frames before it are play.
constexpr size_t kPlayFrames = 29 * 60 + 50;

double msSince(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

int population(cf::Engine& engine) {
    int n = 0;
    engine.forEach<cf::BulletMove>([&](cf::BulletMove& b) {
        n += !b.gameObject().isTemplate() && b.gameObject().activeSelf();
    });
    return n;
}

void BM_StageFrames(benchmark::State& state) {
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    cf::Log::setEchoToStderr(false);
    const auto data = std::filesystem::temp_directory_path() / "curvefire_bench_stage_frames";
    std::filesystem::create_directories(data);
    for (auto _ : state) {
        cf::RunOptions options;
        options.headless = true;
        options.scene = "ViewModeStage";
        options.stage = static_cast<int>(state.range(0));
        options.view = true;
        options.seed = 7;
        options.dataDir = data;
        auto session = cf::startSession(options, false);
        cf::Engine& engine = *session->engine;
        SDL_Surface* surface =
            SDL_CreateRGBSurfaceWithFormat(0, 500, 888, 32, SDL_PIXELFORMAT_ARGB8888);
        SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
        {
            cf::SceneRenderer scene(renderer, engine.assetDir() / "art");
            scene.setTargetSurface(surface);
            const int prepare = engine.addSceneLoadedListener([&](const std::string&) {
                if (state.range(1)) scene.prepareTexts(engine, {0, 0, 500, 888});
            });
            const auto loadStart = Clock::now();
            cf::openFirstScene(engine, options);
            state.counters["load_ms"] = msSince(loadStart);
            const int frames = 31 * 60;
            std::vector<double> logic, draw;
            // Lines the font renders after the scene has loaded: each one a frame pays for.
            size_t linesInPlay = 0, linesCleared = 0;
            auto fontCalls = [&] {
                const cf::FontCache::Stats s = scene.fonts()->stats();
                return s.hits + s.misses;
            };
            std::vector<int> pop;
            for (int f = 1; f <= frames; ++f) {
                auto t0 = Clock::now();
                engine.frame(1.0 / 60);
                logic.push_back(msSince(t0));
                t0 = Clock::now();
                const size_t linesBefore = fontCalls();
                scene.draw(engine, {0, 0, 500, 888});
                SDL_RenderFlush(renderer);
                draw.push_back(msSince(t0));
                (static_cast<size_t>(f) <= kPlayFrames ? linesInPlay : linesCleared) +=
                    fontCalls() - linesBefore;
                if (f % 300 == 0 || f == frames) pop.push_back(population(engine));
            }
            // The pool is filled when the stage's enemy starts, in the first frames.
            size_t fill = 0;
            for (size_t f = 0; f < 10; ++f) {
                if (logic[f] > logic[fill]) fill = f;
            }
            engine.removeSceneLoadedListener(prepare);
            double worst = 0, worstLogic = 0, worstDraw = 0, worstLast = 0, worstPlay = 0;
            double worstCleared = 0;
            size_t worstAt = 0;
            for (size_t f = 0; f < logic.size(); ++f) {
                if (f == fill) continue;
                if (logic[f] + draw[f] > worst) worstAt = f;
                worst = std::max(worst, logic[f] + draw[f]);
                if (f + 60 >= logic.size()) worstLast = std::max(worstLast, logic[f] + draw[f]);
                // Before the countdown's end, where the clear view first draws its texts.
                if (f < kPlayFrames) worstPlay = std::max(worstPlay, logic[f] + draw[f]);
                if (f >= kPlayFrames) worstCleared = std::max(worstCleared, logic[f] + draw[f]);
                worstLogic = std::max(worstLogic, logic[f]);
                worstDraw = std::max(worstDraw, draw[f]);
            }
            std::vector<double> start;
            for (size_t f = 10; f < 120; ++f) start.push_back(logic[f] + draw[f]);
            std::nth_element(start.begin(), start.begin() + start.size() / 2, start.end());
            state.counters["worst_frame_ms"] = worst;
            state.counters["worst_frame_at"] = static_cast<double>(worstAt + 1);
            state.counters["worst_last_second_ms"] = worstLast;
            state.counters["worst_play_frame_ms"] = worstPlay;
            state.counters["worst_cleared_frame_ms"] = worstCleared;
            state.counters["text_lines_in_play"] = static_cast<double>(linesInPlay);
            state.counters["text_lines_cleared"] = static_cast<double>(linesCleared);
            state.counters["worst_logic_ms"] = worstLogic;
            state.counters["worst_draw_ms"] = worstDraw;
            state.counters["floor_frame_ms"] = start[start.size() / 2];
            state.counters["fill_frame_ms"] = logic[fill] + draw[fill];
            state.counters["pop_5s"] = pop[0];
            state.counters["pop_10s"] = pop[1];
            state.counters["pop_20s"] = pop[3];
            state.counters["pop_30s"] = pop[5];
        }
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
    }
}
// The lattice with its lasers, the exponential growth, and the finale.
BENCHMARK(BM_StageFrames)
    ->ArgsProduct({{22, 23, 24}, {0, 1}})
    ->ArgNames({"stage", "prepared"})
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
