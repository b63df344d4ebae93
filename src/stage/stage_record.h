#pragma once
// Keeps the best result of the stage being played, in its mode: watching the countdown, it notes
// a clear (with the hits taken) or a loss (with the time survived) as play ends, shows the clear
// panel's "New best!" when the clear beats the record, and offers the store the best of the visit
// when the scene goes. The write waits for that so that the frame of a hit allocates nothing (a
// store write and its save do). View mode keeps none.

#include <optional>
#include <string>

#include "platform/core/behaviour.h"
#include "platform/core/fields.h"
#include "stage/game_state.h"
#include "stage/progress.h"

namespace cf {

template <class T>
class Declare;
class EffectEmitter;
class Timer;

class StageRecord : public Behaviour {
public:
    GameObject* timerObj = nullptr;   // carries the countdown's Timer
    GameObject* hitEffect = nullptr;  // carries the EffectEmitter that counts the hits
    GameObject* newBest = nullptr;    // shown when a clear sets a new record

    static void declare(Declare<StageRecord>& d);
    void validate(Validator& v) const;
    void start() override;
    void update();
    void onDestroy() override;

private:
    Timer* timer = nullptr;
    EffectEmitter* hits = nullptr;
    GameState seenState = GameState::Playing;  // last seen: a result is noted once per ending
    int code = -1;                             // the stage and mode played
    std::optional<progress::Record> pending;   // the visit's best, not yet stored
};

}  // namespace cf
