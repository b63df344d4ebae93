// The dump of a deep tree against the dump of a flat one with as many objects: the chain's cost
// per object should stay near the flat tree's (its paths are longer, so the output is too), not
// grow with the depth. Compare the chain's time per byte of output with the flat tree's, in the
// same run.

#include <benchmark/benchmark.h>

#include "app/dump.h"
#include "platform/core/engine.h"

namespace cf {
namespace {

void dumpTree(benchmark::State& state, bool chain) {
    Engine engine(Engine::Options{"/nonexistent", {500, 888}});
    const auto count = static_cast<int>(state.range(0));
    GameObject* parent = nullptr;
    for (int i = 0; i < count; ++i) {
        GameObject* o = engine.createObject("o", chain ? parent : nullptr);
        if (chain) parent = o;
    }
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string text = dumpState(engine).dump();
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
    state.counters["objects"] = count;
}

void BM_DumpFlat(benchmark::State& state) { dumpTree(state, false); }
void BM_DumpChain(benchmark::State& state) { dumpTree(state, true); }
BENCHMARK(BM_DumpFlat)->Arg(250)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DumpChain)->Arg(250)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace cf

BENCHMARK_MAIN();
