#include "bullets/bullet_move.h"

#include "platform/engine.h"
#include "platform/type_registry.h"
#include "stage/refs.h"

namespace cf {

void BulletMove::declare(Declare<BulletMove>& d) {
    d.field("speed", &BulletMove::speed)
        .field("rotate", &BulletMove::rotate)
        .field("kasokudo", &BulletMove::kasokudo)
        .field("MaxSpeed", &BulletMove::MaxSpeed)
        .field("MinSpeed", &BulletMove::MinSpeed)
        .field("time", &BulletMove::time)
        .field("shikaku", &BulletMove::shikaku)
        .field("colliderX", &BulletMove::colliderX)
        .field("colliderY", &BulletMove::colliderY)
        .working("colliderXX", &BulletMove::colliderXX)
        .working("colliderYY", &BulletMove::colliderYY)
        .working("player", &BulletMove::player)
        .global("trigger", &BulletMove::trigger)
        .working("element", &BulletMove::element)
        .field("leftdown", &BulletMove::leftdown)
        .field("rightup", &BulletMove::rightup)
        .routine("shott", &BulletMove::shott);
}

void BulletMove::validate(Validator& v) const {
    if (speed.empty()) v.error("speed", "needs at least one phase");
    auto atLeast = [&](const std::vector<float>& values, const char* name) {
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
        if (!(t >= 0)) v.error("time", "phase lengths must be 0 or more");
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
    GameObject* ship = engine().findWithTag("Player");
    player = ship ? ship->getComponent<Player>() : nullptr;
}

void BulletMove::onEnable() {
    trigger = false;
    topLevel_ = gameObject().parent() == nullptr;
    startRoutine("shott");
}

void BulletMove::onDisable() {
    stopRoutine("shott");
    transform().setRotation(Quat(1, 0, 0, 0));
    transform().setPosition({0, -10, 0});
}

Routine BulletMove::shott() {
    for (size_t b = 0;; ++b) {
        if (b >= speed.size()) {
            gameObject().setActive(false);
            co_return;
        }
        assert(b < rotate.size() && b < kasokudo.size() && b < MaxSpeed.size() &&
               b < MinSpeed.size() && b < time.size());
        element = {speed[b], rotate[b], kasokudo[b], MaxSpeed[b], MinSpeed[b]};
        co_await waitSeconds(time[b]);
    }
}

void BulletMove::RotateChange(float atai) {
    transform().setRotation(quatFromZ(transform().angleZ() + atai));
}

void BulletMove::cacheTurn() {
    turnFor_ = element[1];
    float half = element[1] / 10 * kDegToRad * 0.5f;
    turnCos_ = std::cos(half);
    turnSin_ = std::sin(half);
}

void BulletMove::stepThroughParent() {
    Transform& t = transform();
    if (element[1] != 0) t.setRotation(quatFromZ(t.angleZ() + element[1] / 10));
    const Vec3 p0 = t.position();
    t.setPosition(p0 + t.up() * (element[0] / 50));
    if (element[4] < element[0] && element[0] < element[3]) element[0] += element[2];
    if (p0.x < leftdown.x || p0.x > rightup.x || p0.y < leftdown.y || p0.y > rightup.y) {
        leaveBounds();
    }
    Hidann();
}

void BulletMove::leaveBounds() {
    gameObject().setActive(false);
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
    if (std::fmod(a, 180.0f) == 0) {
        hit = xsa <= w;
    } else {
        const Vec3 c = t.position();
        const float across = Distance(c + t.up(), c, plaPosi);
        if (!(across < w)) return;
        hit = Distance(c + t.right(), c, plaPosi) <= h;
    }
    if (hit && player) player->Hidan();
}

float BulletMove::Distance(const Vec3& point, const Vec3& posi, const Vec3& plaPosi) {
    if (posi.x == point.x) return std::fabs(plaPosi.x - posi.x);
    const float m = (posi.y - point.y) / (posi.x - point.x);
    return std::fabs(m * (plaPosi.x - posi.x) - (plaPosi.y - posi.y)) / std::sqrt(m * m + 1);
}

}  // namespace cf
