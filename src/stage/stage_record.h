#pragma once
// Keeps the best result of the stage being played, in its mode: watching the countdown, it
// offers the store a clear (with the hits taken) or a loss (with the time survived) as play ends,
// and shows the clear panel's "New best!" when the clear beat the record. View mode keeps none.

#include "platform/core/behaviour.h"
#include "platform/core/fields.h"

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

private:
    Timer* timer = nullptr;
    EffectEmitter* hits = nullptr;
    int seenState = 0;  // the state of play last seen: a record is offered once per ending
};

}  // namespace cf
