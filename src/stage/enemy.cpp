/*
 * Creates the enemy of the selected stage, then starts and stops its firing routines as the state
 * of play changes. The static enemyNumber carries the selection from ChangeEnemyNum to
 * EnemyManager::start, which instantiates the matching template. The enemy waits in begin for
 * isDnmkReady, so ien, ien2 and DoubleCoroutine must be filled in before that flag is set. Its
 * update compares Timer::gameState with the value of the previous update and acts on the
 * difference.
 */
#include "stage/enemy.h"

#include "stage/progress.h"
#include "platform/core/engine.h"
#include "platform/base/log.h"
#include "platform/core/type_registry.h"
#include "platform/core/refs.h"
#include "stage/timer.h"

namespace cf {

// --- Enemy -----------------------------------------------------------------------------------

void Enemy::declare(Declare<Enemy>& d) {
    d.global("canEnemyMove", &Enemy::canEnemyMove)
        .working("ien", &Enemy::ien)
        .working("ien2", &Enemy::ien2)
        .working("isDnmkReady", &Enemy::isDnmkReady)
        .working("DoubleCoroutine", &Enemy::DoubleCoroutine)
        .working("oldGameState", &Enemy::oldGameState)
        .working("currentGameState", &Enemy::currentGameState);
}

void Enemy::start() { startRoutine(begin()); }

// The pattern may start before or after the enemy within the same frame.
Routine Enemy::begin() {
    // The flag is static, so a false left by an earlier enemy would otherwise carry over to this
    // one.
    canEnemyMove = true;
    oldGameState = Timer::gameState;
    while (!isDnmkReady) co_await nextFrame();
    startRoutines();
}

void Enemy::startRoutines() {
    startRoutine(ien);
    if (DoubleCoroutine) startRoutine(ien2);
}

void Enemy::update() {
    currentGameState = Timer::gameState;
    // Acting on the change alone starts the routines once per return to Playing instead of in
    // every frame. A change to Cleared or ViewMode starts and stops nothing here.
    if (currentGameState != oldGameState) {
        // Never before the pattern has its pool: a fresh routine would fire into nothing.
        if (currentGameState == GameState::Playing && isDnmkReady) {
            startRoutines();
        } else if (currentGameState == GameState::Stopped) {
            stopRoutine(ien);
            if (DoubleCoroutine) stopRoutine(ien2);
        }
    }
    oldGameState = currentGameState;
}

// --- EnemyManager ----------------------------------------------------------------------------

void EnemyManager::declare(Declare<EnemyManager>& d) {
    d.global("enemyNumber", &EnemyManager::enemyNumber)
        .templateSlot("enemies", &EnemyManager::enemies)
        .global("EnumChanged", &EnemyManager::EnumChanged)
        .working("count", &EnemyManager::count)
        .method("ChangeEnemyNum", &EnemyManager::ChangeEnemyNum);
}

void EnemyManager::validate(Validator& v) const {
    if (enemies.size() > static_cast<size_t>(progress::kStages)) {
        v.error("enemies", "holds " + std::to_string(enemies.size()) +
                               " templates; there are only " + std::to_string(progress::kStages) +
                               " stages");
    }
}

void EnemyManager::ChangeEnemyNum(int num) {
    // Stored as given; start checks the range before using it as an index.
    enemyNumber = num;
    EnumChanged = true;
}

void EnemyManager::start() {
    // The stage select carries a manager only to end the selection signal; it makes no enemy.
    if (enemies.empty()) return;
    // The null test indexes the list, so it has to come after both range tests. A stage without a
    // template gets a warning and no enemy.
    if (enemyNumber < 0 || static_cast<size_t>(enemyNumber) >= enemies.size() ||
        !enemies[static_cast<size_t>(enemyNumber)]) {
        Log::warning("見つからねぇ");
        return;
    }
    engine().instantiate(*enemies[static_cast<size_t>(enemyNumber)]);
}

void EnemyManager::update() {
    if (!EnumChanged) return;
    // With a limit of 2, the first update after a selection brings count to 1 and leaves the
    // signal up; the second ends it and clears count for the next selection.
    if (++count == kSelectionSignalUpdates) {
        EnumChanged = false;
        count = 0;
    }
}

}  // namespace cf
