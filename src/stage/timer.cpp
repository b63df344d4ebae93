#include "stage/timer.h"

#include <algorithm>
#include <string>

#include "stage/progress.h"
#include "platform/core/engine.h"
#include "platform/core/time.h"
#include "platform/core/type_registry.h"
#include "platform/ui/ui.h"
#include "stage/enemy.h"
#include "platform/core/refs.h"

namespace cf {

// --- Timer -----------------------------------------------------------------------------------

void Timer::declare(Declare<Timer>& d) {
    d.working("InitialTime", &Timer::InitialTime)
        .working("timeLimit", &Timer::timeLimit)
        .working("text", &Timer::text)
        .working("time", &Timer::time)
        .working("isFinishedAll", &Timer::isFinishedAll)
        .field("clearView", &Timer::clearView)
        .global("gameState", &Timer::gameState)
        .global("isHardMode", &Timer::isHardMode)
        .method("aajajajja", &Timer::aajajajja);
}

void Timer::validate(Validator& v) const {
    if (!clearView) v.error("clearView", "needs the clear view object");
}

void Timer::start() {
    isFinishedAll = false;
    timeLimit = InitialTime;
    time = static_cast<float>(InitialTime);
    // A state left by the stage before (stopped, cleared) starts playing again; view mode stays.
    if (gameState == GameState::Stopped || gameState == GameState::Cleared) {
        gameState = GameState::Playing;
    }
    text = getComponent<Text>();
}

void Timer::update() {
    if (time > 0) {
        if (gameState != GameState::Stopped) time -= Time::deltaTime();
        timeLimit = static_cast<int>(time) + 1;  // truncation towards zero
        if (text) text->text = std::to_string(timeLimit);
    } else if (!isFinishedAll) {
        EndSyori();
        isFinishedAll = true;
    }
}

void Timer::EndSyori() {
    // The countdown reads 0 at the end, a view's too: the time is up.
    if (text) text->text = "0";
    if (gameState == GameState::ViewMode) {
        if (clearView) clearView->setActive(true);
        Enemy::canEnemyMove = false;
        return;
    }
    Enemy::canEnemyMove = false;
    gameState = GameState::Cleared;
    // Only a real stage has a code: an index outside them made no enemy, and clears nothing.
    // Stored before the clear view opens, so that the view's words see the clear.
    const int stage = EnemyManager::enemyNumber;
    Store* store = engine().store();
    if (store && stage >= 0 && stage < progress::kStages) {
        progress::raiseClearedStage(*store, progress::stageCode(stage, isHardMode));
    }
    if (clearView) clearView->setActive(true);
    setEnabled(false);
}

// --- TimerBar --------------------------------------------------------------------------------

void TimerBar::declare(Declare<TimerBar>& d) {
    d.field("timerObj", &TimerBar::timerObj)
        .working("timer", &TimerBar::timer)
        .working("RT", &TimerBar::RT)
        .working("width", &TimerBar::width);
}

void TimerBar::validate(Validator& v) const {
    if (!timerObj) v.error("timerObj", "needs the object that carries the Timer");
}

void TimerBar::start() {
    timer = timerObj ? timerObj->getComponent<Timer>() : nullptr;
    RT = &transform().rect;
}

// 30 seconds make a bar of 650 units, so 15 seconds give 325. Without a Timer the bar keeps its
// size.
void TimerBar::update() {
    if (!timer) return;
    // The time runs a little below 0 in the frame that ends it; a bar has no negative width.
    width = std::max(0.0f, timer->GetTime() / 30 * 650);
    RT->sizeDelta = {width, 10};
}

// --- LimitStart ------------------------------------------------------------------------------

void LimitStart::declare(Declare<LimitStart>& d) {
    d.working("clearedStage", &LimitStart::clearedStage).working("button", &LimitStart::button);
}

void LimitStart::start() {
    button = getComponent<Button>();
    Store* store = engine().store();
    // Read once, so a clear stored later counts only after the next start().
    clearedStage = progress::read(store, progress::kClearedStage);
    // The stage selected on entry is checked too, not only the next selection.
    ChangeLimit();
}

void LimitStart::update() {
    // The flag can stay up for more than one frame; a repeated call just sets the same values
    // again.
    if (EnemyManager::EnumChanged) ChangeLimit();
}

void LimitStart::ChangeLimit() {
    const int code = progress::stageCode(EnemyManager::enemyNumber, Timer::isHardMode);
    // With -1 stored only code 0 is open; hard stage 0 has code 25 and opens once 24 is stored.
    const bool open = progress::isPlayable(code, clearedStage);
    GameObject* label = gameObject().child(0);
    if (Text* t = label ? label->getComponent<Text>() : nullptr) {
        t->color = open ? Color{1, 1, 1, 1} : Color{0.5f, 0.5f, 0.5f, 1};
    }
    if (button) button->interactable = open;
}

}  // namespace cf
