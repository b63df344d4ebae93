/*
 * Collects the timing of a windowed run and reports it as JSON or as one line of text. Counting
 * begins at start(); each presented() call then adds one sample per series, and both reports work
 * from those samples and the start marks. Times come in as seconds and are kept as milliseconds.
 * The caller passes in the clock and CPU readings, so the start and report values must come from
 * the same sources.
 */
#include "app/window_stats.h"

#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace cf {

namespace {

// Enough for an hour at 60 frames a second before a vector grows.
constexpr size_t kReserve = 1 << 18;

// The frame-interval histogram's upper edges in milliseconds: on time at 60 Hz is the second.
constexpr float kEdges[] = {12, 18, 25, 34, 50};

// Takes its own copy because nth_element reorders the values. The rank is cut down to a whole
// index and capped at the last: for 4 values, q 0.5 picks index 2, the upper of the middle pair,
// with no averaging.
float quantile(std::vector<float> v, double q) {
    if (v.empty()) return 0;
    const size_t at =
        std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())));
    std::nth_element(v.begin(), v.begin() + static_cast<ptrdiff_t>(at), v.end());
    return v[at];
}

float round2(double v) { return static_cast<float>(std::round(v * 100) / 100); }

// With no samples the result is JSON null, which also keeps min_element from being dereferenced on
// an empty range.
nlohmann::json distribution(const std::vector<float>& v) {
    if (v.empty()) return nullptr;
    return {{"min", round2(*std::min_element(v.begin(), v.end()))},
            {"median", round2(quantile(v, 0.5))},
            {"p90", round2(quantile(v, 0.9))},
            {"p99", round2(quantile(v, 0.99))},
            {"max", round2(*std::max_element(v.begin(), v.end()))}};
}

double mean(const std::vector<float>& v) {
    double sum = 0;
    for (float x : v) sum += x;
    return v.empty() ? 0 : sum / static_cast<double>(v.size());
}

}  // namespace

// Only the difference between two readings has a meaning here.
double processCpuSeconds() {
    timespec t{};
#ifdef __EMSCRIPTEN__
    clock_gettime(CLOCK_MONOTONIC, &t);  // as RunStats: a page has no CPU clock
#else
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
#endif
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

WindowStats::WindowStats() {
    for (auto* v : {&intervals_, &logic_, &draw_, &present_}) v->reserve(kReserve);
}

void WindowStats::start(double now, double cpuSeconds) {
    started_ = true;
    startTime_ = now;
    startCpu_ = cpuSeconds;
    // A negative value marks that there is no earlier present to measure from.
    last_ = -1;
    presents_ = 0;
    // Clearing keeps the reserved capacity, so a restart does not give up the room set aside in
    // the constructor.
    for (auto* v : {&intervals_, &logic_, &draw_, &present_}) v->clear();
}

void WindowStats::presented(double at, double logic, double draw, double present) {
    if (!started_) return;
    ++presents_;
    // The first present after a start has no interval, so N presents give N - 1 intervals.
    if (last_ >= 0) intervals_.push_back(static_cast<float>((at - last_) * 1000));
    last_ = at;
    logic_.push_back(static_cast<float>(logic * 1000));
    draw_.push_back(static_cast<float>(draw * 1000));
    present_.push_back(static_cast<float>(present * 1000));
}

nlohmann::json WindowStats::toJson(double now, double cpuSeconds) const {
    if (!started_) return nlohmann::json::object();
    const double wall = now - startTime_;
    nlohmann::json histogram = nlohmann::json::array();
    float lower = 0;
    for (size_t i = 0; i <= std::size(kEdges); ++i) {
        const float upper = i < std::size(kEdges) ? kEdges[i] : INFINITY;
        // Each bin includes its lower edge and excludes its upper, so 18 ms counts in 18 to 25 and
        // no interval is counted twice.
        const auto n = std::count_if(intervals_.begin(), intervals_.end(),
                                     [&](float x) { return x >= lower && x < upper; });
        nlohmann::json bin = {{"from_ms", lower}, {"frames", n}};
        // JSON has no infinity; the open last bin gets a null upper edge.
        bin["to_ms"] = std::isinf(upper) ? nlohmann::json(nullptr) : nlohmann::json(upper);
        histogram.push_back(bin);
        lower = upper;
    }
    // The three series grow together, so the sum of their means is the mean work per frame.
    const double busy = mean(logic_) + mean(draw_) + mean(present_);
    return {{"seconds", round2(wall)},
            {"presents", presents_},
            {"presents_per_second", wall > 0 ? round2(static_cast<double>(presents_) / wall) : 0},
            {"interval_ms", distribution(intervals_)},
            {"interval_histogram", histogram},
            {"logic_ms", distribution(logic_)},
            {"draw_ms", distribution(draw_)},
            {"present_ms", distribution(present_)},
            {"busy_ms_mean", round2(busy)},
            {"cpu_seconds", round2(cpuSeconds - startCpu_)},
            {"cpu_share", wall > 0 ? round2((cpuSeconds - startCpu_) / wall) : 0}};
}

std::string WindowStats::summary(double now, double cpuSeconds) const {
    // Without a start there is no start time to subtract.
    if (!started_)
        return "window: closed while its drawing path was being timed; no frames counted";
    const double wall = now - startTime_;
    char line[320];
    std::snprintf(
        line, sizeof line,
        "window: %llu frames in %.1f s (%.1f a second); between presents median %.1f "
        "ms, p99 %.1f ms, max %.1f ms; CPU %.0f %% of a core; a frame: logic %.2f ms, "
        "drawing %.2f ms, present %.2f ms (means)",
        static_cast<unsigned long long>(presents_), wall,
        wall > 0 ? static_cast<double>(presents_) / wall : 0.0, quantile(intervals_, 0.5),
        quantile(intervals_, 0.99),
        intervals_.empty() ? 0.0f : *std::max_element(intervals_.begin(), intervals_.end()),
        wall > 0 ? 100 * (cpuSeconds - startCpu_) / wall : 0.0, mean(logic_), mean(draw_),
        mean(present_));
    return line;
}

}  // namespace cf
