#include "stage/hit_reaction.h"

#include "bullets/effects.h"
#include "platform/audio/audio_source.h"
#include "platform/core/engine.h"
#include "platform/core/time.h"
#include "platform/core/type_registry.h"
#include "stage/cover.h"
#include "platform/core/refs.h"
#include "stage/timer.h"

namespace cf {

namespace {
constexpr int kPrepared = 10;  // particles made before the first hit
}

void EffectEmitter::declare(Declare<EffectEmitter>& d) {
    // Particles a hit sends out: the effect pool holds 4,096 in all.
    d.field("shotCount", &EffectEmitter::shotCount, {0, 256})
        .field("alphaV", &EffectEmitter::alphaV)
        .working("hidanCount", &EffectEmitter::hidanCount)
        .templateSlot("effectObj", &EffectEmitter::effectObj)
        .working("ep", &EffectEmitter::ep)
        .working("backObj", &EffectEmitter::backObj)
        .working("back", &EffectEmitter::back)
        .working("didStart", &EffectEmitter::didStart)
        .routine("EffectShot", &EffectEmitter::EffectShot);
}

void EffectEmitter::validate(Validator& v) const {
    if (alphaV.size() < 5) v.error("alphaV", "needs at least 5 entries, one per hit");
    for (float x : alphaV) {
        if (!(x >= 0 && x <= 1)) v.error("alphaV", "entries must be from 0 to 1");
    }
    if (!effectObj) v.error("effectObj", "needs the particle template");
}

void EffectEmitter::start() { startRoutine(prepare()); }

// The effect is active while the stage loads so that this runs; it then waits for a hit.
Routine EffectEmitter::prepare() {
    co_await nextFrame();
    ep = getComponent<EffectPool>();
    if (ep) ep->CreatePool(effectObj, kPrepared);
    backObj = engine().findWithTag("Back");
    back = backObj ? backObj->getComponent<Back>() : nullptr;
    didStart = true;
    gameObject().setActive(false);
}

void EffectEmitter::onEnable() {
    if (didStart) startRoutine("EffectShot");
}

Routine EffectEmitter::EffectShot() {
    const Vec3 at = transform().position();
    if (ep) {
        for (int i = 0; i < shotCount; ++i) ep->GetObject(at);
    }
    if (auto* sound = getComponent<AudioSource>()) sound->play();
    if (Timer::isHardMode) {
        if (back) back->a = 1;
        Timer::gameState = GameState::Stopped;
        Time::setTimeScale(0);
        // Only the continue ends this (GameStateLimitter.Reward).
        co_await waitWhile([] { return Timer::gameState == GameState::Stopped; });
        co_await waitSeconds(2);
        // Deactivating ends this routine at its next wait: the count and the cover below still
        // take effect once, and the cover settles at the first darkening.
        gameObject().setActive(false);
    }
    ++hidanCount;
    if (hidanCount == 5) Timer::gameState = GameState::Stopped;
    if (back && alphaV.size() >= 5) back->a = alphaV[static_cast<size_t>(hidanCount % 5)];
    co_await waitSeconds(2);
    gameObject().setActive(false);
}

}  // namespace cf
