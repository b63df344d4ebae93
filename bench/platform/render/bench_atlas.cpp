// Start-up cost of rasterising and packing every picture of the game, and of readying the atlas
// for drawing when the cache holds it (every start but the first).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "platform/render/atlas.h"
#include "platform/render/scene_renderer.h"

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

// What the window's start-up waits for: the cached atlas read and checked, the compositor's
// pictures and the premultiplied pixels made.
void BM_PrepareCachedAtlas(benchmark::State& state) {
    namespace fs = std::filesystem;
    const fs::path art = fs::path(CURVEFIRE_ASSET_DIR) / "art";
    const fs::path cache =
        fs::temp_directory_path() / ("curvefire-bench-atlas-" + std::to_string(::getpid()));
    if (!cf::prepareAtlas(art, cache, 1).error.empty()) {
        state.SkipWithError("the atlas cannot be built");
        return;
    }
    size_t pixels = 0;
    for (auto _ : state) {
        cf::PreparedAtlas prepared = cf::prepareAtlas(art, cache, 1);
        pixels = prepared.premultiplied.size();
        benchmark::DoNotOptimize(prepared.pictures.pixels.data());
    }
    state.counters["atlas_pixels"] = static_cast<double>(pixels);
    fs::remove_all(cache);
}
BENCHMARK(BM_PrepareCachedAtlas)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
