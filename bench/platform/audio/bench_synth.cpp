// Rendering cost of each shipped MML file (text to PCM, and PCM to WAV bytes).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/audio/synth.h"

namespace {

std::string readMusic(const std::string& name) {
    // Binary mode keeps the bytes as stored, with no newline translation; a file that cannot be
    // opened reads as an empty string.
    std::ifstream in(std::filesystem::path(CURVEFIRE_ASSET_DIR) / "music" / (name + ".mml"),
                     std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void BM_RenderMml(benchmark::State& state, const std::string& name) {
    const std::string text = readMusic(name);
    double seconds = 0.0;
    for (auto _ : state) {
        cf::Pcm pcm = cf::renderMml(text);
        seconds = pcm.seconds();
        benchmark::DoNotOptimize(pcm.samples.data());
    }
    state.counters["audio_s"] = seconds;
    // Audio seconds made over all iterations, divided by the measured time: 10 renders of a 60 s
    // piece in 0.2 s give 600 / 0.2 = 3000.
    state.counters["x_realtime"] = benchmark::Counter(
        seconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_ToWav(benchmark::State& state) {
    // Rendered once before the loop, so the timing covers the WAV conversion alone.
    cf::Pcm pcm = cf::renderMml(readMusic("stage3"));
    for (auto _ : state) benchmark::DoNotOptimize(cf::toWav(pcm).data());
}

// The initialiser runs before main, so these benchmarks are registered by the time BENCHMARK_MAIN
// looks for them; the 0 only gives the constant a value.
const int registered = [] {
    for (const char* name : {"menu", "stage1", "stage2", "stage3", "stage4", "stage5", "se_hit",
                             "se_clear", "se_button"}) {
        benchmark::RegisterBenchmark((std::string("BM_RenderMml/") + name).c_str(), BM_RenderMml,
                                     std::string(name))
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("BM_ToWav/stage3", BM_ToWav)->Unit(benchmark::kMillisecond);
    return 0;
}();

}  // namespace

BENCHMARK_MAIN();
