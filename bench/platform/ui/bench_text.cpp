// Text layout and line rendering with the real Japanese font.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/fonts.h"
#include "platform/ui/text_layout.h"

namespace {

constexpr int kPixelSize = 32;
constexpr float kWidth = 640;  // a text box on the 720 px wide reference canvas

// Cut to 400 code points.
std::string japaneseParagraph() {
    const std::string source =
        "夜空に浮かぶ曲線は、どれも数式から生まれた弾の道すじだ。「よけられるかな？」と思った"
        "ら、まずは落ち着いて、ゆっくり動こう。ちょっとした隙間（すきま）が、必ずどこかにある。"
        "ステージをクリアすると、その曲線の式が画面に表示される…あなたは全部集められるだろうか。"
        "バラ曲線、リサージュ、トロコイド、アステロイド――名前は難しくても、動きはきれいだ。"
        "ショットボタンを押すと、自機の周りに小さなバリアが出る。使いどころが肝心（かんじん）。";
    std::string out;
    size_t points = 0;
    while (points < 400) {
        for (size_t i = 0; i < source.size() && points < 400;) {
            size_t n = 1;
            while (i + n < source.size() &&
                   (static_cast<unsigned char>(source[i + n]) & 0xC0) == 0x80) {
                ++n;
            }
            out.append(source, i, n);
            i += n;
            ++points;
        }
    }
    return out;
}

cf::FontCache& fonts() {
    static cf::FontCache cache(cf::findJapaneseFont());
    return cache;
}

// Laying the same text out again (widths remembered by the cache).
void BM_BreakLinesJapanese400(benchmark::State& state) {
    const std::string text = japaneseParagraph();
    size_t calls = 0;
    const cf::MeasureFn measure = [&](std::string_view s) {
        ++calls;
        return fonts().measure(s, kPixelSize);
    };
    size_t lines = 0;
    for (auto _ : state) {
        auto laid = cf::breakLines(text, kWidth, measure);
        lines = laid.size();
        benchmark::DoNotOptimize(laid);
    }
    state.counters["lines"] = static_cast<double>(lines);
    state.counters["measures"] =
        benchmark::Counter(static_cast<double>(calls), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_BreakLinesJapanese400)->Unit(benchmark::kMicrosecond);

// Runs `layout` once per iteration with a fresh font cache, opened and closed untimed: the first
// layout of a text, with no width remembered yet.
template <class Layout>
void withColdCache(benchmark::State& state, Layout layout) {
    const cf::FontFace face = fonts().face();
    for (auto _ : state) {
        state.PauseTiming();
        auto cache = std::make_unique<cf::FontCache>(face);
        cache->get(kPixelSize);
        state.ResumeTiming();
        layout(*cache);
        state.PauseTiming();
        cache.reset();
        state.ResumeTiming();
    }
}

void BM_BreakLinesJapanese400Cold(benchmark::State& state) {
    const std::string text = japaneseParagraph();
    withColdCache(state, [&](cf::FontCache& cache) {
        benchmark::DoNotOptimize(cf::breakLines(text, kWidth, cache.measurer(kPixelSize)));
    });
}
BENCHMARK(BM_BreakLinesJapanese400Cold)->Unit(benchmark::kMicrosecond);

// For comparison, also from a cold cache: re-measuring the whole candidate line at every
// opportunity instead of adding up piece widths.
void BM_BreakLinesJapanese400RemeasuringCold(benchmark::State& state) {
    const std::string text = japaneseParagraph();
    withColdCache(state, [&](cf::FontCache& cache) {
        std::vector<std::string> lines;
        size_t start = 0;
        size_t last = 0;
        std::vector<size_t> ops = cf::lineBreakOpportunities(text);
        ops.push_back(text.size());
        for (size_t op : ops) {
            const std::string_view candidate = std::string_view(text).substr(start, op - start);
            if (last > start && cache.measure(candidate, kPixelSize) > kWidth) {
                lines.emplace_back(text, start, last - start);
                start = last;
            }
            last = op;
        }
        lines.emplace_back(text, start);
        benchmark::DoNotOptimize(lines);
    });
}
BENCHMARK(BM_BreakLinesJapanese400RemeasuringCold)->Unit(benchmark::kMicrosecond);

void BM_LineBreakOpportunities400(benchmark::State& state) {
    const std::string text = japaneseParagraph();
    for (auto _ : state) benchmark::DoNotOptimize(cf::lineBreakOpportunities(text));
}
BENCHMARK(BM_LineBreakOpportunities400)->Unit(benchmark::kMicrosecond);

void BM_RenderLineCached(benchmark::State& state) {
    const std::string line = "スコア 1234567  ハイスコア 9876543";
    fonts().renderLine(line, kPixelSize);
    for (auto _ : state) benchmark::DoNotOptimize(fonts().renderLine(line, kPixelSize));
}
BENCHMARK(BM_RenderLineCached);

// Every line new: render, insert, and (after the first 512) evict.
void BM_RenderLineUncached(benchmark::State& state) {
    int n = 0;
    std::string line;
    for (auto _ : state) {
        line = "スコア " + std::to_string(n++) + "  ハイスコア 9876543";
        benchmark::DoNotOptimize(fonts().renderLine(line, kPixelSize));
    }
}
BENCHMARK(BM_RenderLineUncached)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
