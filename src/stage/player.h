#pragma once
// The ship: follows the finger by relative drag, clamped to the visible screen, publishes its
// position for the hit tests every frame, and takes hits while play is in progress.

#include "bullets/ship.h"
#include "platform/base/math.h"

namespace cf {

template <class T>
class Declare;

class Player : public Ship {
public:
    static void declare(Declare<Player>& d);

    void Hidan() override;

    void start() override;
    void update();

private:
    void drag();

    Vec3 playerPos{0, 0, 0};
    Vec3 mousePos{0, 0, 0};
    GameObject* effect = nullptr;
};

}  // namespace cf
