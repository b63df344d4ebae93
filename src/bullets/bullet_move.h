#pragma once
// A bullet's motion programme (phases of speed, turn and acceleration), its bounds and its hit
// test against the ship. It steps once per physics step; leaving its bounds or ending its last
// phase deactivates it, which hands it back to its pool.

#include <array>
#include <cassert>
#include <cmath>
#include <vector>

#include "platform/behaviour.h"
#include "platform/math.h"
#include "stage/player.h"

namespace cf {

template <class T>
class Declare;
class Validator;

// Aligned so that everything the step reads lies in the first two cache lines of each instance.
class alignas(64) BulletMove : public Behaviour {
public:
    // Hot state first (the step reads only this and the transform); the declared order of the
    // fields is the one in declare().
    std::array<float, 5> element{0, 0, 0, 0, 0};  // live speed, turn, acceleration, window
    Vec2 leftdown{-3.3f, -5.0f};
    Vec2 rightup{3.3f, 5.0f};

private:
    float colliderXX = 0;
    float colliderYY = 0;
    // The turn of element[1] as a half-angle rotation, recomputed when element[1] changes.
    float turnFor_ = 0;
    float turnCos_ = 1;
    float turnSin_ = 0;
    bool topLevel_ = true;  // pool copies are; a parented bullet steps through its parent

public:
    bool shikaku = false;
    float colliderX = 0;
    float colliderY = 0;
    std::vector<float> speed{1};
    std::vector<float> rotate{0};
    std::vector<float> kasokudo{0};
    std::vector<float> MaxSpeed{0};
    std::vector<float> MinSpeed{0};
    std::vector<float> time{100};

    static inline bool trigger = false;

    static void declare(Declare<BulletMove>& d);
    void validate(Validator& v) const;

    void RotateChange(float atai);
    void AtaiChange(int arrayNumber, float atai) {
        assert(arrayNumber >= 0 && arrayNumber < 5 && "element has five entries");
        element[static_cast<size_t>(arrayNumber)] = atai;
    }

    void start() override;
    void onEnable() override;
    void onDisable() override;

    void fixedUpdate() {
        Transform& t = transform();
        if (!topLevel_) {
            stepThroughParent();
            return;
        }
        // 1. turn
        Quat q = t.localRotation();
        if (element[1] != 0) {
            if (q.x != 0 || q.y != 0) {
                q = quatFromZ(eulerZ(q) + element[1] / 10);  // a tilt is dropped
            } else {
                if (element[1] != turnFor_) cacheTurn();
                q = Quat(q.w * turnCos_ - q.z * turnSin_, 0, 0, q.w * turnSin_ + q.z * turnCos_);
            }
            t.setLocalRotation(q);
        }
        // 2, 3. remember, then move along the local up direction
        const Vec3 p0 = t.localPosition();
        const float step = element[0] / 50;
        const Vec3 up{2 * (q.x * q.y - q.w * q.z), 1 - 2 * (q.x * q.x + q.z * q.z),
                      2 * (q.y * q.z + q.w * q.x)};
        t.setLocalPosition(p0 + up * step);
        // 4. accelerate inside the window
        if (element[4] < element[0] && element[0] < element[3]) element[0] += element[2];
        // 5. bounds, tested on the position before the move
        if (p0.x < leftdown.x || p0.x > rightup.x || p0.y < leftdown.y || p0.y > rightup.y) {
            leaveBounds();
        }
        // 6. hit test (at the parked place when the bounds have just deactivated it)
        hitTest(t.localPosition());
    }

    void Hidann() { hitTest(transform().position()); }
    void hitTest(const Vec3& c) {
        const Vec3& p = Player::staPosition;
        const float xsa = std::fabs(c.x - p.x);
        const float ysa = std::fabs(c.y - p.y);
        if (shikaku) {
            ShikakuHantei(xsa, ysa, p);
        } else {
            EnHantei(xsa, ysa, p);
        }
    }
    void EnHantei(float xsa, float ysa, const Vec3& plaPosi) {
        const float r = colliderYY;
        if (ysa <= r && xsa <= r) circleHit(plaPosi);
    }
    void ShikakuHantei(float xsa, float ysa, const Vec3& plaPosi);
    static float Distance(const Vec3& point, const Vec3& posi, const Vec3& plaPosi);

    Routine shott();

    // The hit margin: the ship is a point, every hit size grows by this much.
    static constexpr float kMargin = 0.038f;

private:
    void cacheTurn();
    void stepThroughParent();
    void leaveBounds();
    void circleHit(const Vec3& plaPosi);

    Player* player = nullptr;
};

}  // namespace cf
