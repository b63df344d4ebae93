#include "platform/components/image_filter.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "platform/base/vector_isa.h"
#include "platform/core/type_registry.h"

namespace cf {

void ImageFilter::declare(Declare<ImageFilter>& d) {
    d.field("effect", &ImageFilter::effect)
        .field("intensity", &ImageFilter::intensity, tuning::kFraction);
}

bool ImageFilter::knownEffect(const std::string& name) {
    return name == "normal" || name == "hard" || name == "none";
}

void ImageFilter::validate(Validator& v) const {
    if (!knownEffect(effect)) v.error("effect", "expected \"normal\", \"hard\" or \"none\"");
    if (!(intensity >= 0 && intensity <= 1)) v.error("intensity", "must be from 0 to 1");
}

Look lookNamed(const std::string& effect) {
    if (effect == "normal") return Look::Normal;
    if (effect == "hard") return Look::Hard;
    return Look::None;
}

namespace {

// Darkening towards the corners on an ellipse that fits the picture; the edge colour is a deep
// blue for the normal look and a dark red for the hard one.
struct VignetteShape {
    Uint8 edge[3];  // r, g, b
    float inner, strength;
};

VignetteShape vignetteShape(Look look) {
    if (look == Look::Hard) return {{70, 0, 12}, 0.38f, 0.85f};
    return {{4, 10, 40}, 0.48f, 0.72f};
}

Uint8 vignetteAlpha(const VignetteShape& v, int x, int y, int w, int h) {
    float ny = (y + 0.5f) / h * 2 - 1;
    float nx = (x + 0.5f) / w * 2 - 1;
    float r = std::sqrt(nx * nx * 0.9f + ny * ny * 0.9f);
    float t = std::clamp((r - v.inner) / (1.35f - v.inner), 0.0f, 1.0f);
    float a = v.strength * t * t * (3 - 2 * t);
    return static_cast<Uint8>(std::lround(a * 255));
}

Uint8 level(float v) { return static_cast<Uint8>(std::clamp(v, 0.0f, 255.0f)); }

}  // namespace

FilterPainter::~FilterPainter() {
    for (auto& [key, t] : vignettes_) SDL_DestroyTexture(t);
}

SDL_Texture* FilterPainter::vignette(const std::string& effect, int w, int h) {
    auto key = std::make_pair(effect, std::make_pair(w, h));
    if (auto it = vignettes_.find(key); it != vignettes_.end()) return it->second;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) return nullptr;
    const VignetteShape shape = vignetteShape(lookNamed(effect));
    auto* px = static_cast<Uint8*>(s->pixels);
    for (int y = 0; y < h; ++y) {
        Uint8* row = px + y * s->pitch;
        for (int x = 0; x < w; ++x) {
            row[x * 4 + 0] = shape.edge[0];
            row[x * 4 + 1] = shape.edge[1];
            row[x * 4 + 2] = shape.edge[2];
            row[x * 4 + 3] = vignetteAlpha(shape, x, y, w, h);
        }
    }
    SDL_Texture* t = SDL_CreateTextureFromSurface(renderer_, s);
    SDL_FreeSurface(s);
    if (t) SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    vignettes_[key] = t;
    return t;
}

