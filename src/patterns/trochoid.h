#pragma once
// Trochoids. The emitter itself rolls along an epi- or hypotrochoid, one step a physics step;
// three patterns fire from wherever it stands: chords along its direction of travel, bursts
// towards the world origin with bullets leaving a ring about it, and bullets turned by the
// curve's own parameter angle.

#include <cmath>
#include <vector>

#include "patterns/pattern.h"
#include "patterns/trochoid_curve.h"
#include "platform/base/math.h"
#include "platform/base/portable_math.h"

namespace cf {

class TrochoidMove : public Behaviour {
public:
    float teien = 0;      // R, the fixed circle
    float douen = 0;      // r, the rolling circle; never 0
    float drawRadi = 0;   // d, the drawing point's distance from the rolling centre
    float speed = 0;      // degrees of parameter angle per physics step
    bool gaiTro = false;  // true: rolls outside (epitrochoid)

    static void declare(Declare<TrochoidMove>& d);
    void validate(Validator& v) const;

    void start() override;
    void fixedUpdate();

    float GetAngle() const { return th; }
    void SetKeisu(int n_);

private:
    float fKeisu = 0;
    float sKeisu = 0;
    int n = 0;
    float th = 0;
    float deg = 0;
    Vec3 syokiPosi{0, 0, 0};
};

// Single bullets along the chord the emitter covered in the last interval, the interval
// shortened to 0.7 at 10 s and to 0.56 of its tuned value at 20 s.
class Trochoid3Dnmk : public Pattern<Trochoid3Dnmk> {
public:
    GameObject* bullet = nullptr;
    float shotDelay = 0;

    static void declare(Declare<Trochoid3Dnmk>& d);
    void validate(Validator& v) const;
    pattern::Firing firing();
    Routine Shot();
    Routine ShotDelayController();

private:
    Vec3 oldPosi{0, 0, 0};
    Vec3 newPosi{0, 0, 0};
};

// Bursts from the emitter straight at the world origin, and at their own pace bullets leaving
// the ring of radius 2.8 about the origin on the emitter's bearing. The rolling circle's radius
// comes from the player's coefficients A and B.
class TrochoidBorder : public Pattern<TrochoidBorder> {
public:
    std::vector<GameObject*> bullet;  // 0: inward (kind 0), 1: outward (kind 1)
    float outShotDelay = 0;
    float inShotDelay = 0;
    float inShotBlank = 0;
    int shotTime = 0;  // inward bullets a burst

    static void declare(Declare<TrochoidBorder>& d);
    void validate(Validator& v) const;
    pattern::Firing firing();
    void prepare();
    Routine OutShot();
    Routine InShot();

    // The bearing of a position seen from the world origin, in radians.
    static float ReturnRAngle(const Vec3& posi) { return portable::atan2(posi.y, posi.x); }

    // The ring the outward bullets leave from.
    static constexpr float kRing = 2.8f;

private:
    int coefficienntA = 0;
    int coefficienntB = 0;
    bool ended = false;  // InShot found the play over: OutShot ends at its next wake
};

// Single bullets turned by the trochoid's parameter angle plus a fixed offset.
class StarAimer : public Pattern<StarAimer> {
public:
    GameObject* bullet = nullptr;
    float shotDelay = 0;
    float shotAngle = 0;

    static void declare(Declare<StarAimer>& d);
    void validate(Validator& v) const;
    void prepare();
    Routine Shot();

private:
    TrochoidMove* TM = nullptr;
};

}  // namespace cf
