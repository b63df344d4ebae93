/*
 * Fills in the stage's label once at the start and then keeps the hit marks in step with the hits
 * counted by the EffectEmitter. The mode comes from Timer's static state and the stage index from
 * EnemyManager, so both must be set before start runs. The marks are polled every frame; nothing
 * notifies this class of a hit.
 */
#include "stage/stage_hud.h"

#include "platform/base/placeholders.h"
#include "platform/core/engine.h"
#include "platform/core/refs.h"
#include "platform/core/type_registry.h"
#include "platform/ui/ui.h"
#include "stage/enemy.h"
#include "stage/hit_reaction.h"
#include "stage/progress.h"
#include "stage/timer.h"

namespace cf {

namespace {

constexpr int kHitsToLose = 5;

}  // namespace

void StageHud::declare(Declare<StageHud>& d) {
    d.field("label", &StageHud::label)
        .field("JText", &StageHud::JText)
        .field("EText", &StageHud::EText)
        .field("JModes", &StageHud::JModes)
        .field("EModes", &StageHud::EModes)
        .field("hitMarks", &StageHud::hitMarks)
        .field("hitEffect", &StageHud::hitEffect)
        .field("hardFrame", &StageHud::hardFrame)
        .working("emitter", &StageHud::emitter);
}

void StageHud::validate(Validator& v) const {
    if (!label) v.error("label", "needs the text that names the stage");
    if (JModes.size() != 3) v.error("JModes", "needs 3 names: normal, hard, view");
    if (EModes.size() != 3) v.error("EModes", "needs 3 names: normal, hard, view");
    // update shows mark i while i is below the hits left, so a shorter list would show too few
    // from the beginning.
    if (hitMarks.size() != static_cast<size_t>(kHitsToLose)) {
        v.error("hitMarks", "needs " + std::to_string(kHitsToLose) + " marks, one per hit");
    }
    for (size_t i = 0; i < hitMarks.size(); ++i) {
        if (!hitMarks[i]) v.error("hitMarks", "element " + std::to_string(i) + " is empty");
    }
    if (!hitEffect) v.error("hitEffect", "needs the ship's hit effect, which counts the hits");
}

std::string StageHud::LabelText(int stage, bool hard, bool view, bool japanese) const {
    const std::vector<std::string>& modes = japanese ? JModes : EModes;
    // View is tested first, so a stage watched with the hard flag still set is named as a view.
    // The numbers follow the order of JModes and EModes.
    const size_t mode = view ? 2 : hard ? 1 : 0;
    std::string text = japanese ? JText : EText;
    fillIn(text, "{stage}", std::to_string(stage));
    // A list with too few names leaves the mode blank instead of reading past its end.
    fillIn(text, "{mode}", mode < modes.size() ? modes[mode] : "");
    return text;
}

void StageHud::start() {
    emitter = hitEffect ? hitEffect->getComponent<EffectEmitter>() : nullptr;
    const bool japanese = progress::japanese(engine().store());
    if (Text* t = label ? label->getComponent<Text>() : nullptr) {
        t->text = LabelText(EnemyManager::enemyNumber, Timer::isHardMode,
                            Timer::gameState == GameState::ViewMode, japanese);
    }
    if (hardFrame) hardFrame->setActive(Timer::isHardMode);
    // Sets the marks at once, so they don't keep the state saved in the scene until the first
    // regular update.
    update();
}

void StageHud::update() {
    // Marks are for normal play only: hard mode loses at the first hit, view mode never does.
    const bool counted = !Timer::isHardMode && Timer::gameState != GameState::ViewMode;
    // After 2 hits 3 are left and marks 0, 1 and 2 stay on. Without an emitter, or in a mode that
    // doesn't count, this is 0 and the marks go dark.
    const int left = counted && emitter ? kHitsToLose - emitter->hits() : 0;
    for (size_t i = 0; i < hitMarks.size(); ++i) {
        if (!hitMarks[i]) continue;
        const bool shown = counted && static_cast<int>(i) < left;
        // setActive is called only on a change, since this runs each frame.
        if (hitMarks[i]->activeSelf() != shown) hitMarks[i]->setActive(shown);
    }
}

}  // namespace cf
