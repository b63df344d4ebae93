/*
 * Reuses decorative objects and sets them moving. The pool copies one template and reads a copy's
 * active flag as its only mark of being free, so deactivating a copy hands it back. A particle
 * draws a new flight on each activation, moves every frame, then parks and deactivates itself when
 * its animation ends. The trail behaviour holds a trail at zero for two frames after activation,
 * then restores the time it read in awake.
 */
#include "bullets/effects.h"

#include <cmath>
#include <string>

#include "platform/base/log.h"
#include "platform/base/portable_math.h"
#include "platform/base/random.h"
#include "platform/base/utf8.h"
#include "platform/core/engine.h"
#include "platform/core/time.h"
#include "platform/components/trail_renderer.h"
#include "platform/core/type_registry.h"
#include "platform/core/refs.h"

namespace cf {

namespace {
// Where free particles wait, off the screen.
const Vec3 kParked{-4, 0, 0};
}  // namespace

// --- EffectPool ------------------------------------------------------------------------------

void EffectPool::declare(Declare<EffectPool>& d) {
    d.working("poolEffectList", &EffectPool::poolEffectList)
        .working("effectObj", &EffectPool::effectObj);
}

// The template is stored first because CreateNewObject copies from it. A null template, or a count
// of 0 or less, leaves the list empty.
void EffectPool::CreatePool(GameObject* obj, int objCount) {
    effectObj = obj;
    poolEffectList.clear();
    for (int i = 0; i < objCount && poolEffectList.size() < kMaxCopies; ++i) {
        GameObject* copy = CreateNewObject();
        if (!copy) return;
        // Switched off before it is listed, since GetObject takes an inactive entry as free.
        copy->setActive(false);
        copy->transform.setPosition(kParked);
        poolEffectList.push_back(copy);
    }
}

// The pool stays small (a burst or two of particles), so a scan is cheap.
GameObject* EffectPool::GetObject(const Vec3& posi) {
    for (GameObject* o : poolEffectList) {
        if (o && !o->activeSelf()) {
            // Placed while still inactive, so whatever activation starts already sees the new
            // position.
            o->transform.setPosition(posi);
            o->setActive(true);
            return o;
        }
    }
    if (poolEffectList.size() >= kMaxCopies) {
        if (!full_) {
            // CreatePool does not clear this flag, so refilling the pool does not bring the
            // warning back.
            full_ = true;
            Log::warning("effect pool: " + quote(gameObject().name) + " holds " +
                         std::to_string(kMaxCopies) + " copies, its ceiling; it makes no more");
        }
        return nullptr;
    }
    GameObject* copy = CreateNewObject();
    if (!copy) return nullptr;
    copy->transform.setPosition(posi);
    copy->setActive(true);
    poolEffectList.push_back(copy);
    return copy;
}

GameObject* EffectPool::CreateNewObject() {
    if (!effectObj) return nullptr;
    GameObject* copy = engine().instantiate(*effectObj, effectObj->transform.localPosition(),
                                            effectObj->transform.localRotation());
    // The callers append the copy only after this returns, so the number is one more than the
    // copies held: with 3 in the list, the new one ends in 4.
    copy->name = effectObj->name + std::to_string(poolEffectList.size() + 1);
    return copy;
}

// --- EffectMove ------------------------------------------------------------------------------

void EffectMove::declare(Declare<EffectMove>& d) {
    d.working("speed", &EffectMove::speed)
        .working("angle", &EffectMove::angle)
        .working("direction", &EffectMove::direction)
        .method("OnAnimationEnd", &EffectMove::OnAnimationEnd);
}

void EffectMove::onEnable() {
    // The visual generator: particles must never change how a run plays.
    Random& r = Random::visual();
    setFlight(r.range(0.5f, 1.0f), static_cast<float>(r.range(0, 360)));
}

void EffectMove::setFlight(float speedValue, float angleDegrees) {
    speed = speedValue;
    angle = angleDegrees;
    // This is a velocity, with the speed already multiplied in, so update scales it by time alone:
    // speed 0.5 at 90 degrees gives about (0, 0.5, 0).
    direction = Vec3{portable::cos(angle * kDegToRad), portable::sin(angle * kDegToRad), 0} * speed;
}

void EffectMove::update() {
    // Real time: the burst plays out while the game is stopped.
    transform().setPosition(transform().position() + direction * Time::unscaledDeltaTime());
}

void EffectMove::OnAnimationEnd() {
    transform().setPosition(kParked);
    gameObject().setActive(false);
}

// --- TailContro ------------------------------------------------------------------------------

void TailContro::declare(Declare<TailContro>& d) {
    d.working("TR", &TailContro::TR)
        .working("time", &TailContro::time)
        .routine("Trail", &TailContro::Trail);
}

void TailContro::awake() {
    TR = getComponent<TrailRenderer>();
    // Read before Trail first sets the trail's time to 0; a later reading could save that 0 as the
    // value to restore.
    if (TR) time = TR->time;
}

void TailContro::onEnable() {
    // Trail uses TR without a check, so it is started only when there is one.
    if (TR) startRoutine("Trail");
}

Routine TailContro::Trail() {
    TR->setTime(0);
    co_await nextFrame();
    co_await nextFrame();
    TR->setTime(time);
}

}  // namespace cf
