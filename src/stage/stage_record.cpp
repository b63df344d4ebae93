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
    if (newBest) newBest->setActive(false);
}

void StageRecord::update() {
    const int state = Timer::gameState;
    if (state == seenState) return;
    seenState = state;
    Store* store = engine().store();
    // A continue in hard mode plays on from a loss: the clear that may follow is offered too.
    if (!store || (state != 1 && state != 2)) return;
    const int code = progress::stageCode(EnemyManager::enemyNumber, Timer::isHardMode);
    progress::Record result;
    result.cleared = state == 2;
    result.hits = hits ? hits->hits() : 0;
    const float survived = timer ? kStageSeconds - timer->GetTime() : 0;
    result.tenths = static_cast<int>(std::floor(survived * 10));
    const bool best = progress::offerRecord(*store, code, result);
    if (best && result.cleared && newBest) newBest->setActive(true);
}

}  // namespace cf
