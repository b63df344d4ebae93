#pragma once
// The window's logic clock. Every engine frame is 1/60 s of unscaled time, as it is headless, so
// frame-counted motion plays the same on every display and a window run replays headless. The
// display presents at its own rate: at each present the pacer says how many logic frames real
// time has made due: none on a fast display (the latest frame is shown again), two on a 30 Hz
// one, and at most kMaxCatchUp after a stall, beyond which the rest is dropped and the game
// slows instead of skipping logic.

namespace cf {

class FramePacer {
public:
    static constexpr double kFrame = 1.0 / 60.0;
    static constexpr int kMaxCatchUp = 4;

    // Logic frames due at real time `now` (seconds, any origin, never going back). The first
    // call after construction or restart() makes one due.
    int due(double now);
    // When the next frame falls due: what a display without vsync sleeps until.
    double nextDueAt() const { return last_ + (1.0 - debt_) * kFrame; }
    // Counting starts afresh: after a stall the app chose (a hidden window), nothing is owed.
    void restart() { started_ = false; }

private:
    bool started_ = false;
    double last_ = 0;
    double debt_ = 0;  // frames owed, a fraction of one between presents
};

}  // namespace cf
