#include "platform/render/soft_raster.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "platform/base/log.h"
#include "platform/base/vector_isa.h"
#include "platform/render/sprite_compositor.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace cf {
namespace {

uint32_t opaque(SDL_Color colour) {
    return 0xff000000u | (uint32_t{colour.r} << 16) | (uint32_t{colour.g} << 8) | colour.b;
}

}  // namespace

std::vector<uint32_t> premultipliedPixels(SDL_Surface* surface) {
    std::vector<uint32_t> out;
    if (!surface) return out;
    if (surface->format->format == SDL_PIXELFORMAT_RGBA32) {
        // The atlas's own format, in one pass with no converted copy: this runs at every start.
        out.resize(static_cast<size_t>(surface->w) * surface->h);
        for (int y = 0; y < surface->h; ++y) {
            const Uint8* row = static_cast<const Uint8*>(surface->pixels) +
                               static_cast<ptrdiff_t>(y) * surface->pitch;
            uint32_t* to = out.data() + static_cast<size_t>(y) * surface->w;
            for (int x = 0; x < surface->w; ++x) {
                const Uint8* p = row + 4 * x;
                // Most of an atlas is clear or solid: no arithmetic for those.
                if (p[3] == 0) {
                    to[x] = 0;
                } else if (p[3] == 255) {
                    to[x] = opaque({p[0], p[1], p[2], 255});
                } else {
                    to[x] = compose::premultiply(p[0], p[1], p[2], p[3]);
                }
            }
        }
        return out;
    }
    SDL_Surface* s = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
    if (!s) return out;
    out.resize(static_cast<size_t>(s->w) * s->h);
    for (int y = 0; y < s->h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const Uint8*>(s->pixels) +
                                                            static_cast<ptrdiff_t>(y) * s->pitch);
        for (int x = 0; x < s->w; ++x) {
            const uint32_t p = row[x];
            out[static_cast<size_t>(y) * s->w + x] =
                compose::premultiply(static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8),
                                     static_cast<uint8_t>(p), static_cast<uint8_t>(p >> 24));
        }
    }
    SDL_FreeSurface(s);
    return out;
}

// Unlike premultipliedPixels this keeps SDL's row pitch and returns a new surface, which the
// caller has to free. The argument is left as it was, and null comes back for a null argument or a
// failed conversion.
SDL_Surface* premultipliedSurface(SDL_Surface* surface) {
    if (!surface) return nullptr;
    SDL_Surface* s = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
    if (!s) return nullptr;
    for (int y = 0; y < s->h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<Uint8*>(s->pixels) +
                                                static_cast<ptrdiff_t>(y) * s->pitch);
        for (int x = 0; x < s->w; ++x) {
            const uint32_t p = row[x];
            row[x] =
                compose::premultiply(static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8),
                                     static_cast<uint8_t>(p), static_cast<uint8_t>(p >> 24));
        }
    }
    return s;
}

namespace soft {

// Texels are premultiplied, so the tint has to be as well before the two are multiplied channel by
// channel. Opaque white becomes 0xffffffff, the value the rasteriser compares with to skip the
// multiplication.
uint32_t tint(SDL_Color c) { return compose::premultiply(c.r, c.g, c.b, c.a); }

#if defined(__SSE2__)

namespace {

// The unaligned forms are needed because a span may start at any pixel of a row, not just at a
// 16-byte boundary.
inline __m128i load(const uint32_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
inline void store(uint32_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// Eight 16-bit channels times the tint's, rounded by the exact division by 255 the scalar form
// uses: x = s × t + 128 stays below 2^16, and (x × 257) >> 16 is (x + (x >> 8)) >> 8.
inline __m128i modulateHalf(__m128i s16, __m128i t16) {
    const __m128i x = _mm_add_epi16(_mm_mullo_epi16(s16, t16), _mm_set1_epi16(128));
    return lanes::high257(x);
}

}  // namespace

void modulateRow(uint32_t* pixels, int n, uint32_t tint) {
    const __m128i zero = _mm_setzero_si128();
    // The tint is widened to 16 bits per channel and fills the register twice, so the same value
    // serves both halves of four pixels.
    const __m128i t16 = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(tint)), zero);
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i s = load(pixels + i);
        store(pixels + i, _mm_packus_epi16(modulateHalf(_mm_unpacklo_epi8(s, zero), t16),
                                           modulateHalf(_mm_unpackhi_epi8(s, zero), t16)));
    }
    // The last one to three pixels take the scalar form. Both forms have to round alike, or a
    // pixel's colour would depend on its place in the span.
    for (; i < n; ++i) pixels[i] = modulate(pixels[i], tint);
}

