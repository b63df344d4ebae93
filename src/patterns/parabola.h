#pragma once
// Parabolas. The emitter itself runs along y − c_y = k (x − c_x)², one step a physics step, and
// at either end of its range restarts, runs back along the curve's point reflection, or runs
// back along a fresh random parabola. Two patterns fire from wherever it is, while it is in
// view: pairs along the path's normal (the normals' envelope is the evolute), and turning
// three-way volleys.

#include "patterns/pattern.h"
#include "platform/base/math.h"

namespace cf {

class Camera;

class Parabola : public Behaviour {
public:
    Vec3 choten{0, 0, 0};  // the vertex
    float katamuki = 0;    // the opening k
    float speed = 0;       // growth of n per physics step
    float XRange = 0;      // n runs from −XRange to XRange
    Vec3 chotenMin{0, 0, 0};
    Vec3 chotenMax{0, 0, 0};
    float ARange = 0;  // the random opening lies in −ARange to ARange
    int type = 0;      // at the end of the range: 1 reflect, 2 random, else restart

    static void declare(Declare<Parabola>& d);
    void validate(Validator& v) const;

    void start() override;
    void fixedUpdate();

    void TypeI();
    void TypeII();

private:
    float n = 0;
    int count = 1;
};

// Pairs of bullets from the midpoint of the path covered in 0.02 s, one to each side along the
// normal.
class ParabolaEvolute : public Pattern<ParabolaEvolute> {
public:
    GameObject* bullet = nullptr;
    float shotDelay = 0;

    static void declare(Declare<ParabolaEvolute>& d);
    void validate(Validator& v) const;
    void prepare();
    bool IsVisible(const Vec3& posi) const;
    Routine Shot();

private:
    GameObject* camObj = nullptr;
    Camera* cam = nullptr;
};

// Volleys of three bullets 120 degrees apart, each volley turned `angleSpeed` further.
class ParabolaVol : public Pattern<ParabolaVol> {
public:
    GameObject* bullet = nullptr;
    float shotDelay = 0;
    float angleSpeed = 0;

    static void declare(Declare<ParabolaVol>& d);
    void validate(Validator& v) const;
    void prepare();
    bool IsVisible(const Vec3& posi) const;
    Routine Shot();

private:
    GameObject* camObj = nullptr;
    Camera* cam = nullptr;
    float angle = 0;
};

}  // namespace cf
