#pragma once
// Spirals about the world origin. The emitter winds out along the spiral, moved every frame by
// the behaviour itself, and drops bullets that head straight back at the origin, so they
// converge from all along the arm: Fermat's spiral in 5-second cycles that jump back to the
// origin (wiping the emitter's trail), the logarithmic one out for 15 s and back for 15.

#include "patterns/pattern.h"

namespace cf {

class TrailRenderer;

class FermatVortex : public Pattern<FermatVortex> {
public:
    float keisu = 0;       // radius scale
    float angleKeisu = 0;  // radians per second; not negative
    GameObject* bullet = nullptr;
    float shotDelay = 0;
    float shotBlank = 0;  // after the 5-second firing stretch
    float trailTime = 0;  // the trail's length, restored after each jump back
    float time = 0;       // seconds since the last jump back; the data may set a start

    static void declare(Declare<FermatVortex>& d);
    void validate(Validator& v) const;
    void prepare();
    void update();
    Routine Shot();

    // The firing stretch of each cycle, in seconds of the spiral's parameter.
    static constexpr float kStretch = 5;

private:
    TrailRenderer* TR = nullptr;
};

class logarithmicVortex : public Pattern<logarithmicVortex> {
public:
    GameObject* bullet = nullptr;
    float shotDelay = 0;
    float keisu = 0;  // radius scale
    float sisu = 0;   // growth exponent
    float angleKeisu = 0;
    // Seconds before the first bullet, so that a ship nobody touches yet is not hit at once.
    float firstWait = 0;

    static void declare(Declare<logarithmicVortex>& d);
    void validate(Validator& v) const;
    void update();
    Routine Shot();

    // One sweep out and back; the routine fires through exactly that.
    static constexpr float kSweep = 30;

private:
    float time = 0;      // realTime folded into 0 to 15
    float realTime = 0;  // seconds since the pattern began
};

}  // namespace cf
