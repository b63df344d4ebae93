#include "bullets/bullet_columns.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "bullets/bullet_move.h"
#include "bullets/bullet_step.h"
#include "bullets/ship.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace cf {

namespace {

void stepEach(StoreChunk<BulletMove>& chunk, size_t from, size_t to) {
    // Read afresh for every row: a step may switch later bullets off or on.
    for (size_t i = from; i < to; ++i) {
        if (chunk.runnable[i]) chunk.at(i).step();
    }
}

#if defined(__SSE2__)

// Intersects the bounds of the live rows: lefts of -10 and -8 give -8, rights of 10 and 12 give
// 10. A point inside the result is inside each of those rows' bounds. With no live row the box is
// unlimited; if the bounds don't overlap it is inverted, every point counts as outside, and the
// rows' own bounds decide.
void refreshInnerBox(StoreChunk<BulletMove>& chunk) {
    BulletColumns& c = chunk.columns;
    const auto& B = c.bounds;
    float box[4] = {-std::numeric_limits<float>::infinity(),
                    -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
                    std::numeric_limits<float>::infinity()};
    for (size_t i = 0; i < chunk.used; ++i) {
        // Live rows count even when they are not runnable, so one that starts running later needs
        // no refresh.
        if (!chunk.live[i]) continue;
        box[BulletColumns::left] = std::max(box[BulletColumns::left], B[BulletColumns::left][i]);
        box[BulletColumns::bottom] =
            std::max(box[BulletColumns::bottom], B[BulletColumns::bottom][i]);
        box[BulletColumns::right] = std::min(box[BulletColumns::right], B[BulletColumns::right][i]);
        box[BulletColumns::top] = std::min(box[BulletColumns::top], B[BulletColumns::top][i]);
    }
    std::copy(box, box + 4, c.inner);
    c.boundsChanged = false;
}

// memcpy reads the four flags at once without breaking alignment or aliasing rules.
int32_t fourBytes(const uint8_t* bytes) {
    int32_t four;
    std::memcpy(&four, bytes, 4);
    return four;
}

// Four rows of a column as one lane value, for bullet_step.h's arithmetic.
struct Float4 {
    __m128 v;
    Float4(__m128 lanes) : v(lanes) {}
    explicit Float4(float each) : v(_mm_set1_ps(each)) {}
};
struct Mask4 {
    __m128 v;
};

Float4 operator+(Float4 a, Float4 b) { return _mm_add_ps(a.v, b.v); }
Float4 operator-(Float4 a, Float4 b) { return _mm_sub_ps(a.v, b.v); }
Float4 operator*(Float4 a, Float4 b) { return _mm_mul_ps(a.v, b.v); }
Float4 operator/(Float4 a, Float4 b) { return _mm_div_ps(a.v, b.v); }
Mask4 operator<(Float4 a, Float4 b) { return {_mm_cmplt_ps(a.v, b.v)}; }
Mask4 operator>(Float4 a, Float4 b) { return {_mm_cmpgt_ps(a.v, b.v)}; }
Mask4 operator!=(Float4 a, Float4 b) { return {_mm_cmpneq_ps(a.v, b.v)}; }
Mask4 operator&(Mask4 a, Mask4 b) { return {_mm_and_ps(a.v, b.v)}; }
Mask4 operator|(Mask4 a, Mask4 b) { return {_mm_or_ps(a.v, b.v)}; }
bool any(Mask4 m) { return _mm_movemask_ps(m.v) != 0; }
Float4 select(Mask4 mask, Float4 yes, Float4 no) {
    return _mm_or_ps(_mm_and_ps(mask.v, yes.v), _mm_andnot_ps(mask.v, no.v));
}
Float4 load(const float* four) { return _mm_load_ps(four); }
void store(float* four, Float4 value) { _mm_store_ps(four, value.v); }

// All ones in the lanes whose byte of `four` is non-zero.
Mask4 lanesOf(int32_t four) {
    __m128i v = _mm_cvtsi32_si128(four);
    v = _mm_unpacklo_epi8(v, _mm_setzero_si128());
    v = _mm_unpacklo_epi16(v, _mm_setzero_si128());
    return {_mm_castsi128_ps(_mm_cmpgt_epi32(v, _mm_setzero_si128()))};
}

// Both distances from the ship within `reach` (a box around it).
Mask4 near(Float4 x, Float4 y, Vec3 ship, Float4 reach) {
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    const __m128 dx = _mm_and_ps(_mm_sub_ps(x.v, _mm_set1_ps(ship.x)), magnitude);
    const __m128 dy = _mm_and_ps(_mm_sub_ps(y.v, _mm_set1_ps(ship.y)), magnitude);
    return {_mm_and_ps(_mm_cmple_ps(dx, reach.v), _mm_cmple_ps(dy, reach.v))};
}

// BulletMove::step for four rows at a time, for rows in the plane whose step has no consequence
// beyond their own columns; the rows where one may are left to the bullet's own step.
void stepVectors(StoreChunk<BulletMove>& chunk) {
    namespace step = bullet_step;
    BulletColumns& c = chunk.columns;
    auto& P = c.pose;
    auto& E = c.element;
    const Float4 zero(0.0f);
    const Float4 reach(c.maxRadius);
    Float4 innerL = zero, innerB = zero, innerR = zero, innerT = zero;
    auto takeInnerBox = [&] {
        if (c.boundsChanged) refreshInnerBox(chunk);
        innerL = Float4(c.inner[BulletColumns::left]);
        innerB = Float4(c.inner[BulletColumns::bottom]);
        innerR = Float4(c.inner[BulletColumns::right]);
        innerT = Float4(c.inner[BulletColumns::top]);
    };
    takeInnerBox();

    for (size_t b = 0; b < chunk.used; b += 4) {
        const int32_t runnable = fourBytes(chunk.runnable + b);
        if (!runnable) continue;
        // Bounds written since the last block (a bullet's own step may make or change others).
        if (c.boundsChanged) takeInnerBox();
        const Mask4 run = lanesOf(runnable);

        step::Turned<Float4> q{load(&P[BulletColumns::qw][b]), load(&P[BulletColumns::qx][b]),
                               load(&P[BulletColumns::qy][b]), load(&P[BulletColumns::qz][b])};
        const Float4 speed = load(&E[0][b]);
        const Float4 turn = load(&E[1][b]);
        // Rows the vectors leave to the bullet's own step.
        Mask4 settle = (q.x != zero) | (q.y != zero);
        if (c.anyParented) settle = settle | lanesOf(fourBytes(&c.parented[b]));

        // 1. turn
        const Mask4 turning = (turn != zero) & run;
        const bool anyTurning = any(turning);
        if (anyTurning) {
            settle = settle | (load(&c.turnFor[b]) != turn);
            q = step::turnInPlane(turning, load(&c.turnCos[b]), load(&c.turnSin[b]), q);
        }
        // 2, 3. move along the local up direction
        const Float4 px = load(&P[BulletColumns::px][b]);
        const Float4 py = load(&P[BulletColumns::py][b]);
        const step::Moved<Float4> moved = step::movedUp(px, py, q, step::stepLength(speed));
        // 5. bounds on the position before the move: the chunk's inner box settles most rows,
        // the rows' own bounds the rest
        if (any(step::outside(px, py, innerL, innerB, innerR, innerT) & run)) {
            const auto& B = c.bounds;
            settle = settle | step::outside(px, py, load(&B[BulletColumns::left][b]),
                                            load(&B[BulletColumns::bottom][b]),
                                            load(&B[BulletColumns::right][b]),
                                            load(&B[BulletColumns::top][b]));
        }
        // 6. within reach of the ship: the bullet's own hit test decides
        settle = settle | near(moved.x, moved.y, Ship::staPosition, reach);

        if (any(settle & run)) {
            stepEach(chunk, b, b + 4);
            continue;
        }
        store(&P[BulletColumns::px][b], select(run, moved.x, px));
        store(&P[BulletColumns::py][b], select(run, moved.y, py));
        if (anyTurning) {
            store(&P[BulletColumns::qw][b], q.w);
            store(&P[BulletColumns::qx][b], q.x);
            store(&P[BulletColumns::qy][b], q.y);
            store(&P[BulletColumns::qz][b], q.z);
        }
        // 4. accelerate inside the window
        store(&E[0][b],
              select(run, step::accelerated(speed, load(&E[2][b]), load(&E[3][b]), load(&E[4][b])),
                     speed));
    }
}

#endif

}  // namespace

void BulletMove::fixedUpdateChunk(StoreChunk<BulletMove>& chunk) {
#if defined(__SSE2__)
    if (BulletColumns::useVectors) {
        stepVectors(chunk);
        return;
    }
#endif
    stepEach(chunk, 0, chunk.used);
}

}  // namespace cf
