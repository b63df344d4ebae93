#pragma once
// Sine patterns. Either the emitter swings along a sine while it drops bullets (the falling
// curtain carries the wave), or it sweeps a straight line through the ship's row or column and
// the sine is put into the bullets' places, later by their modifier or at once by an offset.

#include <vector>

#include "patterns/pattern.h"
#include "platform/base/math.h"

namespace cf {

class Camera;

// Swings to and fro along the top line as a sine of time, with a fixed or breathing amplitude.
class SinMove : public Behaviour {
public:
    float speed = 0;    // growth of n per second
    float nnSpeed = 0;  // growth of nn per second
    float keisu = 0;    // the amplitude, or its peak when breathing
    int keisuType = 0;  // 1: breathing

    static void declare(Declare<SinMove>& d);

    void start() override;
    void update();

    float Keisu(float nn) const;

private:
    float n = 0;
    float nn = 2;  // a whole period of the breath when keisu is 1: it starts closed
    float deg = 0;
};

// One bullet straight down every `shotDelay`.
class SinWave : public Pattern<SinWave> {
public:
    GameObject* bullet = nullptr;
    float shotDelay = 1;

    static void declare(Declare<SinWave>& d);
    void validate(Validator& v) const;
    Routine Shot();
};

// Bursts of a random number of volleys straight down, a pause after each: a wall with gaps.
class SinWall : public Pattern<SinWall> {
public:
    std::vector<GameObject*> bullet;  // kinds 0 and 1
    float shotDelay = 0.1f;
    float shotBlank = 1;
    int randomMin = 0;
    int randomRange = 1;

    static void declare(Declare<SinWall>& d);
    void validate(Validator& v) const;
    Routine Shot();
};

// Sweeps across the screen through the ship's row (or down through its column) and lays a row
// of bullets while in view; their SinAimBullet bends the row into a sine.
class SinAim : public Pattern<SinAim> {
public:
    bool isVertical = false;
    float speed = -0.05f;  // per physics step along the sweep
    GameObject* bullet = nullptr;
    float shotDelay = 0.1f;
    float shotBlank = 1;
    // Before the first sweep: the first row is laid through a ship that has not moved yet, so
    // this is what an idle player has at the start.
    float firstWait = 1;

    static void declare(Declare<SinAim>& d);
    void validate(Validator& v) const;
    void prepare();
    void fixedUpdate();

    bool IsVisible(const Vec3& posi) const;
    Routine Shot();

private:
    Vec3 playerPosi{0, 0, 0};
    GameObject* player = nullptr;
    GameObject* camObj = nullptr;
    Camera* cam = nullptr;
};

// Sweeps like SinAim and fires at each step a pair placed on two sine lines either side of the
// sweep, turned apart by an angle that grows each pair; the lines close in with every sweep.
class SinCrossDnmk : public Pattern<SinCrossDnmk> {
public:
    GameObject* bullet = nullptr;
    float shotDelay = 0;
    float shotBlank = 0;
    float width = 0;
    float widthDecrease = 0;
    bool isVertical = false;
    float speed = 0;

    static void declare(Declare<SinCrossDnmk>& d);
    void validate(Validator& v) const;
    void prepare();
    void fixedUpdate();

    bool IsVisible(const Vec3& posi) const;
    static Vec3 PlusPositon(const Vec3& originalPosi, float plusValue, bool isPlusY);
    Vec3 ReturnSinPosi(const Vec3& currentPosi, int PlusMinus) const;
    Routine Shot();

    // The sine the two rows are laid on, for the plot.
    float amplitude() const { return keisu; }
    float degPerUnit() const { return angleKeisu; }

private:
    GameObject* camObj = nullptr;
    Camera* cam = nullptr;
    GameObject* player = nullptr;
    Vec3 playerPosi{0, 0, 0};
    float keisu = 0.25f;     // amplitude of the offset
    float angleKeisu = 180;  // degrees of phase per world unit: a wavelength of 2
};

}  // namespace cf
