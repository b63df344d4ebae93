#pragma once
// Bullet modifiers: small behaviours that sit beside BulletMove on a bullet template and change
// its flight at a moment of their own (after a delay, below a height, while the shared trigger
// is up). Patterns never call them; which template carries which is scene data.

#include <vector>

#include "platform/core/behaviour.h"
#include "platform/base/math.h"
#include "platform/core/routine.h"

namespace cf {

template <class T>
class Declare;
class Validator;
class BulletMove;

// Once per activation, `time` seconds after it: turns to head at the ship, at `speed`.
class AimingBullet : public Behaviour {
public:
    float time = 0;
    float speed = 0;

    static void declare(Declare<AimingBullet>& d);
    void validate(Validator& v) const;

    void start() override;
    void onEnable() override;
    void onDisable() override;

    Routine Aim();

private:
    BulletMove* BM = nullptr;
    GameObject* player = nullptr;
    float rad = 0;
};

// Once per activation, `time[0]` seconds after it: turns by a whole random angle.
class AsteroidBullet : public Behaviour {
public:
    PooledVector<float> time{0};

    static void declare(Declare<AsteroidBullet>& d);
    void validate(Validator& v) const;

    void awake() override;
    void onEnable() override;
    void onDisable() override;

    Routine Change();

private:
    float angle = 0;
    BulletMove* BM = nullptr;
};

// Turns by `angle` in every physics step spent at or below the bottom line.
class DownRef : public Behaviour {
public:
    float angle = 0;

    static void declare(Declare<DownRef>& d);
    void validate(Validator& v) const;

    void start() override;
    void fixedUpdate();

private:
    BulletMove* BM = nullptr;
};

// One random bounce per activation, the first time the bullet is at or below `refPosiY`.
class RandomDownRef : public Behaviour {
public:
    float angleRange = 0;
    float refPosiY = 0;

    static void declare(Declare<RandomDownRef>& d);
    void validate(Validator& v) const;

    void start() override;
    void onEnable() override;
    void fixedUpdate();

private:
    BulletMove* BM = nullptr;
    bool wasRef = false;
};

// While the shared trigger is up: a small random turn and an acceleration, which releases a row
// of waiting bullets.
class TriggerSpeed : public Behaviour {
public:
    static void declare(Declare<TriggerSpeed>& d);
    void validate(Validator& v) const;

    void start() override;
    void fixedUpdate();

private:
    BulletMove* BM = nullptr;
};

// After `waitTime`, slides the bullet sideways onto a sine wave fixed in the world; `deleteTime`
// later puts it off screen, where its BulletMove sends it back to the pool.
class SinAimBullet : public Behaviour {
public:
    float waitTime = 0;
    float deleteTime = 0;
    bool isVertical = false;

    static void declare(Declare<SinAimBullet>& d);
    void validate(Validator& v) const;

    void onEnable() override;
    void onDisable() override;

    Vec3 Expantion() const;
    Routine SinExpantion();

    // The sine laid across the sweep, for the plot: its amplitude and its phase per unit along
    // the sweep (a wavelength of 3 units).
    float amplitude() const { return keisu; }
    static constexpr float kDegPerUnit = 120;

private:
    float keisu = 0.75f;
};

}  // namespace cf
