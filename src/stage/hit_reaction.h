#pragma once
// The reaction to an accepted hit, on the ship's hit effect: a burst of particles, the hit sound,
// the count of hits, the cover's darkening and two seconds in which further hits are ignored (the
// effect stays active, so the ship's Hidan has nothing to activate). The fifth hit in normal mode,
// or the first in hard mode, stops play.

#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/fields.h"
#include "platform/core/routine.h"

namespace cf {

template <class T>
class Declare;
class Back;
class EffectPool;

class EffectEmitter : public Behaviour {
public:
    int shotCount = 12;
    std::vector<float> alphaV;
    GameObject* effectObj = nullptr;

    static void declare(Declare<EffectEmitter>& d);
    void validate(Validator& v) const;

    void start() override;
    void onEnable() override;

    int hits() const { return hidanCount; }

private:
    Routine prepare();
    Routine EffectShot();

    int hidanCount = 0;
    EffectPool* ep = nullptr;
    GameObject* backObj = nullptr;
    Back* back = nullptr;
    bool didStart = false;
};

}  // namespace cf
