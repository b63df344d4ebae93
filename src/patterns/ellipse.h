#pragma once
// Ellipses. The emitter itself runs round an axis-parallel ellipse, one step a physics step, and
// the pattern fires from wherever it is in seven laps, one a full turn, each with its own
// interval: either along the normals of the 2 : 1 ellipse about the origin (their envelope is
// its evolute), or turned by the ellipse's parameter while rings of eight, swirled by a swinging
// angle, close in from a circle about the origin.

#include <vector>

#include "patterns/pattern.h"
#include "platform/base/math.h"

namespace cf {

class DaenMove : public Behaviour {
public:
    float speed = 0;  // degrees of parameter a physics step
    float xKeisu = 0;
    float yKeisu = 0;
    Vec3 syokiPosi{0, 0, 0};  // the centre

    static void declare(Declare<DaenMove>& d);

    void start() override;
    void fixedUpdate();

    float ReturnN() const { return n; }

private:
    float n = 0;
    float deg = 0;
};

class DaenEvolute : public Pattern<DaenEvolute> {
public:
    std::vector<GameObject*> bullet;  // 0: the laps (kind 0); 1: the rings (kind 1)
    std::vector<float> shotDelay;     // seconds between bullets in lap i, i = 0 to 6
    float shotDelay2 = 0;             // seconds between rings
    float shotBlank = 0;              // pause after each lap
    bool isShotBulet = false;         // true: laps by the parameter beside the rings

    static void declare(Declare<DaenEvolute>& d);
    void validate(Validator& v) const;
    pattern::Firing firing();
    void prepare();
    Routine Shot();
    Routine Shot1();
    Routine Shot2();

    static constexpr int kLaps = 7;
    static constexpr float kRing = 2;  // radius of the rings' circle about the origin

private:
    Routine Laps(bool byParameter);

    DaenMove* DM = nullptr;
    float n = 0;  // the parameter when the current lap began
    bool boo = false;
};

}  // namespace cf
