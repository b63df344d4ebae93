#pragma once
// The tutorial's pattern: rings fired outward from one point, each turned at random and four
// bullets fuller than the one before.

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

}  // namespace cf
