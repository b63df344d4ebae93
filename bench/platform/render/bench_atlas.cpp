// Start-up cost of rasterising and packing every picture of the game.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "platform/render/atlas.h"

namespace {

void BM_AtlasBuild(benchmark::State& state) {
    // Benchmark arguments are whole numbers, so the scale arrives times ten: 10 becomes 1.0 and 20
    // becomes 2.0.
    const float scale = static_cast<float>(state.range(0)) / 10.0f;
    const std::filesystem::path art = std::filesystem::path(CURVEFIRE_ASSET_DIR) / "art";
    int w = 0, h = 0;
    for (auto _ : state) {
        // Constructed inside the loop so that no iteration reuses an earlier atlas; its
        // destruction is timed too.
        cf::Atlas atlas;
        atlas.build(art, scale);
        w = atlas.surface()->w;
        h = atlas.surface()->h;
        benchmark::DoNotOptimize(atlas.surface()->pixels);
    }
    state.counters["atlas_w"] = w;
    state.counters["atlas_h"] = h;
}
BENCHMARK(BM_AtlasBuild)->Arg(10)->Arg(20)->ArgName("scale_x10")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
