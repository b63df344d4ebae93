#pragma once
// The window's own statistics: how evenly frames reach the display (the time between presents),
// where each presented frame's time goes (logic, drawing, the present itself; the rest is spent
// asleep until the next frame is due) and the process CPU time as a share of one core. Written
// to the dump under stats.window and summed up in the log when the window closes.

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace cf {

// CPU seconds of the whole process, every thread (a GL driver's and the audio mixer's) included.
double processCpuSeconds();

class WindowStats {
public:
    WindowStats();

    // Counting starts (again) here: after the drawing path is chosen.
    void start(double now, double cpuSeconds);
    bool started() const { return started_; }
    // A presented frame: when the present returned, and the seconds spent on the logic frames it
    // shows (drawing excluded), on drawing and on the present.
    void presented(double at, double logic, double draw, double present);
    // The time away (hidden window) is not the display's pace.
    void paused() { last_ = -1; }

    nlohmann::json toJson(double now, double cpuSeconds) const;
    // One line for the log.
    std::string summary(double now, double cpuSeconds) const;

private:
    bool started_ = false;
    double startTime_ = 0, startCpu_ = 0, last_ = -1;
    uint64_t presents_ = 0;
    std::vector<float> intervals_, logic_, draw_, present_;  // milliseconds
};

}  // namespace cf
