/*
 * Advances a chunk of bullets by one physics step, in blocks of four rows where SSE2 is built in
 * and switched on, otherwise row by row. A block is first worked out in registers while a mask
 * gathers the rows that need the bullet's own step. If a running row is in that mask, the results
 * are dropped and the whole block goes through step(); otherwise they are stored. Both paths must
 * give the same values, so a change to the arithmetic in one has to be made in the other.
 */
#include "bullets/bullet_columns.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "bullets/bullet_move.h"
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

// All ones in the lanes whose byte of `four` is non-zero.
__m128 lanesOf(int32_t four) {
    // Widens each byte to 32 bits by interleaving zeros, so the signed comparison holds for values
    // up to 255. Bytes 1, 0, 0, 1 fill lanes 0 and 3.
    __m128i v = _mm_cvtsi32_si128(four);
    v = _mm_unpacklo_epi8(v, _mm_setzero_si128());
    v = _mm_unpacklo_epi16(v, _mm_setzero_si128());
    return _mm_castsi128_ps(_mm_cmpgt_epi32(v, _mm_setzero_si128()));
}

// Works bit by bit, so each mask lane must be all ones or all zeros.
__m128 select(__m128 mask, __m128 yes, __m128 no) {
    return _mm_or_ps(_mm_and_ps(mask, yes), _mm_andnot_ps(mask, no));
}

// The comparisons are strict: a point exactly on an edge is still inside.
__m128 outside(__m128 x, __m128 y, __m128 left, __m128 bottom, __m128 right, __m128 top) {
    return _mm_or_ps(_mm_or_ps(_mm_cmplt_ps(x, left), _mm_cmpgt_ps(x, right)),
                     _mm_or_ps(_mm_cmplt_ps(y, bottom), _mm_cmpgt_ps(y, top)));
}

