#pragma once
// The 30-second countdown of a stage and the state of play; the bar that shows the time left;
// the stage-select start button that opens only for unlocked stages.

#include "platform/core/behaviour.h"
#include "platform/core/fields.h"
#include "platform/core/object.h"
#include "stage/game_state.h"

namespace cf {

template <class T>
class Declare;
class Text;
class Button;

class Timer : public Behaviour {
public:
    static inline GameState gameState = GameState::Playing;
    static inline bool isHardMode = false;

    GameObject* clearView = nullptr;

    static void declare(Declare<Timer>& d);
    void validate(Validator& v) const;

    void aajajajja() { isHardMode = true; }
    float GetTime() const { return time; }

    void start() override;
    void update();

private:
    void EndSyori();

    int InitialTime = 30;
    int timeLimit = 0;
    Text* text = nullptr;
    float time = 0;
    bool isFinishedAll = false;
};

class TimerBar : public Behaviour {
public:
    GameObject* timerObj = nullptr;

    static void declare(Declare<TimerBar>& d);
    void validate(Validator& v) const;
    void start() override;
    void update();

private:
    Timer* timer = nullptr;
    RectTransform* RT = nullptr;
    float width = 0;
};

class LimitStart : public Behaviour {
public:
    static void declare(Declare<LimitStart>& d);
    void start() override;
    void update();

private:
    void ChangeLimit();

    int clearedStage = -1;
    Button* button = nullptr;
};

}  // namespace cf