void addRow(uint32_t* dst, const uint32_t* src, int n) {
    // The mask clears the source's alpha, so the target keeps its own. The colour channels
    // saturate: 200 + 100 stays at 255 instead of wrapping to 44.
    const __m128i colour = _mm_set1_epi32(0x00ffffff);
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        store(dst + i, _mm_adds_epu8(load(dst + i), _mm_and_si128(load(src + i), colour)));
    }
    for (; i < n; ++i) dst[i] = add(dst[i], src[i]);
}

#else

void modulateRow(uint32_t* pixels, int n, uint32_t tint) {
    for (int i = 0; i < n; ++i) pixels[i] = modulate(pixels[i], tint);
}

void addRow(uint32_t* dst, const uint32_t* src, int n) {
    for (int i = 0; i < n; ++i) dst[i] = add(dst[i], src[i]);
}

#endif

// Additive and plain copying have their own branches; every other blend mode is drawn as
// premultiplied source-over.
void blendRow(SDL_BlendMode blend, uint32_t* dst, const uint32_t* src, int n) {
    if (n <= 0) return;
    if (blend == SDL_BLENDMODE_ADD) {
        addRow(dst, src, n);
    } else if (blend == SDL_BLENDMODE_NONE) {
        std::copy_n(src, n, dst);
    } else {
        compose::overRow(dst, src, n);
    }
}

}  // namespace soft

TextureTable::TextureTable() { table_.reserve(512); }

// Stores a view, not a copy of the pixels: whoever registers them keeps them alive until erase. A
// null texture is ignored, and a second call for the same texture replaces the first.
void TextureTable::set(SDL_Texture* texture, const TexturePixels& pixels) {
    if (texture) table_[texture] = pixels;
}

void TextureTable::erase(SDL_Texture* texture) { table_.erase(texture); }

// The pointer refers to the table's own entry, so it is good only until that entry is erased.
const TexturePixels* TextureTable::find(SDL_Texture* texture) const {
    auto it = table_.find(texture);
    return it == table_.end() ? nullptr : &it->second;
}

namespace {

// Geometry without a texture is drawn with one white texel.
const uint32_t kWhite = 0xffffffffu;
// The last 1 is the pitch in pixels. texel clamps to this single texel, so any texture coordinates
// will do.
const TexturePixels kWhiteTexture{&kWhite, 1, 1, 1};

int64_t floorDiv(int64_t a, int64_t b) {  // b > 0
    // C++ division truncates towards zero, which is wrong for negative coordinates: -5 / 16 gives
    // 0, and as 0 × 16 > -5 the result is lowered to -1.
    const int64_t q = a / b;
    return q * b > a ? q - 1 : q;
}

// Rounding up is rounding down with the signs turned: for 5 and 16, floorDiv(-5, 16) is -1, so the
// result is 1.
int64_t ceilDiv(int64_t a, int64_t b) { return -floorDiv(-a, b); }

// Sub-pixel steps per pixel of the triangle rasteriser's coordinates.
constexpr int kSub = 16;

// Rounded half away from zero, as std::lround does, but inline: lround is an out-of-line call
// into the maths library, and the rasteriser rounds every vertex and every colour level. For
// |v| below 2^24 (all that reaches here is clamped below it) the fraction v − trunc(v) is exact.
// Not a number is 0.
int64_t roundHalfAway(float v) {
    if (v != v) return 0;
    const auto whole = static_cast<int64_t>(v);  // towards zero
    const float fraction = v - static_cast<float>(whole);
    if (fraction >= 0.5f) return whole + 1;
    if (fraction <= -0.5f) return whole - 1;
    return whole;
}

int64_t toFixed(float v) {
    // Far beyond any screen, but inside the range whose products fit 64 bits.
    return roundHalfAway(std::clamp(v, -1.0e6f, 1.0e6f) * kSub);
}

// A vertex the fixed-point conversions can take: a NaN or an infinity (from a runaway tuning or
// a broken curve) drops its triangle rather than reaching an integer conversion.
bool drawable(const SDL_Vertex& v) {
    return std::isfinite(v.position.x) && std::isfinite(v.position.y) &&
           std::isfinite(v.tex_coord.x) && std::isfinite(v.tex_coord.y);
}

// Nearest sampling, with the edge texels held outside the texture: in a width of 64 a coordinate
// of exactly 64 gives texel 63. The size must be at least 1, which geometry checks.
int texel(float t, int size) {
    const int i = static_cast<int>(std::floor(t));
    return std::clamp(i, 0, size - 1);
}

}  // namespace