void FilterPainter::apply(const std::string& effect, float intensity, SDL_Texture* frame,
                          const SDL_Rect& src, const SDL_Rect& dst) {
    intensity = std::clamp(intensity, 0.0f, 1.0f);
    SDL_RenderSetClipRect(renderer_, &dst);  // the offset copies must not spill out
    SDL_SetTextureAlphaMod(frame, 255);
    if (effect == "hard") {
        // Channels split a little apart (red left, green and blue right) and pulled towards red.
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
        SDL_RenderFillRect(renderer_, &dst);
        int shift = std::max(1, static_cast<int>(std::lround(dst.h / 444.0f * intensity)));
        SDL_SetTextureBlendMode(frame, SDL_BLENDMODE_ADD);
        SDL_Rect left = dst;
        left.x -= shift;
        SDL_SetTextureColorMod(frame, 255, 0, 0);
        SDL_RenderCopy(renderer_, frame, &src, &left);
        SDL_Rect right = dst;
        right.x += shift;
        SDL_SetTextureColorMod(frame, 0, level(255 - 120 * intensity), level(255 - 90 * intensity));
        SDL_RenderCopy(renderer_, frame, &src, &right);
        // A faint red lift of the darks.
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_ADD);
        SDL_SetRenderDrawColor(renderer_, level(22 * intensity), 0, level(4 * intensity), 255);
        SDL_RenderFillRect(renderer_, &dst);
    } else {
        SDL_SetTextureBlendMode(frame, SDL_BLENDMODE_NONE);
        SDL_SetTextureColorMod(frame, 255, 255, 255);
        SDL_RenderCopy(renderer_, frame, &src, &dst);
        if (effect == "normal") {
            // Glow: the bright curves bleed a little, in two diagonal copies at low alpha.
            SDL_SetTextureBlendMode(frame, SDL_BLENDMODE_ADD);
            SDL_SetTextureColorMod(frame, 190, 215, 255);
            SDL_SetTextureAlphaMod(frame, level(70 * intensity));
            int o = std::max(1, static_cast<int>(std::lround(dst.h / 444.0f)));
            for (int k : {-1, 1}) {
                SDL_Rect d = dst;
                d.x += o * k;
                d.y += o * k;
                SDL_RenderCopy(renderer_, frame, &src, &d);
            }
        }
    }
    SDL_SetTextureColorMod(frame, 255, 255, 255);
    SDL_SetTextureAlphaMod(frame, 255);
    SDL_SetTextureBlendMode(frame, SDL_BLENDMODE_NONE);
    if (effect != "none") {
        if (SDL_Texture* v = vignette(effect, dst.w, dst.h)) {
            SDL_SetTextureAlphaMod(v, level(255 * intensity));
            SDL_RenderCopy(renderer_, v, nullptr, &dst);
        }
    }
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    SDL_RenderSetClipRect(renderer_, nullptr);
}

