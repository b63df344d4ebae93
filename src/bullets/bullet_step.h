#pragma once
// The arithmetic of a bullet's physics step, written once over a lane type: `float` for one
// bullet (BulletMove::step) and four rows of a chunk at a time (the chunk step,
// bullet_columns.cpp). The two steps thus give the same bits by construction; what differs is
// only which rows the chunk step leaves to the bullet's own.
//
// A lane type F has + - * / and a constructor from a float (every lane that value); its
// comparisons give a mask type M with & and |, and select(M, F, F) picks lane by lane.

namespace cf::bullet_step {

inline float select(bool mask, float yes, float no) { return mask ? yes : no; }

// A rotation as the transform keeps it (w, x, y, z).
template <class F>
struct Turned {
    F w, x, y, z;
};

template <class F>
struct Moved {
    F x, y;
};

// 1. In the lanes of `turning`, a turn about the screen's normal by the half-angle rotation
// (cos, sin) of the turn: the rotation stays in the screen's plane.
template <class F, class M>
Turned<F> turnInPlane(M turning, F cos, F sin, Turned<F> q) {
    const F w = q.w * cos - q.z * sin;
    const F z = q.w * sin + q.z * cos;
    const F zero(0.0f);
    return {select(turning, w, q.w), select(turning, zero, q.x), select(turning, zero, q.y),
            select(turning, z, q.z)};
}

// 2, 3. The distance of one step at `speed` (units a second, 50 steps a second).
template <class F>
F stepLength(F speed) {
    return speed / F(50.0f);
}

// The move of `step` along the rotation's local up direction, in the screen's plane.
template <class F>
Moved<F> movedUp(F x, F y, Turned<F> q, F step) {
    const F two(2.0f);
    const F upX = two * (q.x * q.y - q.w * q.z);
    const F upY = F(1.0f) - two * (q.x * q.x + q.z * q.z);
    return {x + upX * step, y + upY * step};
}

// 4. The speed after a step: it changes by `acceleration` only while strictly inside the window
// (minSpeed, maxSpeed), so a speed that reaches an edge stays there.
template <class F>
F accelerated(F speed, F acceleration, F maxSpeed, F minSpeed) {
    return select((minSpeed < speed) & (speed < maxSpeed), speed + acceleration, speed);
}

// 5. Whether a position lies outside the bounds (edges included in them).
template <class F>
auto outside(F x, F y, F left, F bottom, F right, F top) {
    return ((x < left) | (x > right)) | ((y < bottom) | (y > top));
}

}  // namespace cf::bullet_step
