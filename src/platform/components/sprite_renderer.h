#pragma once
// A picture from the atlas drawn at the object's place in the world.

#include <cstdint>

#include "platform/core/behaviour.h"
#include "platform/core/fields.h"

namespace cf {

template <class T>
class Declare;

class SpriteRenderer : public Behaviour {
public:
    SpriteRef sprite;
    Color color{1, 1, 1, 1};
    int sortingOrder = 0;
    bool flipX = false;
    bool flipY = false;
    // Round pictures look the same at any angle: drawing them unturned keeps the fast copy path.
    bool ignoreRotation = false;
    // Where the drawing last found the picture in its atlas, so that it need not look the name
    // up every frame; it checks the name there before trusting it (see Atlas::find).
    mutable uint32_t atlasHint = UINT32_MAX;

    static void declare(Declare<SpriteRenderer>& d);
};

}  // namespace cf
