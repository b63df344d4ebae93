#pragma once
// Lissajous figures: the emitter runs along a figure fixed to the world's origin and to the clock
// since launch, and every `placeDelay` leaves a turret where it stands; each turret fires rings
// until play ends, so the figure is outlined by more and more turrets.

#include "patterns/pattern.h"
#include "platform/base/math.h"

namespace cf {

class LissajouDnmk : public Pattern<LissajouDnmk> {
public:
    GameObject* shooter = nullptr;  // the turret, carrying a LissajousShooter
    GameObject* bullet = nullptr;   // kind 0, fired by every turret
    float placeDelay = 0;
    float timeKeisu = 0;
    Vec2 angleKeisu{0, 0};  // radians per scaled second along x and y
    Vec2 sizeKeisu{0, 0};   // half-widths of the figure

    static void declare(Declare<LissajouDnmk>& d);
    void validate(Validator& v) const;
    pattern::Firing firing() { return {Place(), Routine(), false}; }
    void update();
    Routine Place();
};

class LissajousShooter : public Behaviour {
public:
    float shotDelay = 0;
    int wayNumber = 0;
    BulletPool* BP = nullptr;  // set by the pattern that placed the turret

    static void declare(Declare<LissajousShooter>& d);
    void validate(Validator& v) const;

    void start() override;
    Routine Shot();
};

}  // namespace cf
