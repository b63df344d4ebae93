/*
 * Turns elapsed time into a fraction from 0 to 1 and blends scale and sprite alpha by it. The
 * results multiply the values captured in awake, so awake has to run before play first applies
 * anything. After play, update advances the clock until the clip ends or stop clears the playing
 * flag.
 */
#include "platform/components/animation.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/components/sprite_renderer.h"
#include "platform/core/type_registry.h"
#include "platform/base/utf8.h"

namespace cf {

void Animation::declare(Declare<Animation>& d) {
    d.field("length", &Animation::length, tuning::kSeconds)
        .field("fromScale", &Animation::fromScale, tuning::kScale)
        .field("toScale", &Animation::toScale, tuning::kScale)
        .field("fromAlpha", &Animation::fromAlpha, tuning::kFraction)
        .field("toAlpha", &Animation::toAlpha, tuning::kFraction)
        .field("playOnEnable", &Animation::playOnEnable)
        .field("loop", &Animation::loop)
        .field("useUnscaledTime", &Animation::useUnscaledTime)
        .field("onEnd", &Animation::onEnd)
        .working("elapsed", &Animation::elapsed_)
        .method("play", &Animation::play)
        .method("stop", &Animation::stop);
}

void Animation::validate(Validator& v) const {
    // Written as a negation so that NaN is rejected too; update divides by length.
    if (!(length > 0)) v.error("length", "must be above 0");
    if (onEnd.empty()) return;
    const std::string call(onEnd);
    size_t dot = call.find('.');
    const TypeInfo* type =
        dot == std::string::npos ? nullptr : TypeRegistry::instance().find(call.substr(0, dot));
    if (!type || !type->methods.count(call.substr(dot + 1))) {
        v.error("onEnd", quote(call) + " is not a declared operation (\"Class.Method\")");
    }
}

void Animation::awake() {
    baseScale_ = transform().localScale();
    if (auto* s = getComponent<SpriteRenderer>()) baseAlpha_ = s->color.a;
}

void Animation::onEnable() {
    if (playOnEnable) play();
}

void Animation::play() {
    elapsed_ = 0;
    playing_ = true;
    // Shows the starting values at once, without waiting for the next update.
    apply(0);
}

// Scale and alpha stay as last applied, and onEnd is not called.
void Animation::stop() { playing_ = false; }

void Animation::apply(float t) {
    float s = fromScale + (toScale - fromScale) * t;
    transform().setLocalScale(baseScale_ * s);
    if (auto* sprite = getComponent<SpriteRenderer>()) {
        sprite->color.a = baseAlpha_ * (fromAlpha + (toAlpha - fromAlpha) * t);
    }
}

void Animation::update() {
    if (!playing_) return;
    float dt = useUnscaledTime ? engine().unscaledDeltaTime() : engine().deltaTime();
    elapsed_ += dt;
    if (elapsed_ < length) {
        apply(elapsed_ / length);
        return;
    }
    apply(1);
    if (loop) {
        // Keeps the overshoot so loops do not drift: with length 0.5, an elapsed 0.6 becomes 0.1,
        // drawn from the next update on. A step spanning several lengths still calls onEnd once.
        elapsed_ = std::fmod(elapsed_, length);
    } else {
        playing_ = false;
    }
    // Last, because the operation may deactivate the object (a particle going back to its pool).
    if (!onEnd.empty()) Binding::invoke(&gameObject(), onEnd, std::nullopt);
}

}  // namespace cf
