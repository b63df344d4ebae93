#include "patterns/astroid_exponential_road.h"

#include <algorithm>
#include <string>

#include "bullets/bullet_move.h"
#include "bullets/bullet_pool.h"
#include "bullets/modifiers.h"
#include "patterns/astroid_exponential_road_curve.h"
#include "platform/base/random.h"
#include "platform/components/trail_renderer.h"
#include "platform/core/engine.h"
#include "platform/base/utf8.h"
#include "bullets/tuning.h"

namespace cf {

// --- Asteroid --------------------------------------------------------------------------------

void Asteroid::declare(Declare<Asteroid>& d) {
    declarePattern(d)
        .field("radiusX", &Asteroid::radiusX, tuning::kPlace)
        .field("radiusY", &Asteroid::radiusY, tuning::kPlace)
        // A quarter turn a volley at most; below 0.1 degree a sweep is thousands of volleys
        .field("speed", &Asteroid::speed, {0.1, 90})
        .templateSlot("bullet", &Asteroid::bullet)
        .field("delay", &Asteroid::delay, tuning::kStageWait)
        .field("blank", &Asteroid::blank, tuning::kStageWait)
        .working("rad", &Asteroid::rad)
        .working("enemy", &Asteroid::enemy);
}

void Asteroid::validate(Validator& v) const {
    pattern::needTemplate(v, bullet);
    // A sweep ends when the parameter reaches 90 degrees.
    if (!(speed > 0)) v.error("speed", "must be above 0, or a sweep never ends");
    pattern::needDelay(v, "delay", delay);
    pattern::needDelay(v, "blank", blank);
}

void Asteroid::prepare() {
    enemy = getComponent<Enemy>();
    rad = kDegToRad;
}

Routine Asteroid::Shot() {
    while (true) {
        // Stops short of 90 because that angle is the start of the next quarter and would double
        // its bullet. With speed 30, i is 0, 30 and 60: three steps of four bullets, 12 in a
        // sweep.
        for (float i = 0; i < 90; i += speed) {
            for (int k = 0; k < 4; ++k) {
                const float beta = 90.0f * static_cast<float>(k);
                BP->GetObject(0, curve::astroid(radiusX, radiusY, beta + i),
                              quatFromZ(curve::astroidTurn(beta + i)));
            }
            co_await waitSeconds(delay);
        }
        co_await waitSeconds(blank);
        // Asked only between sweeps, so a sweep that has begun is always completed.
        if (playEnded()) co_return;
    }
}

// --- ExponentialBullet -----------------------------------------------------------------------

void ExponentialBullet::declare(Declare<ExponentialBullet>& d) {
    // Every bullet splits in two this often: at 0.05 s the pool's ceiling is reached within a
    // second; at 0 every bullet would split every frame; after the stage it never splits.
    d.field("divisionTime", &ExponentialBullet::divisionTime, {0.05, tuning::kStageWait.max})
        .working("BP", &ExponentialBullet::BP)
        .routine("Division", &ExponentialBullet::Division);
}

void ExponentialBullet::validate(Validator& v) const {
    if (!getComponent<Enemy>()) v.error("Enemy", "needs an Enemy on the same object to divide");
}

// The routine is handed over here, before start() has looked up the pool, so Division() checks BP
// each time it wakes.
void ExponentialBullet::awake() { pattern::handOver(*this, Division()); }

void ExponentialBullet::start() {
    GameObject* pool = engine().findWithTag("Pool");
    BP = pool ? pool->getComponent<BulletPool>() : nullptr;
    pattern::ready(*this);
}

void ExponentialBullet::update() {
    const Vec3 p = transform().position();
    const Vec3 q = curve::exponentialWrap(p);
    if (q != p) transform().setPosition(q);
}

// Waits first, so a new bullet lives for one divisionTime before it splits. As the copies split
// too, one seed becomes 2, 4, then 8 bullets after three periods. canEnemyMove is shared, so
// clearing it ends the routine of each bullet at its next waking.
Routine ExponentialBullet::Division() {
    co_await waitSeconds(divisionTime);
    while (true) {
        if (!Enemy::canEnemyMove) co_return;
        if (BP) {
            BP->GetObject(0, transform().position(),
                          quatFromZ(static_cast<float>(Random::gameplay().range(0, 360))));
        }
        co_await waitSeconds(divisionTime);
    }
}

// --- ExponentialDnmkParent -------------------------------------------------------------------

void ExponentialDnmkParent::declare(Declare<ExponentialDnmkParent>& d) {
    d.templateSlot("bullet", &ExponentialDnmkParent::bullet)
        .working("BP", &ExponentialDnmkParent::BP);
}

// The splitting bullets find their pool by the tag, so the seed's object must carry both.
void ExponentialDnmkParent::validate(Validator& v) const {
    if (gameObject().tag() != "Pool") {
        v.error("tag", "must be \"Pool\": the splitting bullets find their pool by it, not \"" +
                           gameObject().tag() + "\"");
    }
    if (!getComponent<BulletPool>()) v.error("BP", "needs a BulletPool on the same object");
    if (!bullet) {
        v.error("bullet", "needs a bullet template");
        return;
    }
    if (!bullet->getComponent<ExponentialBullet>()) {
        v.error("bullet", quote(bullet->name) + " has no ExponentialBullet");
    }
    if (!bullet->getComponent<Enemy>()) {
        v.error("bullet", quote(bullet->name) + " has no Enemy to run its division");
    }
}

void ExponentialDnmkParent::start() {
    // Has to be set before the seed is fired, since Division() ends for good if it wakes to find
    // this false.
    Enemy::canEnemyMove = true;
    BP = getComponent<BulletPool>();
    if (!BP || !bullet) return;
    // Cuts the pool to a single slot, 0, the index under which the seed and all its copies are
    // requested.
    BP->poolBulletList.assign(1, {});
    BP->poolObj.assign(1, nullptr);
    BP->CreatePool(bullet, 0, kPrefill);
    BP->ReserveCopies(0, kRoom);
    BP->GetObject(0, transform().position(), transform().rotation());
}

// Every live bullet divides at the next doubling: keep that many copies free, making at most
// kGrowPerFrame a frame, so the doubling's own frame only hands out copies.
void ExponentialDnmkParent::update() {
    if (!BP || BP->poolObj.empty()) return;
    const int free = BP->FreeCount(0);
    // The list holds free and live copies together, so live is the difference. With 20 copies of
    // which 8 are free, 12 are live and 4 more are needed, or kGrowPerFrame if that is smaller.
    const int live = static_cast<int>(BP->poolBulletList[0].size()) - free;
    if (free < live) BP->GrowPool(0, std::min(kGrowPerFrame, live - free));
}

// --- RoadEmitter -----------------------------------------------------------------------------

void RoadEmitter::declare(Declare<RoadEmitter>& d) {
    d.field("shotDelay", &RoadEmitter::shotDelay, tuning::kStageWait)
        .field("road", &RoadEmitter::road)
        .working("BP", &RoadEmitter::BP)
        .working("posi", &RoadEmitter::posi)
        .working("qua", &RoadEmitter::qua)
        .routine("Shot", &RoadEmitter::Shot);
}

void RoadEmitter::validate(Validator& v) const {
    pattern::needDelay(v, "shotDelay", shotDelay, pattern::Delay::AboveZero);
    if (!road) {
        v.error("road", "needs a road template");
    } else if (!road->getComponent<RoadCreater>()) {
        v.error("road", quote(road->name) + " has no RoadCreater");
    }
    if (!getComponent<BulletPool>()) v.error("BP", "needs a BulletPool on the same object");
}

void RoadEmitter::start() {
    qua = Quat(1, 0, 0, 0);
    posi = {0, -4.7f, 0};
    // The pool is prepared before the routine starts, as Shot() draws its roads from it.
    BP = pattern::preparePool(*this, {road});
    startRoutine("Shot");
}

// Not governed by the enemy: roads keep coming for as long as the emitter exists.
Routine RoadEmitter::Shot() {
    while (true) {
        // The position given here lasts only until the road's first fixedUpdate(), which places it
        // on its curve.
        if (BP) BP->GetObject(0, posi, qua);
        co_await waitSeconds(shotDelay);
    }
}

// --- RoadCreater -----------------------------------------------------------------------------

void RoadCreater::declare(Declare<RoadCreater>& d) {
    d.field("keisu", &RoadCreater::keisu, tuning::kPlace)
        // N a physics step, the road n / 50 high: 500 crosses the screen in a step
        .field("speed", &RoadCreater::speed, {0, 500})
        .field("upMax", &RoadCreater::upMax, tuning::kPlace)
        .field("time", &RoadCreater::time, tuning::kStageWait)
        .working("deg", &RoadCreater::deg)
        .working("n", &RoadCreater::n)
        .working("TR", &RoadCreater::TR)
        .routine("trail", &RoadCreater::trail);
}

void RoadCreater::validate(Validator& v) const {
    // A road that never climbs never goes back to its pool.
    if (!(speed > 0)) v.error("speed", "must be above 0");
    // Written as a negation so that NaN is refused along with negative values.
    if (!(time >= 0)) v.error("time", "must be 0 or more");
    if (!getComponent<TrailRenderer>()) {
        v.error("TR", "needs a TrailRenderer on the same object to draw the road");
    }
}

void RoadCreater::start() {
    TR = getComponent<TrailRenderer>();
    deg = kDegToRad;
}

// The very first enabling comes before start: the trail is fresh then anyway.
void RoadCreater::onEnable() {
    // A reused road still holds the n of its last trip; without the reset it would carry on from
    // there instead of from the start of the curve.
    n = 0;
    if (TR) startRoutine("trail");
}

// Wipes the trail left from the road's last trip, then lets it grow again.
Routine RoadCreater::trail() {
    // Before the first start() TR is null and onEnable() skips this routine, so it can be used
    // here without a check.
    TR->setTime(0);
    co_await nextFrame();
    co_await nextFrame();
    TR->setTime(time);
}

// Places the road for the current n before raising it, so a trip begins exactly at n = 0. The
// height test uses the point just placed: the road reaches or passes upMax once and is then
// switched off, ready to be enabled again. n grows by speed per fixed step, so the climb does not
// depend on the frame rate.
void RoadCreater::fixedUpdate() {
    const Vec3 p = curve::road(keisu, n);
    transform().setPosition(p);
    n = n + speed;
    if (p.y >= upMax) gameObject().setActive(false);
}

}  // namespace cf
