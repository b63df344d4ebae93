#pragma once
// A bullet's motion programme (phases of speed, turn and acceleration), its bounds and its hit
// test against the ship. It steps once per physics step; leaving its bounds or ending its last
// phase deactivates it, which hands it back to its pool.

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <vector>

#include "bullets/bullet_columns.h"
#include "bullets/ship.h"
#include "platform/base/portable_math.h"
#include "platform/core/behaviour.h"
#include "platform/core/columns.h"
#include "platform/base/math.h"
#include "platform/core/type_registry.h"

namespace cf {

class BulletMove : public Behaviour {
public:
    // What a physics step reads lives in the chunk's columns (bullet_columns.h): the position
    // and rotation of the object's transform, `element` and the bounds.
    using Columns = BulletColumns;

    ColumnFloats<5> element;  // live speed, turn, acceleration, window
    ColumnVec2 leftdown;
    ColumnVec2 rightup;
    bool shikaku = false;
    float colliderX = 0;
    float colliderY = 0;
    PooledVector<float> speed{1};
    PooledVector<float> rotate{0};
    PooledVector<float> kasokudo{0};
    PooledVector<float> MaxSpeed{0};
    PooledVector<float> MinSpeed{0};
    PooledVector<float> time{100};

    static inline bool trigger = false;

    ~BulletMove() override;

    static void declare(Declare<BulletMove>& d);
    void validate(Validator& v) const;

    void RotateChange(float atai);
    void AtaiChange(int arrayNumber, float atai) {
        assert(arrayNumber >= 0 && arrayNumber < 5 && "element has five entries");
        element[static_cast<size_t>(arrayNumber)] = atai;
    }

    void awake() override;
    void start() override;
    void onEnable() override;
    void onDisable() override;

    // The physics step of every bullet of a chunk, in creation order (bullet_columns.cpp).
    static void fixedUpdateChunk(StoreChunk<BulletMove>& chunk);
    // One bullet's physics step; the chunk step gives the bullets it cannot settle in bulk here.
    void step();

    // Called by the store that makes the instance.
    void attachColumns(BulletColumns& columns, size_t row);

    void Hidann() { hitTest(transform().position()); }
    void hitTest(const Vec3& c) {
        const Vec3& p = Ship::staPosition;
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
    // How near the ship's centre must come before a hit is possible: the bullet's size as a
    // player judges it by eye (a box reaches its corners).
    float reach() const {
        const Vec3 s = transform().localScale();
        if (!shikaku) return colliderY * s.x + kMargin;
        const float h = colliderY * s.y + kMargin;
        const float w = colliderX * s.x + kMargin;
        return std::min(h * 1.4142136f, portable::hypot(w, h));
    }

    Routine shott();

    // The hit margin: the ship is a point, every hit size grows by this much.
    static constexpr float kMargin = 0.038f;

private:
    void cacheTurn();
    void stepThroughParent();
    void accelerateAndTestBounds(const Vec3& p0);
    void circleHit(const Vec3& plaPosi);

    BulletColumns* columns_ = nullptr;
    uint32_t row_ = 0;
    float colliderXX = 0;
    float colliderYY = 0;
    bool topLevel_ = true;  // pool copies are; a parented bullet steps through its parent
    Ship* player = nullptr;
};

}  // namespace cf
