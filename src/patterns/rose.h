#pragma once
// Rose curves r = sin(kθ). The emitter itself travels along the rose one step a frame; the
// patterns fire from wherever it stands, so the petals are drawn by the bullets left behind.

#include <vector>

#include "patterns/pattern.h"
#include "platform/base/math.h"

namespace cf {

class RoseMove : public Behaviour {
public:
    float keisu = 1;  // petal ratio k
    float size = 1;   // petal length in world units
    float speed = 1;  // degrees of polar angle per step
    Vec3 posi{0, 0, 0};
    float i = 0;  // step counter; the scene may start it anywhere on the curve

    static void declare(Declare<RoseMove>& d);

    void start() override;

    float ReturnAngle() const { return angle; }
    Routine Move();

private:
    float rad = 0;
    float angle = 0;
};

// Lays a row of `timeMax` bullets along the path, one a frame, then releases the whole row at
// once by raising the shared trigger for two frames.
class Rose1 : public Pattern<Rose1> {
public:
    GameObject* bullet = nullptr;
    int timeMax = 0;

    static void declare(Declare<Rose1>& d);
    void validate(Validator& v) const;
    void prepare();
    Routine Shot();

private:
    RoseMove* RM = nullptr;
};

// A five-way star aimed at the ship plus one bullet falling, from a rose whose ratio is the
// player's A / B.
class ChangeableRose : public Pattern<ChangeableRose> {
public:
    float shotDelay = 1;
    std::vector<GameObject*> bullet;  // 0: the star (kind 0), 1: the falling one (kind 1)

    static void declare(Declare<ChangeableRose>& d);
    void validate(Validator& v) const;
    void prepare();
    Routine Shot();
    float AimAngle() const;
    static Vec3 ReturnPosi(float angle, const Vec3& posi);

private:
    int coefficienntA = 0;
    int coefficienntB = 0;
    RoseMove* RM = nullptr;
    GameObject* player = nullptr;
};

}  // namespace cf
