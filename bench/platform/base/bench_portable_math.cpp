// The cost of a call of each portable function beside the C library's, over a few thousand
// angles and values of the size the patterns use.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "platform/base/portable_math.h"

namespace cf {
namespace {

// The multiplier is odd, so i times it modulo 4096 hits each of 0 to 4095 once: evenly spaced
// inputs in scattered order, low included and high not. For -20 to 20, i = 1 gives 2481 and so
// about 4.23.
std::vector<float> values(float low, float high) {
    std::vector<float> v(4096);
    for (size_t i = 0; i < v.size(); ++i) {
        v[i] = low + (high - low) * static_cast<float>(i * 2654435761U % 4096) / 4096;
    }
    return v;
}

template <class F>
void unary(benchmark::State& state, float low, float high, F f) {
    const std::vector<float> v = values(low, high);
    for (auto _ : state) {
        float sum = 0;
        // Summing uses every result, so with the sum kept alive below the calls can't be dropped
        // as dead code.
        for (float x : v) sum += f(x);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(v.size()));
}

// Twenty radians is just over three turns each way, so angles outside one turn are timed too.
void BM_PortableSin(benchmark::State& s) {
    unary(s, -20, 20, [](float x) { return portable::sin(x); });
}
void BM_LibrarySin(benchmark::State& s) {
    unary(s, -20, 20, [](float x) { return std::sin(x); });
}
// The second argument falls from 5.5 to about -2.5, changing sign at x = 1.5, so three quadrants
// are covered.
void BM_PortableAtan2(benchmark::State& s) {
    unary(s, -4, 4, [](float x) { return portable::atan2(x, 1.5f - x); });
}
void BM_LibraryAtan2(benchmark::State& s) {
    unary(s, -4, 4, [](float x) { return std::atan2(x, 1.5f - x); });
}
void BM_PortableExp(benchmark::State& s) {
    unary(s, -10, 10, [](float x) { return portable::exp(x); });
}
void BM_LibraryExp(benchmark::State& s) {
    unary(s, -10, 10, [](float x) { return std::exp(x); });
}
// Bases start at 0 and are never negative; the exponent stays 3.
void BM_PortablePow(benchmark::State& s) {
    unary(s, 0, 3, [](float x) { return portable::pow(x, 3.0f); });
}
void BM_LibraryPow(benchmark::State& s) {
    unary(s, 0, 3, [](float x) { return std::pow(x, 3.0f); });
}
BENCHMARK(BM_PortableSin);
BENCHMARK(BM_LibrarySin);
BENCHMARK(BM_PortableAtan2);
BENCHMARK(BM_LibraryAtan2);
BENCHMARK(BM_PortableExp);
BENCHMARK(BM_LibraryExp);
BENCHMARK(BM_PortablePow);
BENCHMARK(BM_LibraryPow);

}  // namespace
}  // namespace cf

BENCHMARK_MAIN();
