/*
 * When the clear view is enabled, the kind of ending picks at most one label to reword, in both
 * languages, through that label's Translator.
 */
#include "menus/clear_view.h"

#include "menus/language.h"
#include "menus/stored.h"
#include "platform/core/type_registry.h"
#include "stage/enemy.h"
#include "stage/timer.h"

namespace cf {

void ClearViewWords::declare(Declare<ClearViewWords>& d) {
    d.field("caption", &ClearViewWords::caption)
        .field("nextLabel", &ClearViewWords::nextLabel)
        .field("viewEText", &ClearViewWords::viewEText)
        .field("viewJText", &ClearViewWords::viewJText)
        .field("endingEText", &ClearViewWords::endingEText)
        .field("endingJText", &ClearViewWords::endingJText);
}

void ClearViewWords::validate(Validator& v) const {
    if (!caption) v.error("caption", "needs the caption's object");
    if (viewEText.empty() || viewJText.empty()) v.error("viewEText", "needs both languages");
    // The next-stage label is optional, so its words are required only when it is set.
    if (nextLabel && (endingEText.empty() || endingJText.empty())) {
        v.error("endingEText", "needs both languages");
    }
}

namespace {
// Both languages are stored before TextChange is called, so it finds the new pair. A missing
// object or Translator leaves the scene's words alone.
void say(GameObject* on, const std::string& en, const std::string& ja) {
    Translator* t = on ? on->getComponent<Translator>() : nullptr;
    if (!t) return;
    t->EText = en;
    t->JText = ja;
    t->TextChange();
}
}  // namespace

void ClearViewWords::onEnable() {
    // View mode is tested first, so a viewed last stage never announces the ending. Stages count
    // from 0, hence kStages - 1 for the last; in other cases both labels keep their words.
    if (Timer::gameState == GameState::ViewMode) {
        say(caption, viewEText, viewJText);
    } else if (EnemyManager::enemyNumber == progress::kStages - 1 && stored::endingDue(engine())) {
        say(nextLabel, endingEText, endingJText);
    }
}

}  // namespace cf
