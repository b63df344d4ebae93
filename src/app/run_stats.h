#pragma once
// The runner's statistics of a run: the CPU time of every physics step and every frame, the
// peak numbers of active bullets and of waiting routines, and the heap allocations the logic
// thread makes inside the physics steps and inside whole frames (steps, reactions, routines and
// drawing, when the runner draws) once the first second of game time has passed (the warm-up,
// when pools, routine frames and caches are still being made). Frames in which a pool grows
// (objects are made) are told apart: a new object brings its own memory.

#include <algorithm>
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
    // Allocations over a window (a physics step, a frame), counted once warmed up.
    struct Window {
        uint64_t atStart = 0;
        uint64_t count = 0;
        uint64_t allocations = 0;
        uint64_t maxInOne = 0;
        uint64_t add(uint64_t now) {
            const uint64_t made = now - atStart;
            ++count;
            allocations += made;
            maxInOne = std::max(maxInOne, made);
            return made;
        }
    };
    Window steps_;
    bool frameWarm_ = false;
    Window frames_;
    uint64_t objectsAtFrame_ = 0;
    uint64_t framesMakingObjects_ = 0;
    uint64_t steadyAllocations_ = 0;      // in the frames that made no object
    uint64_t firstSteadyAllocation_ = 0;  // the frame; 0: none
    uint32_t peakBullets_ = 0;
    size_t peakRoutines_ = 0;
};

// Active bullets now (pool copies in play, not templates).
uint32_t countActiveBullets(Engine& engine);

}  // namespace cf