namespace {

// Truncating division by 255, as SDL's blits divide; x < 2^16.
inline uint32_t div255(uint32_t x) { return x / 255; }
// Division by 255 rounded to the nearest, for the vignette's blend (SDL's is nearer exact
// there); x < 2^16 - 128.
inline uint32_t div255Rounded(uint32_t x) {
    x += 128;
    return (x + (x >> 8)) >> 8;
}

inline uint32_t channel(uint32_t p, int c) { return (p >> (8 * c)) & 0xff; }  // c: 0 b, 1 g, 2 r

// What a look needs for one frame, from the intensity and the frame's height. Channels are in
// memory order: b, g, r.
struct LookParams {
    Look look;
    int offset;               // normal: the glow copies' diagonal step; hard: the channels' shift
    uint32_t mod[3];          // normal: the glow's tint; hard: the shifted copies' colour
    uint32_t alpha;           // normal: the glow's opacity
    uint32_t lift[3];         // hard: the red lift
    uint32_t edge[3];         // the vignette's colour
    uint32_t fade;            // the vignette's opacity
    const uint8_t* vignette;  // the vignette's alpha at full opacity, w a row
};

LookParams lookParams(Look look, float intensity, int h) {
    intensity = std::clamp(intensity, 0.0f, 1.0f);
    LookParams k{};
    k.look = look;
    k.fade = level(255 * intensity);
    const VignetteShape shape = vignetteShape(look);
    for (int c = 0; c < 3; ++c) k.edge[c] = shape.edge[2 - c];
    if (look == Look::Hard) {
        k.offset = std::max(1, static_cast<int>(std::lround(h / 444.0f * intensity)));
        k.mod[0] = level(255 - 90 * intensity);
        k.mod[1] = level(255 - 120 * intensity);
        k.mod[2] = 255;
        k.lift[0] = level(4 * intensity);
        k.lift[2] = level(22 * intensity);
    } else {
        k.offset = std::max(1, static_cast<int>(std::lround(h / 444.0f)));
        k.mod[0] = 255;
        k.mod[1] = 215;
        k.mod[2] = 190;
        k.alpha = level(70 * intensity);
    }
    return k;
}

// The vignette of alpha a over the look's colour v (b, g, r), faded by k.fade and premultiplied
// as SDL premultiplies a texture's straight colour (premultiplying once at full opacity and
// fading that would round twice).
inline uint32_t vignetted(const LookParams& k, const uint32_t v[3], uint32_t a) {
    const uint32_t alpha = div255(a * k.fade);
    uint32_t out = 0xff000000u;
    for (int c = 0; c < 3; ++c) {
        const uint32_t colour = div255(k.edge[c] * alpha);
        out |= (colour + div255Rounded(v[c] * (255 - alpha))) << (8 * c);
    }
    return out;
}

// One pixel of the normal look; `up` and `down` are the glow copies' sources or null where the
// copy does not reach.
inline uint32_t normalPixel(const LookParams& k, uint32_t s, const uint32_t* up,
                            const uint32_t* down, uint32_t vignette) {
    uint32_t v[3];
    for (int c = 0; c < 3; ++c) {
        uint32_t sum = channel(s, c);
        if (up) sum += div255(div255(channel(*up, c) * k.mod[c]) * k.alpha);
        if (down) sum += div255(div255(channel(*down, c) * k.mod[c]) * k.alpha);
        v[c] = std::min<uint32_t>(sum, 255);
    }
    return vignetted(k, v, vignette);
}

// One pixel of the hard look; `red` and `greenBlue` are the shifted copies' sources or null.
inline uint32_t hardPixel(const LookParams& k, const uint32_t* red, const uint32_t* greenBlue,
                          uint32_t vignette) {
    uint32_t v[3];
    for (int c = 0; c < 3; ++c) {
        const uint32_t* from = c == 2 ? red : greenBlue;
        const uint32_t copied = from ? div255(channel(*from, c) * k.mod[c]) : 0;
        v[c] = std::min<uint32_t>(copied + k.lift[c], 255);
    }
    return vignetted(k, v, vignette);
}

// Row y from column x0 to x1 - 1, pixel by pixel.
void referenceSpan(const LookParams& k, const uint32_t* src, int srcPitch, uint32_t* dst, int w,
                   int h, int y, int x0, int x1) {
    const uint32_t* row = src + static_cast<ptrdiff_t>(y) * srcPitch;
    const uint8_t* vignette = k.vignette + static_cast<ptrdiff_t>(y) * w;
    const int o = k.offset;
    if (k.look == Look::Normal) {
        const uint32_t* above = y - o >= 0 ? row - static_cast<ptrdiff_t>(o) * srcPitch : nullptr;
        const uint32_t* below = y + o < h ? row + static_cast<ptrdiff_t>(o) * srcPitch : nullptr;
        for (int x = x0; x < x1; ++x) {
            const uint32_t* up = above && x - o >= 0 ? above + x - o : nullptr;
            const uint32_t* down = below && x + o < w ? below + x + o : nullptr;
            dst[x] = normalPixel(k, row[x], up, down, vignette[x]);
        }
    } else {
        for (int x = x0; x < x1; ++x) {
            const uint32_t* red = x + o < w ? row + x + o : nullptr;
            const uint32_t* greenBlue = x - o >= 0 ? row + x - o : nullptr;
            dst[x] = hardPixel(k, red, greenBlue, vignette[x]);
        }
    }
}

#if defined(__SSE2__)

// The same arithmetic on four pixels, each channel widened to 16 bits: every product stays below
// 2^16, and the high half of x × 0x8081 shifted right by 7 is x / 255 truncated for any such x.
struct Four {
    using V = __m128i;
    static V load(const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const V*>(p)); }
    static void store(uint32_t* p, V v) { _mm_storeu_si128(reinterpret_cast<V*>(p), v); }
    static V lo(V v) { return _mm_unpacklo_epi8(v, _mm_setzero_si128()); }
    static V hi(V v) { return _mm_unpackhi_epi8(v, _mm_setzero_si128()); }
    static V pack(V a, V b) { return _mm_packus_epi16(a, b); }
    static V lanes(const uint32_t c[4]) {
        return _mm_setr_epi16(static_cast<short>(c[0]), static_cast<short>(c[1]),
                              static_cast<short>(c[2]), static_cast<short>(c[3]),
                              static_cast<short>(c[0]), static_cast<short>(c[1]),
                              static_cast<short>(c[2]), static_cast<short>(c[3]));
    }
    static V mulDiv(V a, V b) { return lanes::div255(_mm_mullo_epi16(a, b)); }
    static V mulDivRounded(V a, V b) {
        const V x = _mm_add_epi16(_mm_mullo_epi16(a, b), _mm_set1_epi16(128));
        return lanes::high257(x);
    }
    static V add(V a, V b) { return _mm_add_epi16(a, b); }
    static V min255(V a) { return _mm_min_epi16(a, _mm_set1_epi16(255)); }
    // Four bytes, each repeated over its pixel's four lanes once widened.
    static V spread(const uint8_t* p) {
        int32_t four;
        std::memcpy(&four, p, 4);
        const V b = _mm_cvtsi32_si128(four);
        const V twice = _mm_unpacklo_epi8(b, b);
        return _mm_unpacklo_epi8(twice, twice);
    }
    static V flip(V v) { return _mm_xor_si128(v, _mm_set1_epi16(255)); }  // 255 - v
    static V opaque(V v) { return _mm_or_si128(v, _mm_set1_epi32(static_cast<int>(0xff000000u))); }
    static V select(V mask, V a, V b) {
        return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
    }
    static V splat(uint32_t v) { return _mm_set1_epi32(static_cast<int>(v)); }
};

