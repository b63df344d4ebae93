// Bullets fired along each family of the game's curves, headed by its rotations and moved by the
// bullet step's own arithmetic for 600 frames (turning, accelerating, leaving the bounds).
// Prints a check value of every bullet's position and heading each 60 frames, so that two builds
// (the desktop's and the browser's, under Node) can be compared line for line.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bullets/bullet_step.h"
#include "patterns/astroid_exponential_road_curve.h"
#include "patterns/ellipse_curve.h"
#include "patterns/lissajous_curve.h"
#include "patterns/rose_curve.h"
#include "patterns/sine_curve.h"
#include "patterns/spiral_curve.h"
#include "patterns/trochoid_curve.h"
#include "platform/base/math.h"
#include "platform/base/portable_math.h"

namespace {

using namespace cf;

// Builds a fixed volley of bullets from nine curve functions, steps them all through 600 frames
// and prints ten check lines that depend on the exact bits of the floats. Each bullet carries its
// own motion settings and a cached turn, and a dead one stays in the vector but is skipped, so the
// order of hashing never changes. Nothing is read from outside, so two builds print the same lines
// when their arithmetic agrees.
struct Bullet {
    float x, y;
    bullet_step::Turned<float> q;
    float speed, rotate, acceleration, maxSpeed, minSpeed;
    float turnFor = 0, turnCos = 1, turnSin = 0;
    bool live = true;
};

// Copies the raw bits, so even a difference in the last place, or between 0 and -0, changes the
// check value.
uint32_t bitsOf(float v) {
    uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

void fire(std::vector<Bullet>& out, Vec2 at, float headingDeg, int i) {
    const Quat q = quatFromZ(headingDeg);
    // The index picks one of seven motions: speed 2 to 8, rotation -21 to 21 and acceleration -0.1
    // to 0.2. At k = 3 a bullet flies straight, and at k = 2 its speed is not accelerated.
    const float k = static_cast<float>(i % 7);
    out.push_back({at.x, at.y, {q.w, q.x, q.y, q.z}, 2 + k, (k - 3) * 7, 0.05f * (k - 2), 6, 0.5f});
}

// One frame of a bullet, as BulletMove::step for a bullet in the screen's plane.
void step(Bullet& b) {
    if (!b.live) return;
    if (b.rotate != 0) {
        if (b.rotate != b.turnFor) {  // BulletMove::cacheTurn
            b.turnFor = b.rotate;
            // A tenth of the rotation is turned each frame, and a quaternion takes half the angle:
            // 21 gives 2.1 degrees a frame and a half angle of 1.05.
            const float half = b.rotate / 10 * kDegToRad * 0.5f;
            b.turnCos = portable::cos(half);
            b.turnSin = portable::sin(half);
        }
        b.q = bullet_step::turnInPlane(true, b.turnCos, b.turnSin, b.q);
    }
    const float x0 = b.x, y0 = b.y;
    const bullet_step::Moved<float> m =
        bullet_step::movedUp(b.x, b.y, b.q, bullet_step::stepLength(b.speed));
    b.x = m.x;
    b.y = m.y;
    // The speed changes after the move, so the new value first counts in the next frame.
    b.speed = bullet_step::accelerated(b.speed, b.acceleration, b.maxSpeed, b.minSpeed);
    // Tests the position from before the move, so a bullet that crosses the edge lives, and is
    // hashed, until its next step.
    if (bullet_step::outside(x0, y0, -6.0f, -9.0f, 6.0f, 9.0f)) b.live = false;
}

// Nine bullets for each of 72 indices, 648 in all. The order of the calls is part of the result,
// since the check value depends on the order of the bullets.
std::vector<Bullet> volley() {
    std::vector<Bullet> out;
    for (int i = 0; i < 72; ++i) {
        const float deg = static_cast<float>(i) * 5.0f + 0.25f;
        const float t = static_cast<float>(i) * 0.173f;
        const curve::RosePoint r = curve::rose(deg, 2.5f, 3);
        fire(out, {r.x, r.y}, curve::aimTurn({r.x, r.y, 0}, {0, 0, 0}), i);
        const Vec2 e = curve::ellipse(deg, 2.2f, 1.3f);
        fire(out, e, curve::normalTurn({e.x, e.y, 0}), i);
        const Vec3 l = curve::lissajous(t, 1.7f, {3, 2}, {2.4f, 3.1f});
        fire(out, {l.x, l.y}, deg, i);
        fire(out, curve::fermat(t, 0.9f, 40), deg * 3, i);
        fire(out, curve::logarithmic(t * 0.2f, 0.3f, 0.35f, 55), -deg, i);
        const curve::TrochoidCoefficients c = curve::trochoidCoefficients(3, 1.1f, 1);
        fire(out, curve::trochoid(deg * 3, c, 0.7f, 1), deg + 90, i);
        const Vec3 a = curve::astroid(2.6f, 3.4f, deg);
        fire(out, {a.x, a.y}, curve::astroidTurn(deg), i);
        fire(out, {curve::sineOffset(t, 130, 1.5f), curve::sineSwing(t)}, 180 - deg, i);
        const Vec3 w = curve::road(1.5f, deg);
        fire(out, {w.x, w.y}, portable::atan2(w.y, w.x) * kRadToDeg, i);
    }
    return out;
}

}  // namespace

int main() {
    std::vector<Bullet> bullets = volley();
    std::printf("%zu bullets\n", bullets.size());
    for (int frame = 1; frame <= 600; ++frame) {
        for (Bullet& b : bullets) step(b);
        if (frame % 60 != 0) continue;
        uint64_t h = 1469598103934665603ULL;
        int live = 0;
        for (const Bullet& b : bullets) {
            if (!b.live) continue;
            ++live;
            const float heading = eulerZ(Quat(b.q.w, b.q.x, b.q.y, b.q.z));
            // Unsigned arithmetic wraps, so the product is the same on each platform. The odd
            // multiplier keeps a single differing value from being lost in later rounds.
            for (float v : {b.x, b.y, heading, b.speed}) h = (h ^ bitsOf(v)) * 1099511628211ULL;
        }
        std::printf("frame %d: %d live, check %016llx\n", frame, live,
                    static_cast<unsigned long long>(h));
    }
    return 0;
}
