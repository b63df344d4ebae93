#pragma once
// Time as behaviours read it. Game time advances by deltaTime (the real frame time capped at
// 1/3 s, times the time scale); physics steps follow it in fixed steps of 0.02 s.

#include <cstdint>

namespace cf {

class Time {
public:
    static constexpr double kFixedStep = 0.02;
    static constexpr double kMaxDelta = 1.0 / 3.0;

    // Inside fixedUpdate this is the fixed step, as it is for the motion that runs there.
    static float deltaTime();
    static float unscaledDeltaTime();
    static float fixedDeltaTime() { return static_cast<float>(kFixedStep); }
    static double time();
    static double unscaledTime();
    static double realtimeSinceStartup();
    static float timeScale();
    static void setTimeScale(float scale);
    static uint64_t frameCount();
    static uint64_t fixedSteps();
};

}  // namespace cf
