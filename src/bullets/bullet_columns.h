#pragma once
// The dense columns of one chunk of bullets: what a physics step reads and writes, one row per
// BulletMove of the chunk. The chunk step streams through a few of these columns four rows at a
// time and hands a row to the bullet's own step only when something may happen to it (it may
// leave its bounds, touch the ship, turn with a stale cache, step through a parent or tilt out
// of the screen's plane); everywhere else it writes exactly what that step would have written.

#include <cstdint>

#include "platform/core/type_registry.h"

namespace cf {

struct alignas(64) BulletColumns {
    static constexpr size_t kRows = kStoreChunk;
    enum Pose { px, py, pz, qw, qx, qy, qz };  // as the transform keeps them (object.h)
    enum Bounds { left, bottom, right, top };

    alignas(64) float pose[7][kRows];
    alignas(64) float element[5][kRows];
    alignas(64) float bounds[4][kRows];
    // The turn of element[1] as a half-angle rotation, for the turn it was worked out for.
    alignas(64) float turnFor[kRows];
    float turnCos[kRows];
    float turnSin[kRows];
    uint8_t parented[kRows];

    // The box inside every live row's bounds, worked out again when a bound has changed.
    float inner[4] = {0, 0, 0, 0};
    bool boundsChanged = true;
    // Raised as values arrive, never lowered: no row's hit size exceeds it, and no row steps
    // through a parent unless `anyParented`.
    float maxRadius = 0;
    bool anyParented = false;

    // Off: every bullet takes its own step (the reference the chunk step is tested against).
    static inline bool useVectors = true;
};

}  // namespace cf