namespace four {
using O = Four;
#include "platform/components/image_filter_rows.h"
}  // namespace four

#if CF_AVX2_AT_RUN_TIME
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

// The same on eight pixels. Unpacking, packing and the byte spreads work within each 128-bit
// half, so the pixels keep their order and every lane sees the four-pixel arithmetic.
struct Eight {
    using V = __m256i;
    static V load(const uint32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const V*>(p)); }
    static void store(uint32_t* p, V v) { _mm256_storeu_si256(reinterpret_cast<V*>(p), v); }
    static V lo(V v) { return _mm256_unpacklo_epi8(v, _mm256_setzero_si256()); }
    static V hi(V v) { return _mm256_unpackhi_epi8(v, _mm256_setzero_si256()); }
    static V pack(V a, V b) { return _mm256_packus_epi16(a, b); }
    static V lanes(const uint32_t c[4]) {
        const __m128i half = Four::lanes(c);
        return _mm256_inserti128_si256(_mm256_castsi128_si256(half), half, 1);
    }
    static V mulDiv(V a, V b) {
        return _mm256_srli_epi16(
            _mm256_mulhi_epu16(_mm256_mullo_epi16(a, b), _mm256_set1_epi16(-32639)), 7);
    }
    static V mulDivRounded(V a, V b) {
        const V x = _mm256_add_epi16(_mm256_mullo_epi16(a, b), _mm256_set1_epi16(128));
        return _mm256_mulhi_epu16(x, _mm256_set1_epi16(257));
    }
    static V add(V a, V b) { return _mm256_add_epi16(a, b); }
    static V min255(V a) { return _mm256_min_epi16(a, _mm256_set1_epi16(255)); }
    static V flip(V v) { return _mm256_xor_si256(v, _mm256_set1_epi16(255)); }
    static V opaque(V v) {
        return _mm256_or_si256(v, _mm256_set1_epi32(static_cast<int>(0xff000000u)));
    }
    static V select(V mask, V a, V b) {
        return _mm256_or_si256(_mm256_and_si256(mask, a), _mm256_andnot_si256(mask, b));
    }
    static V splat(uint32_t v) { return _mm256_set1_epi32(static_cast<int>(v)); }
    // Eight bytes: the first four spread over the low half, the others over the high one.
    static V spread(const uint8_t* p) {
        const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
        const __m128i twice = _mm_unpacklo_epi8(b, b);
        return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_unpacklo_epi8(twice, twice)),
                                       _mm_unpackhi_epi8(twice, twice), 1);
    }
};

