/*
 * Roses circulate between a pool and the screen. The emitter's endless routine takes one from the
 * EffectPool beside it at each delay and places it on the top edge. Being enabled gives the rose a
 * new look and pace, physics steps carry it down, and switching itself off below the screen ends
 * its trip.
 */
#include "decor/roses.h"

#include <cmath>

#include "bullets/effects.h"
#include "platform/base/portable_math.h"
#include "platform/base/random.h"
#include "platform/components/sprite_renderer.h"
#include "platform/core/engine.h"
#include "platform/core/refs.h"
#include "platform/core/time.h"
#include "platform/core/type_registry.h"

namespace cf {

namespace {
constexpr size_t kRosePictures = 5;
constexpr float kBottom = -7;  // below the screen's lower edge
}  // namespace

// --- RoseEmitter -----------------------------------------------------------------------------

void RoseEmitter::declare(Declare<RoseEmitter>& d) {
    d.templateSlot("rose", &RoseEmitter::rose)
        .field("shotDelay", &RoseEmitter::shotDelay, tuning::kSeconds)
        .working("EP", &RoseEmitter::EP);
}

void RoseEmitter::validate(Validator& v) const {
    if (!rose) v.error("rose", "needs the falling-rose template");
    if (!(shotDelay > 0)) v.error("shotDelay", "must be above 0, or roses pour out every frame");
    if (!getComponent<EffectPool>()) v.error("EP", "needs an EffectPool on the same object");
}

// The routine starts only once the pool is found and knows the template, so Emit uses EP without a
// test.
void RoseEmitter::start() {
    EP = getComponent<EffectPool>();
    if (!EP) return;
    EP->CreatePool(rose, 0);
    startRoutine(Emit());
}

// The place comes from the game clock, not from a count of roses, so shotDelay changes their
// spacing but not the sweep. At 0.5 s about ten roses go out in each sweep, between x = −2.8 and
// 2.8.
Routine RoseEmitter::Emit() {
    while (true) {
        const auto t = static_cast<float>(Time::time());
        // Sweeps the top edge from side to side, once every 2π / 1.2 ≈ 5.24 s.
        EP->GetObject({2.8f * portable::cos(1.2f * t), 6.5f, 0});
        co_await waitSeconds(shotDelay);
    }
}

// --- BackRoseMove ----------------------------------------------------------------------------

void BackRoseMove::declare(Declare<BackRoseMove>& d) {
    d.field("roses", &BackRoseMove::roses)
        .working("size", &BackRoseMove::size)
        .working("torque", &BackRoseMove::torque)
        .working("speed", &BackRoseMove::speed);
}

void BackRoseMove::validate(Validator& v) const {
    if (roses.size() != kRosePictures) v.error("roses", "needs five rose pictures");
    if (!getComponent<SpriteRenderer>()) v.error("roses", "needs a SpriteRenderer to show them");
}

// The draws belong here and not in a start method, because a pooled copy is enabled again for each
// trip and must not repeat its last look.
void BackRoseMove::onEnable() {
    // Decoration draws from the visual generator only: it can never change how a run plays.
    Random& r = Random::visual();
    size = r.range(sizeRange[0], sizeRange[1]);
    torque = r.range(torqueRange[0], torqueRange[1]);
    speed = r.range(speedRange[0], speedRange[1]);
    const int picture = r.range(0, static_cast<int>(kRosePictures));
    if (auto* sr = getComponent<SpriteRenderer>(); sr && !roses.empty()) {
        // The remainder keeps the index inside a list of another length: with three pictures, a
        // draw of 4 shows number 1.
        sr->sprite = roses[static_cast<size_t>(picture) % roses.size()];
    }
    transform().setLocalScale({size, size, 1});
}

// From 6.5 down to −7 is 13.5 units, so at 0.01 to 0.02 a step a rose takes 1350 to 675 steps, or
// 27 to 13.5 s.
void BackRoseMove::fixedUpdate() {
    Transform& t = transform();
    Vec3 p = t.position();
    p.y -= speed;
    t.setPosition(p);
    t.setLocalRotation(t.localRotation() * quatFromZ(torque));
    // Back to the emitter's pool.
    if (t.position().y < kBottom) gameObject().setActive(false);
}

}  // namespace cf
