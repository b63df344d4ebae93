#pragma once
// The ship: follows the finger by relative drag, clamped to the visible screen, publishes its
// position for the hit tests every frame, and takes hits while play is in progress. The keys and
// a controller steer it too, at a steady speed, slower for precise dodging.

#include "bullets/ship.h"
#include "platform/base/math.h"

namespace cf {

template <class T>
class Declare;

class Player : public Ship {
public:
    static void declare(Declare<Player>& d);

    void Hidan() override;

    // World units per second: a little quicker than the careful autopilot that clears every
    // stage (5), and a precise speed for threading between bullets.
    static constexpr float kKeySpeed = 6.0f;
    static constexpr float kPreciseKeySpeed = 2.0f;

    void start() override;
    void update();

private:
    void drag();
    void steer();
    Vec3 clamped(Vec3 p) const;

    Vec3 playerPos{0, 0, 0};
    Vec3 mousePos{0, 0, 0};
    GameObject* effect = nullptr;
};

}  // namespace cf
