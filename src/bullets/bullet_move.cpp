/*
 * Runs a bullet from activation to deactivation. The shott routine copies each phase into element,
 * and step reads those values to turn, move and accelerate the bullet, then tests it against its
 * bounds and the ship. Element, bounds and, from awake on, the pose live in one row of the chunk's
 * columns, so attachColumns must come before awake. The size the hit tests compare against is
 * worked out in start.
 */
#include "bullets/bullet_move.h"

#include "bullets/bullet_step.h"

#include "platform/base/portable_math.h"
#include "platform/core/engine.h"
#include "platform/core/type_registry.h"
#include "platform/core/refs.h"

namespace cf {

void BulletMove::declare(Declare<BulletMove>& d) {
    d.field("speed", &BulletMove::speed)
        .field("rotate", &BulletMove::rotate)
        .field("kasokudo", &BulletMove::kasokudo)
        .field("MaxSpeed", &BulletMove::MaxSpeed)
        .field("MinSpeed", &BulletMove::MinSpeed)
        .field("time", &BulletMove::time)
        .field("shikaku", &BulletMove::shikaku)
        .field("colliderX", &BulletMove::colliderX, tuning::kLength)
        .field("colliderY", &BulletMove::colliderY, tuning::kLength)
        .working("colliderXX", &BulletMove::colliderXX)
        .working("colliderYY", &BulletMove::colliderYY)
        .working("player", &BulletMove::player)
        .global("trigger", &BulletMove::trigger)
        .working("element", &BulletMove::element)
        .field("leftdown", &BulletMove::leftdown)
        .field("rightup", &BulletMove::rightup)
        .routine("shott", &BulletMove::shott);
}

// The length of speed is the number of phases. The other lists may be longer, since shott stops at
// speed's end, but a shorter one would be indexed out of range there.
void BulletMove::validate(Validator& v) const {
    if (speed.empty()) v.error("speed", "needs at least one phase");
    auto atLeast = [&](const PooledVector<float>& values, const char* name) {
        if (values.size() < speed.size()) {
            v.error(name, "has " + std::to_string(values.size()) + " entries, fewer than the " +
                              std::to_string(speed.size()) + " of speed");
        }
    };
    atLeast(rotate, "rotate");
    atLeast(kasokudo, "kasokudo");
    atLeast(MaxSpeed, "MaxSpeed");
    atLeast(MinSpeed, "MinSpeed");
    atLeast(time, "time");
    for (float t : time) {
        // The negated test also reports NaN; a length of 0 is allowed.
        if (!(t >= 0)) v.error("time", "phase lengths must be 0 or more");
    }
}

// Undoes awake's move, so that the transform does not keep using a row this bullet is giving up.
BulletMove::~BulletMove() {
    if (!transform().hasOwnPose()) transform().movePose(nullptr, 1);
}

// With a stride of kRows, neighbouring components land in neighbouring columns: leftdown begins in
// left and its y falls in bottom, rightup likewise in right and top. Attach first, because the
// assignments write into the row.
void BulletMove::attachColumns(BulletColumns& columns, size_t row) {
    columns_ = &columns;
    row_ = static_cast<uint32_t>(row);
    constexpr auto stride = static_cast<uint32_t>(BulletColumns::kRows);
    element.attach(&columns.element[0][row], stride);
    element = {0, 0, 0, 0, 0};
    leftdown.attach(&columns.bounds[BulletColumns::left][row], stride, &columns.boundsChanged);
    rightup.attach(&columns.bounds[BulletColumns::right][row], stride, &columns.boundsChanged);
    leftdown = {-3.3f, -5.0f};
    rightup = {3.3f, 5.0f};
    columns.turnFor[row] = 0;
    columns.turnCos[row] = 1;
    columns.turnSin[row] = 0;
    columns.parented[row] = 0;
}

// From the first activation on, the object's position and rotation live in the columns.
void BulletMove::awake() {
    if (transform().hasOwnPose()) {
        transform().movePose(&columns_->pose[0][row_], static_cast<uint32_t>(BulletColumns::kRows));
    }
}

void BulletMove::start() {
    const Vec3 scale = transform().localScale();
    if (shikaku) {
        colliderXX = colliderX * scale.x + kMargin;
        colliderYY = colliderY * scale.y + kMargin;
    } else {
        colliderYY = colliderY * scale.x + kMargin;
    }
    // colliderYY is enough for boxes too: ShikakuHantei rejects a ship farther away than that on
    // either axis before it looks at colliderXX.
    columns_->maxRadius = std::max(columns_->maxRadius, colliderYY);
    GameObject* ship = engine().findWithTag("Player");
    player = ship ? ship->getComponent<Ship>() : nullptr;
}

void BulletMove::onEnable() {
    trigger = false;
    // The parent is looked at only here, so a change of parent while enabled does not change how
    // the bullet steps.
    topLevel_ = gameObject().parent() == nullptr;
    columns_->parented[row_] = topLevel_ ? 0 : 1;
    if (!topLevel_) columns_->anyParented = true;
    startRoutine("shott");
}

void BulletMove::onDisable() {
    stopRoutine("shott");
    transform().setRotation(Quat(1, 0, 0, 0));
    transform().setPosition({0, -10, 0});
}

// With time {2, 3} the second phase begins after 2 seconds and the bullet switches itself off
// after 5. Each phase overwrites all five live values, including a speed that acceleration has
// changed.
Routine BulletMove::shott() {
    for (size_t b = 0;; ++b) {
        if (b >= speed.size()) {
            gameObject().setActive(false);
            co_return;
        }
        assert(b < rotate.size() && b < kasokudo.size() && b < MaxSpeed.size() &&
               b < MinSpeed.size() && b < time.size());
        element = std::array<float, 5>{speed[b], rotate[b], kasokudo[b], MaxSpeed[b], MinSpeed[b]};
        co_await waitSeconds(time[b]);
    }
}

void BulletMove::RotateChange(float atai) {
    transform().setRotation(quatFromZ(transform().angleZ() + atai));
}

// element[1] is in tenths of a degree per step and a quaternion takes half the angle: 90 turns 9
// degrees, so the cosine and sine of 4.5 degrees are kept. The chunk step hands over rows whose
// turnFor is stale; refreshing it here lets them rejoin the bulk path.
void BulletMove::cacheTurn() {
    columns_->turnFor[row_] = element[1];
    float half = element[1] / 10 * kDegToRad * 0.5f;
    columns_->turnCos[row_] = portable::cos(half);
    columns_->turnSin[row_] = portable::sin(half);
}

// The arithmetic is bullet_step.h's, which the chunk step (bullet_columns.cpp) shares.
void BulletMove::step() {
    Transform& t = transform();
    if (!topLevel_) {
        stepThroughParent();
        return;
    }
    // 1. turn
    const Quat r = t.localRotation();
    bullet_step::Turned<float> q{r.w, r.x, r.y, r.z};
    if (element[1] != 0) {
        if (q.x != 0 || q.y != 0) {
            const Quat flat = quatFromZ(eulerZ(r) + element[1] / 10);  // a tilt is dropped
            q = {flat.w, flat.x, flat.y, flat.z};
        } else {
            if (element[1] != columns_->turnFor[row_]) cacheTurn();
            q = bullet_step::turnInPlane(true, columns_->turnCos[row_], columns_->turnSin[row_], q);
        }
        t.setLocalRotation(Quat(q.w, q.x, q.y, q.z));
    }
    // 2, 3. remember, then move along the local up direction (in the screen's plane unless the
    // rotation tilts out of it)
    const Vec3 p0 = t.localPosition();
    const float step = bullet_step::stepLength(element[0]);
    const bullet_step::Moved<float> p1 = bullet_step::movedUp(p0.x, p0.y, q, step);
    float z = p0.z;
    // The z part of the rotated up direction. It is 0 when q.x and q.y are, so z then stays as it
    // was.
    if (q.x != 0 || q.y != 0) z = p0.z + 2 * (q.y * q.z + q.w * q.x) * step;
    t.setLocalPosition({p1.x, p1.y, z});
    accelerateAndTestBounds(p0);
    // 6. hit test (at the parked place when the bounds have just deactivated it)
    hitTest(t.localPosition());
}

// Works on the world pose, so bounds and ship are compared in world space. Turning rebuilds the
// rotation from the z angle alone, which drops any tilt.
void BulletMove::stepThroughParent() {
    Transform& t = transform();
    if (element[1] != 0) t.setRotation(quatFromZ(t.angleZ() + element[1] / 10));
    const Vec3 p0 = t.position();
    t.setPosition(p0 + t.up() * (element[0] / 50));
    accelerateAndTestBounds(p0);
    Hidann();
}

// Steps 4 and 5: accelerate inside the window, then leave when the position before the move
// was out of bounds.
void BulletMove::accelerateAndTestBounds(const Vec3& p0) {
    element[0] = bullet_step::accelerated(element[0], element[2], element[3], element[4]);
    const Vec2 ld = leftdown;
    const Vec2 ru = rightup;
    // Testing the old position delays the exit by a step: with a right bound of 3.3, a move from
    // 3.25 to 3.35 passes and the following step deactivates the bullet.
    if (bullet_step::outside(p0.x, p0.y, ld.x, ld.y, ru.x, ru.y)) gameObject().setActive(false);
}

void BulletMove::circleHit(const Vec3& plaPosi) {
    const Vec3 c = transform().position();
    const float dx = c.x - plaPosi.x;
    const float dy = c.y - plaPosi.y;
    if (std::sqrt(dx * dx + dy * dy) <= colliderYY && player) player->Hidan();
}

void BulletMove::ShikakuHantei(float xsa, float ysa, const Vec3& plaPosi) {
    const float h = colliderYY;
    const float w = colliderXX;
    if (xsa > h || ysa > h) return;
    const Transform& t = transform();
    const float a = t.angleZ();
    bool hit;
    // At multiples of 180 degrees the sides lie along the axes, and ysa has already been checked
    // against h.
    if (std::fmod(a, 180.0f) == 0) {
        hit = xsa <= w;
    } else {
        const Vec3 c = t.position();
        // The distance from the line along up is the offset across the width; the line along right
        // gives the offset along the height.
        const float across = Distance(c + t.up(), c, plaPosi);
        if (!(across < w)) return;
        hit = Distance(c + t.right(), c, plaPosi) <= h;
    }
    if (hit && player) player->Hidan();
}

// Distance of plaPosi from the line through point and posi, in x and y only. A vertical line has
// no slope, so it is handled first. For point (1, 1), posi (0, 0) and plaPosi (2, 0), m is 1 and
// the result is 2 / sqrt(2), about 1.41.
float BulletMove::Distance(const Vec3& point, const Vec3& posi, const Vec3& plaPosi) {
    if (posi.x == point.x) return std::fabs(plaPosi.x - posi.x);
    const float m = (posi.y - point.y) / (posi.x - point.x);
    return std::fabs(m * (plaPosi.x - posi.x) - (plaPosi.y - posi.y)) / std::sqrt(m * m + 1);
}

}  // namespace cf
