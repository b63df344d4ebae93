#pragma once
// The star field behind the stages and the menus: tiles that scroll, wrap back to the top, and
// twinkle all together.

#include "platform/base/math.h"
#include "platform/core/behaviour.h"
#include "platform/core/fields.h"

namespace cf {

template <class T>
class Declare;
class SpriteRenderer;

class StarBackMove : public Behaviour {
public:
    Vec3 speed{0, 0, 0};     // subtracted from the position every physics step
    Vec3 posi{0, 23, 0.9f};  // the local position a tile jumps back to

    static void declare(Declare<StarBackMove>& d);
    void validate(Validator& v) const;
    void awake() override;
    void fixedUpdate();

    // The tiles' shared opacity at game time t: 0.5 at 0, 1 at 1.8 s, 0 at 5.4 s, period 7.2 s.
    static float opacity(double t);

private:
    SpriteRenderer* SR = nullptr;
};

}  // namespace cf
