#pragma once
// Three smaller curve patterns. The astroid lays four bullets at a time, one on each quarter of
// the four-cusped curve, heading outward. The exponential pattern seeds one bullet that is a
// pattern of its own: every bullet splits in two each `divisionTime`, all drawing from the one
// pool on the object tagged "Pool". Roads climb the screen from the bottom along a sine,
// drawing a trail.

#include <vector>

#include "patterns/pattern.h"
#include "platform/base/math.h"

namespace cf {

class TrailRenderer;

class Asteroid : public Pattern<Asteroid> {
public:
    float radiusX = 1;
    float radiusY = 1;
    float speed = 1;  // parameter step between volleys, in degrees
    GameObject* bullet = nullptr;
    float delay = 0;
    float blank = 0;

    static void declare(Declare<Asteroid>& d);
    void validate(Validator& v) const;
    void prepare();
    Routine Shot();

private:
    float rad = 0;
    Enemy* enemy = nullptr;
};

// A bullet that is also a pattern: its own Enemy runs `Division`, which takes one more bullet of
// its kind from the shared pool every `divisionTime`. The Enemy starts once in an object's life,
// so a reused copy flies and wraps but does not divide.
class ExponentialBullet : public Behaviour {
public:
    float divisionTime = 0;

    static void declare(Declare<ExponentialBullet>& d);
    void validate(Validator& v) const;

    void awake() override;
    void start() override;
    void update();

    Routine Division();

private:
    BulletPool* BP = nullptr;
};

// Seeds the exponential pattern: fills the shared pool and lets one bullet go. Its object is the
// one tagged "Pool". It also keeps copies ahead of the next doubling, a few a frame, so that a
// doubling never has to make copies in its own frame.
class ExponentialDnmkParent : public Behaviour {
public:
    GameObject* bullet = nullptr;

    static constexpr int kPrefill = 1024;
    static constexpr int kGrowPerFrame = 64;
    // Copies kept free match the live ones, so the pool reaches twice its busiest moment (about
    // 2,000 live in stage 23).
    static constexpr size_t kRoom = 4096;

    static void declare(Declare<ExponentialDnmkParent>& d);
    void validate(Validator& v) const;

    void start() override;
    void update();

private:
    BulletPool* BP = nullptr;
};

class RoadEmitter : public Behaviour {
public:
    float shotDelay = 0;
    GameObject* road = nullptr;  // kind 0, carrying a RoadCreater

    static void declare(Declare<RoadEmitter>& d);
    void validate(Validator& v) const;

    void start() override;
    Routine Shot();

private:
    BulletPool* BP = nullptr;
    Vec3 posi{0, 0, 0};
    Quat qua{1, 0, 0, 0};
};

class RoadCreater : public Behaviour {
public:
    float keisu = 0;  // sway along x
    float speed = 0;  // parameter step per physics step
    float upMax = 0;  // the height at which the road goes back to its pool
    float time = 0;   // trail length in seconds

    static void declare(Declare<RoadCreater>& d);
    void validate(Validator& v) const;

    void start() override;
    void onEnable() override;
    void fixedUpdate();

    Routine trail();

private:
    float deg = 0;
    float n = 0;
    TrailRenderer* TR = nullptr;
};

}  // namespace cf
