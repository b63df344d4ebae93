#pragma once
// The stage's enemy: the EnemyManager makes the enemy of the selected stage; the Enemy runs the
// pattern's firing routines once the pattern is ready and follows the state of play.

#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/routine.h"
#include "stage/game_state.h"

namespace cf {

template <class T>
class Declare;
class Validator;

class Enemy : public Behaviour {
public:
    // Firing routines keep looping while it is true.
    static inline bool canEnemyMove = true;

    // Handed over by the pattern (see pattern_driver.h).
    Routine ien;
    Routine ien2;
    bool isDnmkReady = false;
    bool DoubleCoroutine = false;

    static void declare(Declare<Enemy>& d);

    void start() override;
    void update();

private:
    Routine begin();
    void startRoutines();

    GameState oldGameState = GameState::Playing;
    GameState currentGameState = GameState::Playing;
};

class EnemyManager : public Behaviour {
public:
    static inline int enemyNumber = 0;
    // The selection signal: set by ChangeEnemyNum, read by whoever shows the selected stage in
    // its own update. It lasts this many of the manager's updates, so that every reader sees it
    // in one of its own, whether it updates before the manager or after it.
    static inline bool EnumChanged = false;
    static constexpr int kSelectionSignalUpdates = 2;

    // Element s is the enemy of stage s; null while that stage is not built.
    std::vector<GameObject*> enemies;

    static void declare(Declare<EnemyManager>& d);
    void validate(Validator& v) const;

    static void ChangeEnemyNum(int num);

    void start() override;
    void update();

private:
    int count = 0;
};

}  // namespace cf