void SoftRaster::begin(const Target& target, const SDL_Rect& clip) {
    end();
    target_ = target;
    const int x0 = std::max(0, clip.x), y0 = std::max(0, clip.y);
    const int x1 = std::min(target.w, clip.x + clip.w), y1 = std::min(target.h, clip.y + clip.h);
    clip_ = {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
    if (row_.size() < static_cast<size_t>(target.w)) {
        row_.resize(static_cast<size_t>(target.w));
        columns_.resize(static_cast<size_t>(target.w));
    }
}

void SoftRaster::clear(SDL_Color colour) {
    end();
    clearing_ = true;
    clearPixel_ = opaque(colour);
}

void SoftRaster::end() {
    if (!clearing_) return;
    clearing_ = false;
    for (int y = clip_.y; y < clip_.y + clip_.h; ++y) {
        std::fill_n(target_.pixels + static_cast<ptrdiff_t>(y) * target_.pitch + clip_.x, clip_.w,
                    clearPixel_);
    }
}

void SoftRaster::fill(const SDL_Rect& r, SDL_Color colour) {
    end();
    const uint32_t p = opaque(colour);
    const int x0 = std::max(clip_.x, r.x), x1 = std::min(clip_.x + clip_.w, r.x + r.w);
    const int y0 = std::max(clip_.y, r.y), y1 = std::min(clip_.y + clip_.h, r.y + r.h);
    if (x0 >= x1) return;
    for (int y = y0; y < y1; ++y) {
        std::fill_n(target_.pixels + static_cast<ptrdiff_t>(y) * target_.pitch + x0, x1 - x0, p);
    }
}

void SoftRaster::blits(const SpriteBlit* blits, int count) {
    if (!compositor_.ready() || count <= 0 || clip_.w <= 0 || clip_.h <= 0) return;
    SpriteCompositor::Frame f{
        target_.pixels + static_cast<ptrdiff_t>(clip_.y) * target_.pitch + clip_.x,
        target_.pitch,
        clip_.w,
        clip_.h,
        clip_.x,
        clip_.y};
    compositor_.compose(f, blits, count, clearing_ ? &clearPixel_ : nullptr);
    clearing_ = false;
    ++passes_;
}

void SoftRaster::geometry(SDL_Texture* texture, SDL_BlendMode blend, const SDL_Vertex* v,
                          int vertexCount, const int* indices, int indexCount) {
    ++calls_;
    end();
    if (clip_.w <= 0 || clip_.h <= 0) return;
    const TexturePixels* tex = texture ? textures_.find(texture) : &kWhiteTexture;
    if (!tex || !tex->pixels || tex->w <= 0 || tex->h <= 0) {
        Log::warning("drawing: a texture without pixels in memory is not drawn");
        return;
    }
    auto valid = [&](int i) { return i >= 0 && i < vertexCount; };
    int i = 0;
    while (i + 3 <= indexCount) {
        const int b = indices[i];
        // Two triangles (b, b+1, b+2), (b, b+2, b+3) over an upright rectangle whose texture
        // coordinates stand upright too: the batch's quads, copied row by row.
        if (i + 6 <= indexCount && valid(b) && valid(b + 3) && indices[i + 1] == b + 1 &&
            indices[i + 2] == b + 2 && indices[i + 3] == b && indices[i + 4] == b + 2 &&
            indices[i + 5] == b + 3) {
            const SDL_Vertex *q0 = v + b, *q1 = q0 + 1, *q2 = q0 + 2, *q3 = q0 + 3;
            auto same = [](SDL_Color x, SDL_Color y) {
                return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a;
            };
            const bool upright =
                q0->position.y == q1->position.y && q2->position.y == q3->position.y &&
                q0->position.x == q3->position.x && q1->position.x == q2->position.x &&
                q0->tex_coord.y == q1->tex_coord.y && q2->tex_coord.y == q3->tex_coord.y &&
                q0->tex_coord.x == q3->tex_coord.x && q1->tex_coord.x == q2->tex_coord.x &&
                same(q0->color, q1->color) && same(q0->color, q2->color) &&
                same(q0->color, q3->color);
            if (upright) {
                quad(*tex, blend, *q0, *q2, soft::tint(q0->color));
                i += 6;
                continue;
            }
        }
        const int a = indices[i], bb = indices[i + 1], c = indices[i + 2];
        if (valid(a) && valid(bb) && valid(c)) triangle(*tex, blend, v[a], v[bb], v[c]);
        i += 3;
    }
}

namespace {

// Narrows [begin, end) of a row whose pixel x shows texel column[x] of `texels` (the columns run
// one way, left to right or right to left) to the pixels from the first to the last whose texel
// is not clear.
void clearEnds(const uint32_t* texels, const int* column, int& begin, int& end) {
    if (begin >= end) return;
    const bool rising = column[begin] <= column[end - 1];
    const int first = rising ? column[begin] : column[end - 1];
    const int last = rising ? column[end - 1] : column[begin];
    int t0 = first, t1 = last;
    while (t0 <= t1 && texels[t0] == 0) ++t0;
    while (t1 >= t0 && texels[t1] == 0) --t1;
    if (t0 > t1) {
        end = begin;
        return;
    }
    const int* from = column + begin;
    const int* to = column + end;
    if (rising) {
        begin = static_cast<int>(std::lower_bound(from, to, t0) - column);
        end = static_cast<int>(std::upper_bound(from, to, t1) - column);
    } else {
        begin = static_cast<int>(std::lower_bound(from, to, t1, std::greater<>()) - column);
        end = static_cast<int>(std::upper_bound(from, to, t0, std::greater<>()) - column);
    }
}

}  // namespace

void SoftRaster::quad(const TexturePixels& tex, SDL_BlendMode blend, const SDL_Vertex& a,
                      const SDL_Vertex& c, uint32_t tint) {
    if ((tint >> 24) == 0 && blend != SDL_BLENDMODE_NONE) return;
    if (!drawable(a) || !drawable(c)) return;
    const float ax = a.position.x, ay = a.position.y, cx = c.position.x, cy = c.position.y;
    if (!(ax != cx && ay != cy)) return;  // empty (or not a number)
    // Pixels whose centres lie in [left, right) × [top, bottom).
    const float left = std::min(ax, cx), right = std::max(ax, cx);
    const float top = std::min(ay, cy), bottom = std::max(ay, cy);
    const int x0 = std::max(clip_.x, static_cast<int>(std::ceil(std::max(left, -1e6f) - 0.5f)));
    const int x1 =
        std::min(clip_.x + clip_.w, static_cast<int>(std::ceil(std::min(right, 1e6f) - 0.5f)));
    const int y0 = std::max(clip_.y, static_cast<int>(std::ceil(std::max(top, -1e6f) - 0.5f)));
    const int y1 =
        std::min(clip_.y + clip_.h, static_cast<int>(std::ceil(std::min(bottom, 1e6f) - 0.5f)));
    const int n = x1 - x0;
    if (n <= 0 || y0 >= y1) return;
    // Texture coordinates in texels, linear in the target's pixels.
    const float ua = a.tex_coord.x * tex.w, uc = c.tex_coord.x * tex.w;
    const float va = a.tex_coord.y * tex.h, vc = c.tex_coord.y * tex.h;
    const float du = (uc - ua) / (cx - ax), dv = (vc - va) / (cy - ay);
    const float u0 = ua + (x0 + 0.5f - ax) * du;
    const bool tinted = tint != 0xffffffffu;
    // One texel per pixel, left to right: the texture's row is used as it stands.
    const int s0 = static_cast<int>(std::floor(u0));
    const bool straight = std::abs(du - 1) * n < 0.25f && s0 >= 0 && s0 + n <= tex.w;
    uint32_t* row = row_.data();
    // The texel column of each pixel is the same on every row: found once.
    int* column = columns_.data();
    if (!straight) {
        float u = u0;
        for (int x = 0; x < n; ++x, u += du) column[x] = texel(u, tex.w);
    }
    // Blending and adding leave the target as it is under a clear pixel: only the row's run
    // from its first to its last pixel that is not clear is drawn. Backgrounds and glows,
    // magnified from the atlas, are mostly clear.
    const bool clearKeeps = blend == SDL_BLENDMODE_BLEND || blend == SDL_BLENDMODE_ADD;
    int rowTexel = -1;       // the texture row in `row`, tinted, when a magnified row repeats
    int begin = 0, end = n;  // the run of `row` drawn
    for (int y = y0; y < y1; ++y) {
        const int ty = texel(va + (y + 0.5f - ay) * dv, tex.h);
        const uint32_t* src = tex.pixels + static_cast<ptrdiff_t>(ty) * tex.pitch;
        uint32_t* dst = target_.pixels + static_cast<ptrdiff_t>(y) * target_.pitch + x0;
        if (straight && !tinted) {
            soft::blendRow(blend, dst, src + s0, n);
            continue;
        }
        if (ty != rowTexel) {
            begin = 0;
            end = n;
            if (straight) {
                std::copy_n(src + s0, n, row);
                if (clearKeeps) {
                    while (begin < end && row[begin] == 0) ++begin;
                    while (end > begin && row[end - 1] == 0) --end;
                }
            } else {
                // A magnified row has fewer texels than pixels: the clear ends are found on
                // the texture and the pixels that show them are not fetched at all.
                if (clearKeeps) clearEnds(src, column, begin, end);
                for (int x = begin; x < end; ++x) row[x] = src[column[x]];
            }
            if (tinted) soft::modulateRow(row + begin, end - begin, tint);
            rowTexel = ty;
        }
        soft::blendRow(blend, dst + begin, row + begin, end - begin);
    }
}

void SoftRaster::triangle(const TexturePixels& tex, SDL_BlendMode blend, const SDL_Vertex& a,
                          const SDL_Vertex& b0, const SDL_Vertex& c0) {
    if (!drawable(a) || !drawable(b0) || !drawable(c0)) return;
    const int64_t ax = toFixed(a.position.x), ay = toFixed(a.position.y);
    int64_t bx = toFixed(b0.position.x), by = toFixed(b0.position.y);
    int64_t cx = toFixed(c0.position.x), cy = toFixed(c0.position.y);
    const SDL_Vertex* b = &b0;
    const SDL_Vertex* c = &c0;
    int64_t area = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
    if (area == 0) return;
    if (area < 0) {  // wound the other way: the edge functions below want a positive area
        std::swap(bx, cx);
        std::swap(by, cy);
        std::swap(b, c);
        area = -area;
    }
    // Edge p→q: E(P) = (qx − px)(Py − py) − (qy − py)(Px − px), positive inside. A pixel whose
    // centre is on an edge belongs to the triangle only for a top edge (flat, going right) or a
    // left edge (going up), so neighbours that share the edge do not both draw it.
    struct Edge {
        int64_t px, py, dx, dy;
        int64_t bias;
    };
    auto edge = [](int64_t px, int64_t py, int64_t qx, int64_t qy) {
        const int64_t dx = qx - px, dy = qy - py;
        const bool topLeft = (dy == 0 && dx > 0) || dy < 0;
        return Edge{px, py, dx, dy, topLeft ? 1 : 0};
    };
    const Edge edges[3] = {edge(ax, ay, bx, by), edge(bx, by, cx, cy), edge(cx, cy, ax, ay)};

    const int64_t minY = std::min({ay, by, cy}), maxY = std::max({ay, by, cy});
    const int64_t minX = std::min({ax, bx, cx}), maxX = std::max({ax, bx, cx});
    const int rowBegin = static_cast<int>(std::max<int64_t>(clip_.y, floorDiv(minY, kSub)));
    const int rowEnd =
        static_cast<int>(std::min<int64_t>(clip_.y + clip_.h - 1, floorDiv(maxY, kSub)));
    const int colBegin = static_cast<int>(std::max<int64_t>(clip_.x, floorDiv(minX, kSub)));
    const int colEnd =
        static_cast<int>(std::min<int64_t>(clip_.x + clip_.w - 1, floorDiv(maxX, kSub)));
    if (rowBegin > rowEnd || colBegin > colEnd) return;

    // Texture coordinates (texels) and colour as planes over the target's pixels.
    const float fax = ax / float{kSub}, fay = ay / float{kSub};
    const float ex1 = (bx - ax) / float{kSub}, ey1 = (by - ay) / float{kSub};
    const float ex2 = (cx - ax) / float{kSub}, ey2 = (cy - ay) / float{kSub};
    const float det = ex1 * ey2 - ex2 * ey1;
    struct Plane {
        float at, dx, dy;  // value at vertex a, change per pixel across and down
        float operator()(float x, float y) const { return at + dx * x + dy * y; }
    };
    auto plane = [&](float fa, float fb, float fc) {
        return Plane{fa, ((fb - fa) * ey2 - (fc - fa) * ey1) / det,
                     ((fc - fa) * ex1 - (fb - fa) * ex2) / det};
    };
    const Plane u = plane(a.tex_coord.x * tex.w, b->tex_coord.x * tex.w, c->tex_coord.x * tex.w);
    const Plane v = plane(a.tex_coord.y * tex.h, b->tex_coord.y * tex.h, c->tex_coord.y * tex.h);
    auto sameColour = [](SDL_Color x, SDL_Color y) {
        return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a;
    };
    const bool flat = sameColour(a.color, b->color) && sameColour(a.color, c->color);
    const uint32_t flatTint = soft::tint(a.color);
    if (flat && (flatTint >> 24) == 0 && blend != SDL_BLENDMODE_NONE) return;
    const Plane cr = plane(a.color.r, b->color.r, c->color.r);
    const Plane cg = plane(a.color.g, b->color.g, c->color.g);
    const Plane cb = plane(a.color.b, b->color.b, c->color.b);
    const Plane ca = plane(a.color.a, b->color.a, c->color.a);
    auto level = [](float f) {
        return static_cast<Uint8>(roundHalfAway(std::clamp(f, 0.0f, 255.0f)));
    };

    uint32_t* row = row_.data();
    for (int y = rowBegin; y <= rowEnd; ++y) {
        const int64_t py = int64_t{y} * kSub + kSub / 2;
        // The span of pixel centres P with E(P) + bias > 0 for all three edges, where along the
        // row E(P) = A·Px + K with A = −dy.
        int64_t lo = colBegin, hi = colEnd;
        for (const Edge& e : edges) {
            const int64_t A = -e.dy;
            const int64_t K = e.dx * (py - e.py) + e.dy * e.px + e.bias - 1;
            // Inside: A·Px + K ≥ 0, i.e. A·Px + K + 1 > 0 with the bias folded in above.
            const int64_t half = kSub / 2;
            if (A > 0) {
                // Px ≥ −K / A, Px = 16x + 8.
                const int64_t px = ceilDiv(-K, A);
                lo = std::max(lo, ceilDiv(px - half, kSub));
            } else if (A < 0) {
                const int64_t px = floorDiv(K, -A);
                hi = std::min(hi, floorDiv(px - half, kSub));
            } else if (K < 0) {
                lo = hi + 1;
            }
        }
        if (lo > hi) continue;
        const int n = static_cast<int>(hi - lo + 1);
        const float fx = static_cast<float>(lo) + 0.5f - fax,
                    fy = static_cast<float>(y) + 0.5f - fay;
        float uu = u(fx, fy), vv = v(fx, fy);
        if (flat) {
            for (int x = 0; x < n; ++x, uu += u.dx, vv += v.dx) {
                row[x] = tex.pixels[static_cast<ptrdiff_t>(texel(vv, tex.h)) * tex.pitch +
                                    texel(uu, tex.w)];
            }
            if (flatTint != 0xffffffffu) soft::modulateRow(row, n, flatTint);
        } else {
            float r = cr(fx, fy), g = cg(fx, fy), bl = cb(fx, fy), al = ca(fx, fy);
            for (int x = 0; x < n; ++x) {
                const uint32_t t = soft::tint({level(r), level(g), level(bl), level(al)});
                row[x] =
                    soft::modulate(tex.pixels[static_cast<ptrdiff_t>(texel(vv, tex.h)) * tex.pitch +
                                              texel(uu, tex.w)],
                                   t);
                uu += u.dx;
                vv += v.dx;
                r += cr.dx;
                g += cg.dx;
                bl += cb.dx;
                al += ca.dx;
            }
        }
        soft::blendRow(blend, target_.pixels + static_cast<ptrdiff_t>(y) * target_.pitch + lo, row,
                       n);
    }
}

}  // namespace cf