namespace eight {
using O = Eight;
#include "platform/components/image_filter_rows.h"
}  // namespace eight

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

const bool kHasAvx2 = processorHasAvx2();
#else
constexpr bool kHasAvx2 = false;
#endif  // CF_AVX2_AT_RUN_TIME

#endif  // __SSE2__

// The vignette's alpha at full opacity, made once per look and size (its colour is the look's).
// A few sizes are kept: a window being resized passes through many.
class VignetteTables {
public:
    std::shared_ptr<const std::vector<uint8_t>> get(Look look, int w, int h) {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const Entry& e : entries_) {
            if (e.look == look && e.w == w && e.h == h) return e.pixels;
        }
        if (entries_.size() >= kKept) entries_.erase(entries_.begin());
        auto pixels = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(w) * h);
        const VignetteShape shape = vignetteShape(look);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                (*pixels)[static_cast<size_t>(y) * w + x] = vignetteAlpha(shape, x, y, w, h);
            }
        }
        entries_.push_back({look, w, h, pixels});
        return pixels;
    }

private:
    static constexpr size_t kKept = 6;
    struct Entry {
        Look look;
        int w, h;
        std::shared_ptr<const std::vector<uint8_t>> pixels;
    };
    std::mutex mutex_;
    std::vector<Entry> entries_;
};

VignetteTables& vignetteTables() {
    static VignetteTables tables;
    return tables;
}

}  // namespace

LookLoop fastestLookLoop() {
#if defined(__SSE2__)
    return kHasAvx2 ? LookLoop::Eight : LookLoop::Four;
#else
    return LookLoop::Reference;
#endif
}

void applyLookRows(Look look, float intensity, const uint32_t* src, int srcPitch, uint32_t* dst,
                   int dstPitch, int w, int h, int rowBegin, int rowEnd, LookLoop loop) {
    rowBegin = std::max(rowBegin, 0);
    rowEnd = std::min(rowEnd, h);
    if (w <= 0 || rowBegin >= rowEnd) return;
    if (look == Look::None) {
        for (int y = rowBegin; y < rowEnd; ++y) {
            std::copy_n(src + static_cast<ptrdiff_t>(y) * srcPitch, w,
                        dst + static_cast<ptrdiff_t>(y) * dstPitch);
        }
        return;
    }
    const auto vignette = vignetteTables().get(look, w, h);
    LookParams k = lookParams(look, intensity, h);
    k.vignette = vignette->data();
    loop = std::min(loop, fastestLookLoop());
#if CF_AVX2_AT_RUN_TIME
    if (loop == LookLoop::Eight) {
        eight::rows(k, src, srcPitch, dst, dstPitch, w, h, rowBegin, rowEnd);
        return;
    }
#endif
#if defined(__SSE2__)
    if (loop == LookLoop::Four) {
        four::rows(k, src, srcPitch, dst, dstPitch, w, h, rowBegin, rowEnd);
        return;
    }
#endif
    for (int y = rowBegin; y < rowEnd; ++y) {
        referenceSpan(k, src, srcPitch, dst + static_cast<ptrdiff_t>(y) * dstPitch, w, h, y, 0, w);
    }
}

void applyLook(Look look, float intensity, const uint32_t* src, int srcPitch, uint32_t* dst,
               int dstPitch, int w, int h) {
    applyLookRows(look, intensity, src, srcPitch, dst, dstPitch, w, h, 0, h, fastestLookLoop());
}

}  // namespace cf
