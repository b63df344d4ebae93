#pragma once
// Parabolas. The emitter itself runs along y − c_y = k (x − c_x)², one step a physics step, and
// at either end of its range restarts, runs back along the curve's point reflection, or runs
// back along a fresh random parabola. Two patterns fire from wherever it is, while it is in
// view: pairs along the path's normal (the normals' envelope is the evolute), and turning
// three-way volleys.

#include "bullets/tuning.h"
#include "patterns/pattern.h"
#include "platform/base/math.h"

namespace cf {

class Camera;
class TrailRenderer;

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
    // The emitter jumped at the end of a pass: its trail is wiped once it stands at the new start.
    bool jumped = false;
    TrailRenderer* TR = nullptr;
};

namespace pattern {
// The object tagged "MainCamera" in the engine that runs `b`.
GameObject* mainCameraOf(Behaviour& b);
}  // namespace pattern

// What both shooters on the emitter share: one template, a wait, and firing only while the
// emitter is in view.
template <class Self>
class ParabolaShooter : public Pattern<Self> {
public:
    GameObject* bullet = nullptr;
    float shotDelay = 0;

    void prepare() {
        camObj = pattern::mainCameraOf(*this);
        cam = pattern::cameraOf(camObj);
    }
    bool IsVisible(const Vec3& posi) const { return pattern::inView(cam, posi); }

protected:
    // The template and the wait come first among a shooter's fields; `more` adds its own.
    template <class More>
    static Declare<Self>& declareShooter(Declare<Self>& d, More more) {
        more(d.templateSlot("bullet", &Self::bullet)
                 .field("shotDelay", &Self::shotDelay, tuning::kStageWait));
        return Pattern<Self>::declarePattern(d)
            .working("camObj", &ParabolaShooter::camObj)
            .working("cam", &ParabolaShooter::cam);
    }
    void validateShooter(Validator& v, pattern::Delay rule) const {
        pattern::needTemplate(v, bullet);
        pattern::needDelay(v, "shotDelay", shotDelay, rule);
        if (!this->template getComponent<Parabola>()) {
            v.error("Parabola", "needs a Parabola on the same object: it moves the emitter");
        }
    }

    GameObject* camObj = nullptr;
    Camera* cam = nullptr;
};

// Pairs of bullets from the midpoint of the path covered in 0.02 s, one to each side along the
// normal.
class ParabolaEvolute : public ParabolaShooter<ParabolaEvolute> {
public:
    static void declare(Declare<ParabolaEvolute>& d);
    void validate(Validator& v) const;
    Routine Shot();
};

// Volleys of three bullets 120 degrees apart, each volley turned `angleSpeed` further.
class ParabolaVol : public ParabolaShooter<ParabolaVol> {
public:
    float angleSpeed = 0;

    static void declare(Declare<ParabolaVol>& d);
    void validate(Validator& v) const;
    Routine Shot();

private:
    float angle = 0;
};

}  // namespace cf
