#pragma once
// A laser: a long beam that stays where it was placed and plays one cycle per activation: a thin
// tinted warning that cannot hurt, the full-width beam that hits the ship, a 20-frame shrink, and
// back to its parking place, inactive (which hands it back to its pool).

#include "platform/base/math.h"
#include "platform/core/behaviour.h"
#include "platform/core/fields.h"
#include "platform/core/routine.h"

namespace cf {

template <class T>
class Declare;
class Ship;
class SpriteRenderer;

class LaserMove : public Behaviour {
public:
    float waitTime = 0;
    float activeTime = 0;
    float startScaleX = 0;
    float finalScaleX = 0;
    float length = 0;
    float colliderX = 0;  // hit half-width per unit of finalScaleX
    float colliderY = 0;  // hit half-length per unit of length
    Color color{1, 1, 1, 1};

    // The warning is drawn with this picture, tinted with `color`; the live beam with the
    // template's own picture, untinted.
    static constexpr const char* kWarningPicture = "laser_warning_white";

    static void declare(Declare<LaserMove>& d);
    void validate(Validator& v) const;

    void awake() override;
    void onEnable() override;
    void start() override;
    void update();

    // What a player (or the autopilot) reads off the screen: a warning is a beam about to go
    // live where it lies; a shrinking one is harmless.
    bool live() const { return isActive; }
    bool warning() const { return gameObject().activeInHierarchy() && !isActive && !shrinking_; }

    // The beam's hit rectangle as it stands: its centre, its long axis (unit length), and its
    // half sizes across and along. An upright beam hits along its whole line: its half-length
    // is then unbounded.
    struct Beam {
        Vec3 centre;
        Vec3 along;
        float halfWidth = 0;
        float halfLength = 0;
    };
    Beam beam() const;

    // Whether the ship at `plaPosi` lies on the beam's hit rectangle (no call to the ship); the
    // beam hits only while live.
    bool covers(const Vec3& plaPosi) const;
    void ShikakuHantei(const Vec3& plaPosi);
    // The distance from `plaPosi` to the line through `posi` and `point`.
    static float Distance(const Vec3& point, const Vec3& posi, const Vec3& plaPosi);

    Routine Laser();

private:
    float colliderXX = 0;
    float colliderYY = 0;
    Vec3 startScale{0, 0, 1};
    Vec3 finalScale{0, 0, 1};
    Vec3 disactivePosition{0, 0, 0};
    bool isActive = false;
    Ship* player = nullptr;
    SpriteRenderer* SR = nullptr;
    bool isSecondTime = false;

    SpriteRef beamPicture_;
    bool shrinking_ = false;
};

}  // namespace cf
