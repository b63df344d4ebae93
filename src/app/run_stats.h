#pragma once
// The runner's statistics of a run: the CPU time of every physics step and every frame, the
// peak numbers of active bullets and of waiting routines, and the heap allocations made inside
// the physics steps once the first second of game time has passed (the warm-up, when pools and
// routine frames are still being made).

#include <cstdint>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/engine.h"

namespace cf {

class RunStats final : public StepObserver {
public:
    static constexpr double kWarmUpSeconds = 1.0;

    explicit RunStats(Engine& engine);
    ~RunStats() override;
    RunStats(const RunStats&) = delete;
    RunStats& operator=(const RunStats&) = delete;

    void stepBegins() override;
    void stepEnds() override;
    // Around each engine.frame().
    void frameBegins();
    void frameEnds();

    // min, median, p99, max in microseconds; the counts and peaks.
    nlohmann::json toJson() const;

    uint32_t peakBullets() const { return peakBullets_; }

private:
    static double cpuMicros();

    Engine& engine_;
    std::vector<float> stepMicros_;
    std::vector<float> frameMicros_;
    double stepStart_ = 0;
    double frameStart_ = 0;
    uint64_t allocationsAtStep_ = 0;
    uint64_t warmSteps_ = 0;
    uint64_t warmAllocations_ = 0;
    uint64_t warmMaxInOneStep_ = 0;
    uint32_t peakBullets_ = 0;
    size_t peakRoutines_ = 0;
};

// Active bullets now (pool copies in play, not templates).
uint32_t countActiveBullets(Engine& engine);

}  // namespace cf
