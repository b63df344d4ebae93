/*
 * Measures what a run costs: the time and allocations of each physics step and frame, and the
 * peaks of active bullets and waiting routines. The constructor registers the object as the
 * engine's step observer, and the destructor clears that registration, so the engine must outlive
 * it. Each begin call stores a starting clock and allocation count that the matching end call
 * subtracts, so the calls must come in pairs. Timings cover the whole run, whereas allocations
 * count only after the warm-up.
 */
#include "app/run_stats.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "app/allocation_count.h"
#include "bullets/bullet_move.h"

namespace cf {

namespace {

// Takes a copy, so sorting leaves the recorded order alone. No samples gives JSON null.
Json summary(std::vector<float> micros) {
    if (micros.empty()) return nullptr;
    std::sort(micros.begin(), micros.end());
    auto at = [&](double q) {
        // Nearest rank, turned into an index: of 10 samples, the median is ceil(5) - 1 = 4, the
        // fifth smallest, and p99 is ceil(9.9) - 1 = 9, the largest.
        auto i = static_cast<size_t>(std::ceil(q * static_cast<double>(micros.size())));
        return micros[std::min(micros.size() - 1, i == 0 ? 0 : i - 1)];
    };
    return {
        {"min", micros.front()}, {"median", at(0.5)}, {"p99", at(0.99)}, {"max", micros.back()}};
}

}  // namespace

uint32_t countActiveBullets(Engine& engine) {
    uint32_t n = 0;
    engine.forEach<BulletMove>([&](BulletMove& b) {
        if (b.gameObject().activeInHierarchy()) ++n;
    });
    return n;
}

RunStats::RunStats(Engine& engine) : engine_(engine) {
    // Room for a long run up front, so recording a step does not allocate while it is counted.
    stepMicros_.reserve(1 << 16);
    frameMicros_.reserve(1 << 16);
    engine_.setStepObserver(this);
}

RunStats::~RunStats() { engine_.setStepObserver(nullptr); }

double RunStats::cpuMicros() {
    timespec t{};
#ifdef __EMSCRIPTEN__
    // A page has no CPU clock; its one thread's wall time is the nearest to one.
    clock_gettime(CLOCK_MONOTONIC, &t);
#else
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
#endif
    // 2 s and 500,000 ns give 2,000,500. Only the difference between two readings is used.
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

void RunStats::stepBegins() {
    steps_.atStart = allocationsSoFar();
    stepStart_ = cpuMicros();
}

void RunStats::stepEnds() {
    // The clock is read before any bookkeeping, which therefore stays out of the measured time.
    const double spent = cpuMicros() - stepStart_;
    if (engine_.time() > kWarmUpSeconds) steps_.add(allocationsSoFar());
    stepMicros_.push_back(static_cast<float>(spent));
}

void RunStats::frameBegins() {
    // Decided at the start, so a frame during which the warm-up ends is left out whole.
    frameWarm_ = engine_.time() > kWarmUpSeconds;
    objectsAtFrame_ = engine_.objectsMade();
    frames_.atStart = allocationsSoFar();
    frameStart_ = cpuMicros();
}

void RunStats::frameEnds() {
    const double spent = cpuMicros() - frameStart_;
    if (frameWarm_) {
        const uint64_t made = frames_.add(allocationsSoFar());
        if (engine_.objectsMade() != objectsAtFrame_) {
            // A pool growing: new objects have their own memory.
            ++framesMakingObjects_;
        } else {
            steadyAllocations_ += made;
            // Zero means none found yet, and toJson writes it as null.
            if (made && !firstSteadyAllocation_) firstSteadyAllocation_ = engine_.frameCount();
        }
    }
    frameMicros_.push_back(static_cast<float>(spent));
    peakBullets_ = std::max(peakBullets_, countActiveBullets(engine_));
    peakRoutines_ = std::max(peakRoutines_, engine_.scheduler().waitingCount());
}

Json RunStats::toJson() const {
    Json allocations = nullptr;
    // Without allocation counting the whole block stays null, so that zeros are not mistaken for a
    // measurement.
    if (countingAllocations()) {
        allocations = {{"steps", steps_.count},
                       {"total", steps_.allocations},
                       {"perStep", steps_.count ? static_cast<double>(steps_.allocations) /
                                                      static_cast<double>(steps_.count)
                                                : 0.0},
                       {"maxInOneStep", steps_.maxInOne},
                       {"frames", frames_.count},
                       {"inFrames", frames_.allocations},
                       {"maxInOneFrame", frames_.maxInOne},
                       {"framesMakingObjects", framesMakingObjects_},
                       {"inFramesMakingNoObjects", steadyAllocations_},
                       {"firstAllocatingFrameMakingNoObjects",
                        firstSteadyAllocation_ ? Json(firstSteadyAllocation_) : Json(nullptr)}};
    }
    return {{"frames", frameMicros_.size()},        {"physicsSteps", stepMicros_.size()},
            {"stepMicros", summary(stepMicros_)},   {"frameMicros", summary(frameMicros_)},
            {"peakBullets", peakBullets_},          {"peakRoutines", peakRoutines_},
            {"allocationsAfterWarmUp", allocations}};
}

}  // namespace cf
