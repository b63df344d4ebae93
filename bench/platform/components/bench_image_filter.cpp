// A camera's full-screen look on a 500 × 888 frame: drawn through SDL's software renderer as the
// window's software path draws it today, against the same look computed in memory in one pass.
// Run once with --benchmark_enable_random_interleaving=true so both sides share the noise.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "platform/components/image_filter.h"

namespace {

constexpr int kW = 500, kH = 888;

// Bright curves on a dark field, roughly what a busy stage shows.
std::vector<uint32_t> busyFrame() {
    std::vector<uint32_t> px(static_cast<size_t>(kW) * kH);
    std::mt19937 rng(3);
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            const bool bright =
                (x * 7 + y * 3) % 23 < 4 || (x - 250) * (x - 250) + (y - 444) * (y - 444) < 9000;
            const uint32_t c = bright ? rng() | 0x00808080u : (rng() & 0x00181830u);
            px[static_cast<size_t>(y) * kW + x] = 0xff000000u | c;
        }
    }
    return px;
}

const char* effectName(int64_t look) { return look == 1 ? "normal" : "hard"; }

// range(0): 1 normal, 2 hard.
void BM_LookThroughSdl(benchmark::State& state) {
    const std::vector<uint32_t> frame = busyFrame();
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    // The camera's picture is a target texture, as the scene renderer keeps it.
    SDL_Texture* texture =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, kW, kH);
    SDL_UpdateTexture(texture, nullptr, frame.data(), kW * 4);
    const SDL_Rect all{0, 0, kW, kH};
    {
        cf::FilterPainter painter(renderer);
        const char* effect = effectName(state.range(0));
        painter.apply(effect, 1, texture, all, all);  // the vignette is made here
        SDL_RenderFlush(renderer);
        for (auto _ : state) {
            painter.apply(effect, 1, texture, all, all);
            SDL_RenderFlush(renderer);
            benchmark::DoNotOptimize(surface->pixels);
        }
    }
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
    state.SetLabel(effectName(state.range(0)));
}
BENCHMARK(BM_LookThroughSdl)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// range(0): 1 normal, 2 hard; range(1): the loop (0 the per-pixel reference, 1 four pixels at a
// time).
void BM_LookInMemory(benchmark::State& state) {
    const std::vector<uint32_t> frame = busyFrame();
    std::vector<uint32_t> out(frame.size());
    const cf::Look look = state.range(0) == 1 ? cf::Look::Normal : cf::Look::Hard;
    const auto loop = static_cast<cf::LookLoop>(state.range(1));
    if (loop > cf::fastestLookLoop()) {
        state.SkipWithError("this processor lacks the loop's instructions");
        return;
    }
    cf::applyLookRows(look, 1, frame.data(), kW, out.data(), kW, kW, kH, 0, kH, loop);
    for (auto _ : state) {
        cf::applyLookRows(look, 1, frame.data(), kW, out.data(), kW, kW, kH, 0, kH, loop);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetLabel(effectName(state.range(0)));
}
BENCHMARK(BM_LookInMemory)->ArgsProduct({{1, 2}, {0, 1, 2}})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
