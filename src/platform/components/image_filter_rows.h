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

// The normal look's glow of source row y, packed as pixels (each channel at most 255, alpha 0):
// every row's glow goes onto two others, the rows o above and o below, so it is made once.
inline void glowRow(const LookParams& k, const RowConstants& r, const uint32_t* row, int w,
                    uint32_t* out) {
    constexpr int n = sizeof(V) / 4;
    int x = 0;
    for (; x + n <= w; x += n) {
        const V s = O::load(row + x);
        O::store(out + x, O::pack(glow(r, O::lo(s)), glow(r, O::hi(s))));
    }
    for (; x < w; ++x) {
        uint32_t g = 0;
        for (int c = 0; c < 3; ++c)
            g |= div255(div255(channel(row[x], c) * k.mod[c]) * k.alpha) << (8 * c);
        out[x] = g;
    }
}

// The glow rows a band needs, kept round in 2 × offset + 1 slots (the rows from o above the row
// drawn to o below it), and one of no glow for rows beyond the frame.
class GlowRows {
public:
    GlowRows(const LookParams& k, const RowConstants& r, const uint32_t* src, int srcPitch, int w,
             int h)
        : k_(k), r_(r), src_(src), srcPitch_(srcPitch), w_(w), h_(h), slots_(2 * k.offset + 1) {
        // One buffer per thread, grown as frames grow: a frame allocates nothing once warm.
        thread_local std::vector<uint32_t> buffer;
        thread_local std::vector<int> rows;
        const size_t need = static_cast<size_t>(slots_ + 1) * static_cast<size_t>(w);
        if (buffer.size() < need) buffer.resize(need);
        if (rows.size() < static_cast<size_t>(slots_)) rows.resize(static_cast<size_t>(slots_));
        std::fill_n(rows.begin(), slots_, -1);
        std::fill_n(buffer.begin() + static_cast<ptrdiff_t>(slots_) * w, w, 0u);
        buffer_ = buffer.data();
        rows_ = rows.data();
    }
    // Row y's glow, made if it is not kept yet.
    const uint32_t* at(int y) {
        if (y < 0 || y >= h_) return buffer_ + static_cast<ptrdiff_t>(slots_) * w_;
        const int slot = y % slots_;
        uint32_t* out = buffer_ + static_cast<ptrdiff_t>(slot) * w_;
        if (rows_[slot] != y) {
            glowRow(k_, r_, src_ + static_cast<ptrdiff_t>(y) * srcPitch_, w_, out);
            rows_[slot] = y;
        }
        return out;
    }

private:
    const LookParams& k_;
    const RowConstants& r_;
    const uint32_t* src_;
    int srcPitch_, w_, h_, slots_;
    uint32_t* buffer_;
    int* rows_;
};

// Row y from x0 while a whole group fits before x1; returns where it stopped. Every source
// read lies inside the frame: the caller chose x0..x1 so; a glow row beyond the frame is one
// of no glow.
inline int vectorSpan(const LookParams& k, const RowConstants& r, GlowRows* glows,
                      const uint32_t* src, int srcPitch, uint32_t* dst, int w, int y, int x0,
                      int x1) {
    constexpr int n = sizeof(V) / 4;
    const uint32_t* row = src + static_cast<ptrdiff_t>(y) * srcPitch;
    const uint8_t* vignette = k.vignette + static_cast<ptrdiff_t>(y) * w;
    const int o = k.offset;
    int x = x0;
    if (k.look == Look::Normal) {
        const uint32_t* up = glows->at(y - o) - o;
        const uint32_t* down = glows->at(y + o) + o;
        for (; x + n <= x1; x += n) {
            const V s = O::load(row + x), a = O::load(up + x), b = O::load(down + x);
            const V lo = O::min255(O::add(O::add(O::lo(s), O::lo(a)), O::lo(b)));
            const V hi = O::min255(O::add(O::add(O::hi(s), O::hi(a)), O::hi(b)));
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
    const RowConstants r(k);
    std::optional<GlowRows> glows;
    if (k.look == Look::Normal) glows.emplace(k, r, src, srcPitch, w, h);
    // Columns whose offset reads all fall inside the frame.
    const int inner0 = std::min(k.offset, w), inner1 = std::max(inner0, w - k.offset);
    for (int y = rowBegin; y < rowEnd; ++y) {
        uint32_t* out = dst + static_cast<ptrdiff_t>(y) * dstPitch;
        referenceSpan(k, src, srcPitch, out, w, h, y, 0, inner0);
        const int x =
            vectorSpan(k, r, glows ? &*glows : nullptr, src, srcPitch, out, w, y, inner0, inner1);
        referenceSpan(k, src, srcPitch, out, w, h, y, x, w);
    }
}
