/*
 * Watches Timer's state for the moment play ends, turns that ending into a Record and holds the
 * best one of the visit in pending. The store is only read while the scene lives; onDestroy makes
 * the single offer. Hits come from the EffectEmitter and time from the Timer, both looked up in
 * start.
 */
#include "stage/stage_record.h"

#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/refs.h"
#include "platform/core/type_registry.h"
#include "stage/enemy.h"
#include "stage/hit_reaction.h"
#include "stage/progress.h"
#include "stage/timer.h"

namespace cf {

namespace {
// Has to equal Timer's InitialTime, since the time survived is this minus the time left.
constexpr float kStageSeconds = 30;
}  // namespace

void StageRecord::declare(Declare<StageRecord>& d) {
    d.field("timerObj", &StageRecord::timerObj)
        .field("hitEffect", &StageRecord::hitEffect)
        .field("newBest", &StageRecord::newBest)
        .working("timer", &StageRecord::timer)
        .working("seenState", &StageRecord::seenState);
}

void StageRecord::validate(Validator& v) const {
    if (!hitEffect) v.error("hitEffect", "needs the ship's hit effect, which counts the hits");
    if (!timerObj) v.error("timerObj", "needs the object that carries the Timer");
}

void StageRecord::start() {
    timer = timerObj ? timerObj->getComponent<Timer>() : nullptr;
    hits = hitEffect ? hitEffect->getComponent<EffectEmitter>() : nullptr;
    seenState = Timer::gameState;
    // Fixed at the start, so the result is filed under the stage that was played even if the
    // selection changes before onDestroy.
    code = progress::stageCode(EnemyManager::enemyNumber, Timer::isHardMode);
    if (newBest) newBest->setActive(false);
}

void StageRecord::update() {
    const GameState state = Timer::gameState;
    // An ending lasts many frames; only the frame in which the state changes gets past this.
    if (state == seenState) return;
    seenState = state;
    // A continue in hard mode plays on from a loss: the clear that may follow counts too.
    if (state != GameState::Stopped && state != GameState::Cleared) return;
    progress::Record result;
    result.cleared = state == GameState::Cleared;
    result.hits = result.cleared && hits ? hits->hits() : 0;
    const float survived = timer ? kStageSeconds - timer->GetTime() : 0;
    // With 17.5 seconds left, 12.5 were survived, giving 125 tenths. Part of a tenth is dropped.
    result.tenths = result.cleared ? 0 : static_cast<int>(std::floor(survived * 10));
    // A loss followed by a continue and a clear ends with the clear, as any clear beats a loss.
    if (pending && !progress::isBetter(result, *pending)) return;
    pending = result;
    // Read only: the stored record it has to beat.
    const std::optional<progress::Record> old = progress::readRecord(engine().store(), code);
    if (result.cleared && newBest && (!old || progress::isBetter(result, *old))) {
        newBest->setActive(true);
    }
}

void StageRecord::onDestroy() {
    // offerRecord compares with the store again, so a result that beats nothing is dropped there.
    if (Store* store = engine().store(); store && pending)
        progress::offerRecord(*store, code, *pending);
    pending.reset();
}

}  // namespace cf
