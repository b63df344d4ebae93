#pragma once
// The tutorial's pattern: rings fired outward from one point, each turned at random and four
// bullets fuller than the one before; and the tutorial's wait for the player's first drag.

#include <vector>

#include "patterns/pattern.h"

namespace cf {

class TutorialDnmk : public Pattern<TutorialDnmk> {
public:
    std::vector<GameObject*> bullet;  // one pool kind each; the last one is fired
    float shotDelay = 2;
    int num = 8;

    static void declare(Declare<TutorialDnmk>& d);
    void validate(Validator& v) const;
    Routine Shot();
};

// Holds the tutorial's play still until the player first drags the ship: the countdown, the rings
// and their bullets wait (game time stopped), while the ship already follows the finger and a
// prompt says what to do. A new player reads the lines first and starts when ready. A view has
// nothing to wait for.
class TutorialWait : public Behaviour {
public:
    GameObject* prompt = nullptr;  // shown while waiting

    static void declare(Declare<TutorialWait>& d);
    void start() override;
    void update();

private:
    GameObject* ship = nullptr;
    Vec3 shipStart{0, 0, 0};
    bool waiting = false;
};

}  // namespace cf
