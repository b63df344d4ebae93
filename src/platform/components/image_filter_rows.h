// The vector loops of the looks, written once for any width. image_filter.cpp includes this
// twice, in namespace `four` (O = the four-pixel operations, SSE2) and in namespace `eight`
// (O = the eight-pixel ones) with the AVX2 target on, so that each copy is compiled for its
// instructions; hence no include guard. Everything it needs is declared before it.

using V = O::V;

// Everything of a look's row that stays the same along it, as vectors.
struct RowConstants {
    V mod, alpha, lift, fade, edge, redMask;
    explicit RowConstants(const LookParams& k) {
        const uint32_t mod4[4] = {k.mod[0], k.mod[1], k.mod[2], 0};
        const uint32_t alpha4[4] = {k.alpha, k.alpha, k.alpha, k.alpha};
        const uint32_t lift4[4] = {k.lift[0], k.lift[1], k.lift[2], 0};
        const uint32_t fade4[4] = {k.fade, k.fade, k.fade, k.fade};
        const uint32_t edge4[4] = {k.edge[0], k.edge[1], k.edge[2], 0};
        mod = O::lanes(mod4);
        alpha = O::lanes(alpha4);
        lift = O::lanes(lift4);
        fade = O::lanes(fade4);
        edge = O::lanes(edge4);
        redMask = O::splat(0x00ff0000u);
    }
};

// The vignette over the widened look colours (two halves of a group); `a` points at the group's
// vignette alphas.
inline V vignettedGroup(const RowConstants& r, V lo, V hi, const uint8_t* a) {
    const V spread = O::spread(a);
    const V alo = O::mulDiv(O::lo(spread), r.fade), ahi = O::mulDiv(O::hi(spread), r.fade);
    // The alpha lanes carry nothing of use; the output is made opaque.
    return O::opaque(O::pack(O::add(O::mulDiv(r.edge, alo), O::mulDivRounded(lo, O::flip(alo))),
                             O::add(O::mulDiv(r.edge, ahi), O::mulDivRounded(hi, O::flip(ahi)))));
}

inline V glow(const RowConstants& r, V s) { return O::mulDiv(O::mulDiv(s, r.mod), r.alpha); }

// Row y from x0 while a whole group fits before x1; returns where it stopped. Every source
// read lies inside the frame: the caller chose x0..x1 so, and a glow copy that does not reach
// this row reads the row itself at no opacity.
inline int vectorSpan(const LookParams& k, const RowConstants& r, const RowConstants& none,
                      const uint32_t* src, int srcPitch, uint32_t* dst, int w, int h, int y, int x0,
                      int x1) {
    constexpr int n = sizeof(V) / 4;
    const uint32_t* row = src + static_cast<ptrdiff_t>(y) * srcPitch;
    const uint8_t* vignette = k.vignette + static_cast<ptrdiff_t>(y) * w;
    const int o = k.offset;
    int x = x0;
    if (k.look == Look::Normal) {
        const bool hasUp = y - o >= 0, hasDown = y + o < h;
        const uint32_t* up = (hasUp ? row - static_cast<ptrdiff_t>(o) * srcPitch : row) - o;
        const uint32_t* down = (hasDown ? row + static_cast<ptrdiff_t>(o) * srcPitch : row) + o;
        const RowConstants& ru = hasUp ? r : none;
        const RowConstants& rd = hasDown ? r : none;
        for (; x + n <= x1; x += n) {
            const V s = O::load(row + x), a = O::load(up + x), b = O::load(down + x);
            const V lo =
                O::min255(O::add(O::add(O::lo(s), glow(ru, O::lo(a))), glow(rd, O::lo(b))));
            const V hi =
                O::min255(O::add(O::add(O::hi(s), glow(ru, O::hi(a))), glow(rd, O::hi(b))));
            O::store(dst + x, vignettedGroup(r, lo, hi, vignette + x));
        }
    } else {
        for (; x + n <= x1; x += n) {
            const V c = O::select(r.redMask, O::load(row + x + o), O::load(row + x - o));
            const V lo = O::min255(O::add(O::mulDiv(O::lo(c), r.mod), r.lift));
            const V hi = O::min255(O::add(O::mulDiv(O::hi(c), r.mod), r.lift));
            O::store(dst + x, vignettedGroup(r, lo, hi, vignette + x));
        }
    }
    return x;
}

void rows(const LookParams& k, const uint32_t* src, int srcPitch, uint32_t* dst, int dstPitch,
          int w, int h, int rowBegin, int rowEnd) {
    LookParams zero = k;
    zero.alpha = 0;
    const RowConstants r(k), none(zero);
    // Columns whose offset reads all fall inside the frame.
    const int inner0 = std::min(k.offset, w), inner1 = std::max(inner0, w - k.offset);
    for (int y = rowBegin; y < rowEnd; ++y) {
        uint32_t* out = dst + static_cast<ptrdiff_t>(y) * dstPitch;
        referenceSpan(k, src, srcPitch, out, w, h, y, 0, inner0);
        const int x = vectorSpan(k, r, none, src, srcPitch, out, w, h, y, inner0, inner1);
        referenceSpan(k, src, srcPitch, out, w, h, y, x, w);
    }
}