// BulletMove::step for four rows at a time, operation for operation, for rows in the plane
// whose step has no consequence beyond their own columns.
void stepVectors(StoreChunk<BulletMove>& chunk) {
    BulletColumns& c = chunk.columns;
    auto& P = c.pose;
    const __m128 zero = _mm_setzero_ps();
    const __m128 one = _mm_set1_ps(1);
    const __m128 two = _mm_set1_ps(2);
    const __m128 fifty = _mm_set1_ps(50);
    // Clears the sign bit, which gives the absolute value.
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    const __m128 reach = _mm_set1_ps(c.maxRadius);
    __m128 innerL, innerB, innerR, innerT;
    auto takeInnerBox = [&] {
        if (c.boundsChanged) refreshInnerBox(chunk);
        innerL = _mm_set1_ps(c.inner[BulletColumns::left]);
        innerB = _mm_set1_ps(c.inner[BulletColumns::bottom]);
        innerR = _mm_set1_ps(c.inner[BulletColumns::right]);
        innerT = _mm_set1_ps(c.inner[BulletColumns::top]);
    };
    // Needed before the loop, which reloads these registers only when a bound has changed.
    takeInnerBox();

    // The last block may reach past `used`: with 6 rows it covers 4 to 7, and relies on the
    // runnable flags of 6 and 7 being zero.
    for (size_t b = 0; b < chunk.used; b += 4) {
        const int32_t runnable = fourBytes(chunk.runnable + b);
        if (!runnable) continue;
        // Bounds written since the last block (a bullet's own step may make or change others).
        if (c.boundsChanged) takeInnerBox();
        const __m128 run = lanesOf(runnable);

        __m128 w = _mm_load_ps(&P[BulletColumns::qw][b]);
        __m128 x = _mm_load_ps(&P[BulletColumns::qx][b]);
        __m128 y = _mm_load_ps(&P[BulletColumns::qy][b]);
        __m128 z = _mm_load_ps(&P[BulletColumns::qz][b]);
        const __m128 e0 = _mm_load_ps(&c.element[0][b]);
        const __m128 e1 = _mm_load_ps(&c.element[1][b]);
        // Rows the vectors leave to the bullet's own step.
        __m128 settle = _mm_or_ps(_mm_cmpneq_ps(x, zero), _mm_cmpneq_ps(y, zero));
        if (c.anyParented) settle = _mm_or_ps(settle, lanesOf(fourBytes(&c.parented[b])));

        // 1. turn
        const __m128 turning = _mm_and_ps(_mm_cmpneq_ps(e1, zero), run);
        const bool anyTurning = _mm_movemask_ps(turning) != 0;
        if (anyTurning) {
            // Compared in all four lanes, so a row that isn't turning can also send the block to
            // step(); that costs time but doesn't change the result.
            settle = _mm_or_ps(settle, _mm_cmpneq_ps(_mm_load_ps(&c.turnFor[b]), e1));
            const __m128 cs = _mm_load_ps(&c.turnCos[b]);
            const __m128 sn = _mm_load_ps(&c.turnSin[b]);
            // Quaternion product of two rotations about z, using the cached half-angle: from w =
            // 1, z = 0 it gives the cached cosine and sine themselves.
            const __m128 nw = _mm_sub_ps(_mm_mul_ps(w, cs), _mm_mul_ps(z, sn));
            const __m128 nz = _mm_add_ps(_mm_mul_ps(w, sn), _mm_mul_ps(z, cs));
            w = select(turning, nw, w);
            z = select(turning, nz, z);
            x = select(turning, zero, x);
            y = select(turning, zero, y);
        }
        // 2, 3. move along the local up direction
        const __m128 px = _mm_load_ps(&P[BulletColumns::px][b]);
        const __m128 py = _mm_load_ps(&P[BulletColumns::py][b]);
        // A division, not a product with 0.02, which has no exact float value and could change the
        // last bit. An e0 of 10 moves the bullet 0.2.
        const __m128 step = _mm_div_ps(e0, fifty);
        // The up axis turned by the quaternion. For a quarter turn, w and z are both about 0.707
        // and the direction becomes (-1, 0).
        const __m128 ux = _mm_mul_ps(two, _mm_sub_ps(_mm_mul_ps(x, y), _mm_mul_ps(w, z)));
        const __m128 uy =
            _mm_sub_ps(one, _mm_mul_ps(two, _mm_add_ps(_mm_mul_ps(x, x), _mm_mul_ps(z, z))));
        const __m128 nx = _mm_add_ps(px, _mm_mul_ps(ux, step));
        const __m128 ny = _mm_add_ps(py, _mm_mul_ps(uy, step));
        // 5. bounds on the position before the move: the chunk's inner box settles most rows,
        // the rows' own bounds the rest
        if (_mm_movemask_ps(_mm_and_ps(outside(px, py, innerL, innerB, innerR, innerT), run))) {
            const auto& B = c.bounds;
            settle = _mm_or_ps(settle, outside(px, py, _mm_load_ps(&B[BulletColumns::left][b]),
                                               _mm_load_ps(&B[BulletColumns::bottom][b]),
                                               _mm_load_ps(&B[BulletColumns::right][b]),
                                               _mm_load_ps(&B[BulletColumns::top][b])));
        }
        // 6. within reach of the ship: the bullet's own hit test decides
        const Vec3 ship = Ship::staPosition;
        const __m128 dx = _mm_and_ps(_mm_sub_ps(nx, _mm_set1_ps(ship.x)), magnitude);
        const __m128 dy = _mm_and_ps(_mm_sub_ps(ny, _mm_set1_ps(ship.y)), magnitude);
        // Tests a square around the ship with the largest hit size, at the position after the
        // move. With a reach of 3, offsets of 2.9 and 2.9 are flagged though the distance is about
        // 4.1; step() then decides.
        settle = _mm_or_ps(settle, _mm_and_ps(_mm_cmple_ps(dx, reach), _mm_cmple_ps(dy, reach)));

        // Nothing has been stored yet, so step() starts from the untouched columns. Storing any
        // result before this point would move those rows twice.
        if (_mm_movemask_ps(_mm_and_ps(settle, run))) {
            stepEach(chunk, b, b + 4);
            continue;
        }
        // Rows that aren't running get their old position back. The rotation below needs no such
        // mask, since `turning` already includes `run`.
        _mm_store_ps(&P[BulletColumns::px][b], select(run, nx, px));
        _mm_store_ps(&P[BulletColumns::py][b], select(run, ny, py));
        if (anyTurning) {
            _mm_store_ps(&P[BulletColumns::qw][b], w);
            _mm_store_ps(&P[BulletColumns::qx][b], x);
            _mm_store_ps(&P[BulletColumns::qy][b], y);
            _mm_store_ps(&P[BulletColumns::qz][b], z);
        }
        // 4. accelerate inside the window
        const __m128 e3 = _mm_load_ps(&c.element[3][b]);
        const __m128 e4 = _mm_load_ps(&c.element[4][b]);
        // Uses e0 from before the move and both limits are strict. The sum isn't clamped: 4.9 plus
        // 0.2 under a limit of 5 becomes 5.1, and the next step adds nothing.
        const __m128 window =
            _mm_and_ps(_mm_and_ps(_mm_cmplt_ps(e4, e0), _mm_cmplt_ps(e0, e3)), run);
        if (_mm_movemask_ps(window)) {
            const __m128 e2 = _mm_load_ps(&c.element[2][b]);
            _mm_store_ps(&c.element[0][b], select(window, _mm_add_ps(e0, e2), e0));
        }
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
