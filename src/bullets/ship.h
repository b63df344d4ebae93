#pragma once
// What bullets know of the ship: where it was at the end of the last frame and how to tell it it
// was hit. The ship behaviour (stage/player.h) fills both.

#include "platform/base/math.h"
#include "platform/core/behaviour.h"

namespace cf {

class Ship : public Behaviour {
public:
    static inline Vec3 staPosition{0, 0, 0};

    virtual void Hidan() = 0;
};

}  // namespace cf
