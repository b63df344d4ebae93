#pragma once
// The tutorial's pattern: rings fired outward from one point, each turned at random and four
// bullets fuller than the one before.

#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/routine.h"

namespace cf {

template <class T>
class Declare;
class Validator;
class BulletPool;

class TutorialDnmk : public Behaviour {
public:
    std::vector<GameObject*> bullet;  // one pool kind each; the last one is fired
    float shotDelay = 2;
    int num = 8;

    static void declare(Declare<TutorialDnmk>& d);
    void validate(Validator& v) const;

    void awake() override;
    void start() override;

    Routine Shot();

private:
    BulletPool* BP = nullptr;
};

}  // namespace cf
