#include "platform/render/sprite_compositor.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "platform/render/atlas.h"
#include "platform/base/log.h"
#include "platform/base/vector_isa.h"
#include "platform/base/workers.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace cf {

namespace compose {

namespace {

// Which blend loop compose() uses; set between frames only.
std::atomic<bool> g_wide{false};

}  // namespace

#if defined(__SSE2__)

namespace {

// SSE2 is part of every x86-64 and of the WebAssembly build, so this needs no -march flag. Four
// pixels at a time, each channel widened to 16 bits: d × (255 − a) + 128 stays below 2^16, and
// its high half after × 257 is the exact rounded division by 255, so the result equals over() bit
// for bit. 255 − a is the source alpha spread over its pixel's four channels by two shuffles,
// then flipped (a ^ 255).
inline __attribute__((always_inline)) __m128i overHalf(__m128i s16, __m128i d16) {
    const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s16, 0xff), 0xff);
    const __m128i k = _mm_xor_si128(a, _mm_set1_epi16(255));
    const __m128i x = _mm_add_epi16(_mm_mullo_epi16(d16, k), _mm_set1_epi16(128));
    return _mm_add_epi16(s16, lanes::high257(x));
}

inline __attribute__((always_inline)) __m128i overFour(__m128i s, __m128i d) {
    const __m128i zero = _mm_setzero_si128();
    return _mm_packus_epi16(overHalf(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero)),
                            overHalf(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero)));
}

inline __attribute__((always_inline)) __m128i load(const uint32_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

inline __attribute__((always_inline)) void store(uint32_t* p, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

#if CF_AVX2_AT_RUN_TIME
// The same arithmetic eight pixels at a time, for processors that have AVX2; chosen at run time
// so that the build stays portable. The unpacks, shuffles and the pack work within each 128-bit
// lane, so the pixels keep their order and the result is bit for bit the four-pixel one.
__attribute__((target("avx2"), always_inline)) inline __m256i overHalfEight(__m256i s16,
                                                                            __m256i d16) {
    const __m256i a = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(s16, 0xff), 0xff);
    const __m256i k = _mm256_xor_si256(a, _mm256_set1_epi16(255));
    const __m256i x = _mm256_add_epi16(_mm256_mullo_epi16(d16, k), _mm256_set1_epi16(128));
    return _mm256_add_epi16(s16, _mm256_mulhi_epu16(x, _mm256_set1_epi16(257)));
}

__attribute__((target("avx2"), always_inline)) inline __m256i overEight(__m256i s, __m256i d) {
    const __m256i zero = _mm256_setzero_si256();
    return _mm256_packus_epi16(
        overHalfEight(_mm256_unpacklo_epi8(s, zero), _mm256_unpacklo_epi8(d, zero)),
        overHalfEight(_mm256_unpackhi_epi8(s, zero), _mm256_unpackhi_epi8(d, zero)));
}
#endif

// The blend loops, four pixels at a time (any x86-64) or eight (AVX2). The drawing of a band is
// written once over them and compiled for each, so that no call is made per row.
struct Narrow {
    // groups × 4 pixels.
    static inline __attribute__((always_inline)) void groups(uint32_t* dst, const uint32_t* src,
                                                             int groups) {
        for (int g = 0; g < groups; ++g, dst += 4, src += 4) {
            store(dst, overFour(load(src), load(dst)));
        }
    }
    // Any number of pixels.
    static inline __attribute__((always_inline)) void row(uint32_t* dst, const uint32_t* src,
                                                          int n) {
        int i = 0;
        for (; i + 4 <= n; i += 4) store(dst + i, overFour(load(src + i), load(dst + i)));
        for (; i < n; ++i) dst[i] = over(dst[i], src[i]);
    }
};

#if CF_AVX2_AT_RUN_TIME
struct Wide {
    __attribute__((target("avx2"))) static void groups(uint32_t* dst, const uint32_t* src,
                                                       int groups) {
        int g = 0;
        for (; g + 2 <= groups; g += 2, dst += 8, src += 8) {
            auto* d = reinterpret_cast<__m256i*>(dst);
            _mm256_storeu_si256(d,
                                overEight(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(src)),
                                          _mm256_loadu_si256(d)));
        }
        if (g < groups) store(dst, overFour(load(src), load(dst)));
    }
    __attribute__((target("avx2"))) static void row(uint32_t* dst, const uint32_t* src, int n) {
        int i = 0;
        for (; i + 8 <= n; i += 8) {
            auto* d = reinterpret_cast<__m256i*>(dst + i);
            _mm256_storeu_si256(
                d, overEight(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i)),
                             _mm256_loadu_si256(d)));
        }
        Narrow::row(dst + i, src + i, n - i);
    }
};
#endif

// n >= 4 pixels; the last group may overlap the one before.
inline __attribute__((always_inline)) void copyPixels(uint32_t* dst, const uint32_t* src, int n) {
    int i = 0;
    for (; i + 4 <= n; i += 4) store(dst + i, load(src + i));
    if (i < n) store(dst + n - 4, load(src + n - 4));
}

#if CF_AVX2_AT_RUN_TIME
const bool kHasAvx2 = [] {
    const bool has = processorHasAvx2();
    g_wide.store(has, std::memory_order_relaxed);
    return has;
}();

__attribute__((target("avx2"))) void overRowWide(uint32_t* dst, const uint32_t* src, int n) {
    Wide::row(dst, src, n);
}
#endif

}  // namespace

void overRow(uint32_t* dst, const uint32_t* src, int n) {
#if CF_AVX2_AT_RUN_TIME
    if (g_wide.load(std::memory_order_relaxed)) {
        overRowWide(dst, src, n);
        return;
    }
#endif
    Narrow::row(dst, src, n);
}

#else

void overRow(uint32_t* dst, const uint32_t* src, int n) {
    for (int i = 0; i < n; ++i) dst[i] = over(dst[i], src[i]);
}

namespace {

struct Narrow {
    static void groups(uint32_t* dst, const uint32_t* src, int groups) {
        overRow(dst, src, groups * 4);
    }
    static void row(uint32_t* dst, const uint32_t* src, int n) { overRow(dst, src, n); }
};

inline void copyPixels(uint32_t* dst, const uint32_t* src, int n) { std::copy_n(src, n, dst); }

}  // namespace

#endif

#if CF_AVX2_AT_RUN_TIME
bool wideVectorsAvailable() { return kHasAvx2; }

void useWideVectors(bool on) { g_wide.store(on && kHasAvx2, std::memory_order_relaxed); }
#else
bool wideVectorsAvailable() { return false; }
void useWideVectors(bool) {}
#endif

}  // namespace compose

namespace {

using Picture = SpriteCompositor::Picture;
using Span = SpriteCompositor::Span;

// What a band needs to draw: the pictures and the frame, and the band's blits.
struct Band {
    const Picture* pictures;
    const Span* spans;
    const uint32_t* pixels;
    const SpriteCompositor::Frame* frame;
    const SpriteBlit* blits;
    const uint32_t* order;  // indices into blits, in drawing order
    int count;
    int rowBegin, rowEnd;  // frame rows
};

// Blends the band's blits into its rows. Every blit reaches into the band and into the frame's
// columns (the caller sorted out the others).
template <class K>
inline void drawBand(const Band& band) {
    const SpriteCompositor::Frame& f = *band.frame;
    for (int i = 0; i < band.count; ++i) {
        const SpriteBlit& b = band.blits[band.order[i]];
        const Picture& pic = band.pictures[b.sprite];
        const int x = b.x - f.originX, y = b.y - f.originY;
        const int y0 = std::max(band.rowBegin, y), y1 = std::min(band.rowEnd, y + pic.h);
        // Row r of the frame shows row r − y of the picture; column c shows column c − x.
        const Span* spans = band.spans + pic.firstSpan;
        const uint32_t* src = band.pixels + pic.first;
        if (x >= 0 && x + pic.stride <= f.w) {
            // Whole rows inside the frame: blended in whole groups, which may run into the
            // solid run (blending a solid pixel gives the pixel) or into the clear padding of the
            // row (which leaves the frame as it was).
            uint32_t* d = f.pixels + static_cast<ptrdiff_t>(y0) * f.pitch + x;
            const uint32_t* sp = src + static_cast<ptrdiff_t>(y0 - y) * pic.stride;
            for (const Span *r = spans + (y0 - y), *last = spans + (y1 - y); r != last; ++r) {
                K::groups(d + r->begin, sp + r->begin, r->leftGroups);
                if (r->solidEnd > r->solidBegin) {
                    compose::copyPixels(d + r->solidBegin, sp + r->solidBegin,
                                        r->solidEnd - r->solidBegin);
                }
                K::groups(d + r->solidEnd, sp + r->solidEnd, r->rightGroups);
                d += f.pitch;
                sp += pic.stride;
            }
            continue;
        }
        const int x0 = std::max(0, x), x1 = std::min(f.w, x + pic.stride);
        for (int row = y0; row < y1; ++row) {
            const Span& span = spans[row - y];
            const int begin = std::max(x0, x + span.begin), end = std::min(x1, x + span.end);
            if (begin >= end) continue;
            K::row(f.pixels + static_cast<ptrdiff_t>(row) * f.pitch + begin,
                   src + static_cast<ptrdiff_t>(row - y) * pic.stride + (begin - x), end - begin);
        }
    }
}

void drawBandNarrow(const Band& band) { drawBand<compose::Narrow>(band); }

#if CF_AVX2_AT_RUN_TIME
// Compiled for AVX2 with the band's loops inlined, so that the wide blend costs no call.
__attribute__((target("avx2"), flatten)) void drawBandWide(const Band& band) {
    drawBand<compose::Wide>(band);
}
#else
void drawBandWide(const Band& band) { drawBand<compose::Narrow>(band); }
#endif

constexpr int kSpreadFrom = 512;  // blits

// Rows per band: a band of a 500-pixel frame stays within a core's cache, and there are a few
// bands per thread, so that one crowded band does not hold the others up.
int bandRows(int frameRows, int threads) {
    return std::clamp((frameRows + 4 * threads - 1) / (4 * threads), 16, 64);
}

}  // namespace

SpriteCompositor::SpriteCompositor() {
    setThreads(std::min(Workers::availableCores(), kMaxThreads));
    // Room for a busy frame from the start (the draw batch keeps as many quads), so that a new
    // peak of sprites in play, or the first frame spread over the threads (more bands), grows
    // nothing in its frame; a blit reaches into a few bands, a band has 16 rows or more.
    constexpr size_t kBlits = 4096, kBands = 1024;
    placed_.reserve(kBlits);
    bandBlits_.reserve(4 * kBlits);
    bandFirst_.reserve(kBands + 1);
    bandFill_.reserve(kBands);
}

SpriteCompositor::~SpriteCompositor() = default;

void SpriteCompositor::setThreads(int threads) {
    threads = std::clamp(threads, 1, kMaxThreads);
    if (workers_ && workers_->size() == threads) return;
    workers_.reset();
    workers_ = std::make_unique<Workers>(threads);
}

int SpriteCompositor::threads() const { return workers_->size(); }

SpriteCompositor::Pictures SpriteCompositor::picturesOf(const Atlas& atlas,
                                                        const uint32_t* premultiplied) {
    Pictures out;
    const SDL_Surface* s = atlas.surface();
    if (!s || s->format->format != SDL_PIXELFORMAT_RGBA32) return out;
    auto atlasPixel = [s, premultiplied](int x, int y) {
        if (premultiplied) return premultiplied[static_cast<ptrdiff_t>(y) * s->w + x];
        const Uint8* p =
            static_cast<const Uint8*>(s->pixels) + static_cast<ptrdiff_t>(y) * s->pitch + x * 4;
        return compose::premultiply(p[0], p[1], p[2], p[3]);
    };
    auto strideOf = [](const SDL_Rect& t) { return (t.w + 6) / 4 * 4; };
    // Frames that share a raster (symmetric shapes) share their pixels too.
    std::map<std::pair<int, int>, Picture> copied;
    std::vector<uint32_t> pixels;
    {
        // Sized once: growing it picture by picture would copy megabytes over and over.
        size_t total = 0;
        std::set<std::pair<int, int>> seen;
        for (const AtlasSprite& sprite : atlas.sprites()) {
            const SDL_Rect& t = sprite.trim;
            if (seen.emplace(t.x, t.y).second) total += static_cast<size_t>(strideOf(t)) * t.h;
        }
        pixels.reserve(total);
    }
    for (const AtlasSprite& sprite : atlas.sprites()) {
        const SDL_Rect& t = sprite.trim;
        auto [it, fresh] = copied.try_emplace({t.x, t.y});
        Picture& pic = it->second;
        if (fresh) {
            pic.w = t.w;
            pic.h = t.h;
            // A row's last group may start at any pixel and still read clear padding only.
            pic.stride = strideOf(t);
            pic.first = pixels.size();
            pic.firstSpan = static_cast<uint32_t>(out.spans.size());
            pixels.resize(pixels.size() + static_cast<size_t>(pic.stride) * t.h, 0);
            for (int y = 0; y < t.h; ++y) {
                uint32_t* row = pixels.data() + pic.first + static_cast<size_t>(y) * pic.stride;
                int begin = t.w, end = 0;
                for (int x = 0; x < t.w; ++x) {
                    row[x] = atlasPixel(t.x + x, t.y + y);
                    if (row[x] != 0) {
                        begin = std::min(begin, x);
                        end = x + 1;
                    }
                }
                if (end <= begin) begin = end = 0;
                // The longest solid run is copied; shorter than a group it is not worth it.
                int solidBegin = begin, solidEnd = begin;
                for (int x = begin; x < end;) {
                    int run = x;
                    while (run < end && (row[run] >> 24) == 255) ++run;
                    if (run - x > solidEnd - solidBegin) {
                        solidBegin = x;
                        solidEnd = run;
                    }
                    x = run + 1;
                }
                if (solidEnd - solidBegin < 4) solidBegin = solidEnd = begin;
                auto u16 = [](int v) { return static_cast<uint16_t>(v); };
                out.spans.push_back({u16(begin), u16(solidBegin), u16(solidEnd), u16(end),
                                     u16((solidBegin - begin + 3) / 4),
                                     u16((end - solidEnd + 3) / 4)});
            }
        }
        out.pictures.push_back(pic);
    }
    out.pixels = std::move(pixels);
    return out;
}

int SpriteCompositor::compose(const Frame& f, const SpriteBlit* blits, int count,
                              const uint32_t* background) {
    if (f.w <= 0 || f.h <= 0) return 0;
    // For a few hundred pictures the pool saves tens of microseconds and costs twice the
    // processor time in waking and sleeping threads: a quiet frame stays on one core.
    const bool spread = count >= kSpreadFrom && threads() > 1;
    const int rows = bandRows(f.h, spread ? threads() : 1);
    const int bands = (f.h + rows - 1) / rows;
    // Each blit goes to every band its rows reach.
    placed_.clear();
    bandFirst_.assign(static_cast<size_t>(bands) + 1, 0);
    for (int i = 0; i < count; ++i) {
        const SpriteBlit& b = blits[i];
        if (b.sprite >= pictures_.pictures.size()) continue;
        const Picture& pic = pictures_.pictures[b.sprite];
        const int x = b.x - f.originX, y = b.y - f.originY;
        const int y0 = std::max(0, y), y1 = std::min(f.h, y + pic.h);
        if (y0 >= y1 || x >= f.w || x + pic.w <= 0) continue;
        const Placed p{static_cast<uint32_t>(i), y0 / rows, (y1 - 1) / rows};
        placed_.push_back(p);
        for (int band = p.firstBand; band <= p.lastBand; ++band) ++bandFirst_[band + 1];
    }
    for (int band = 0; band < bands; ++band) bandFirst_[band + 1] += bandFirst_[band];
    bandBlits_.resize(bandFirst_[bands]);
    bandFill_.assign(bandFirst_.begin(), bandFirst_.end() - 1);
    for (const Placed& p : placed_) {
        for (int band = p.firstBand; band <= p.lastBand; ++band) {
            bandBlits_[bandFill_[band]++] = p.blit;
        }
    }

    const bool wide = compose::g_wide.load(std::memory_order_relaxed);
    auto draw = [&](int band) {
        const int rowBegin = band * rows, rowEnd = std::min(f.h, rowBegin + rows);
        if (background) {
            for (int row = rowBegin; row < rowEnd; ++row) {
                std::fill_n(f.pixels + static_cast<ptrdiff_t>(row) * f.pitch, f.w, *background);
            }
        }
        const Band job{pictures_.pictures.data(),
                       pictures_.spans.data(),
                       pictures_.pixels.data(),
                       &f,
                       blits,
                       bandBlits_.data() + bandFirst_[band],
                       static_cast<int>(bandFirst_[band + 1] - bandFirst_[band]),
                       rowBegin,
                       rowEnd};
        if (wide) {
            drawBandWide(job);
        } else {
            drawBandNarrow(job);
        }
    };
    if (spread) {
        workers_->run(bands, draw);
    } else {
        for (int band = 0; band < bands; ++band) draw(band);
    }
    return static_cast<int>(placed_.size());
}

ComposedLayer::~ComposedLayer() {
    if (texture_) SDL_DestroyTexture(texture_);
}

void ComposedLayer::begin(const SDL_Rect& rect, SDL_Color background, SDL_Surface* direct) {
    rect_ = rect;
    background_ = background;
    newest_ = Newest::Background;
    direct_ = nullptr;
    if (direct && !SDL_MUSTLOCK(direct) && direct->format->BytesPerPixel == 4 &&
        (direct->format->format == SDL_PIXELFORMAT_ARGB8888 ||
         direct->format->format == SDL_PIXELFORMAT_RGB888) &&
        rect.x >= 0 && rect.y >= 0 && rect.x + rect.w <= direct->w &&
        rect.y + rect.h <= direct->h) {
        direct_ = direct;
    } else {
        frame_.resize(static_cast<size_t>(std::max(0, rect.w)) * std::max(0, rect.h));
    }
}

void ComposedLayer::end() {
    if (newest_ == Newest::Frame) upload();
    if (newest_ == Newest::Background) fillTarget();
    newest_ = Newest::Target;
}

void ComposedLayer::fillTarget() {
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, background_.r, background_.g, background_.b, 255);
    SDL_RenderFillRect(renderer_, &rect_);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

void ComposedLayer::geometry(SDL_Texture* texture, SDL_BlendMode blend, const SDL_Vertex* vertices,
                             int vertexCount, const int* indices, int indexCount) {
    // Geometry drawn after composed pictures must cover them.
    if (newest_ == Newest::Frame) upload();
    if (newest_ == Newest::Background) fillTarget();
    geometry_.geometry(texture, blend, vertices, vertexCount, indices, indexCount);
    newest_ = Newest::Target;
}

void ComposedLayer::blits(const SpriteBlit* blits, int count) {
    if (!compositor_.ready() || count <= 0 || rect_.w <= 0 || rect_.h <= 0) return;
    const uint32_t bg = 0xff000000u | (uint32_t{background_.r} << 16) |
                        (uint32_t{background_.g} << 8) | background_.b;
    // The background goes in with the first pictures, band by band.
    const bool fill = newest_ == Newest::Background;
    SpriteCompositor::Frame f{};
    if (direct_) {
        // SDL may still hold drawing it has not done.
        SDL_RenderFlush(renderer_);
        auto* top = static_cast<uint32_t*>(direct_->pixels) +
                    static_cast<ptrdiff_t>(rect_.y) * (direct_->pitch / 4) + rect_.x;
        f = {top, direct_->pitch / 4, rect_.w, rect_.h, rect_.x, rect_.y};
        newest_ = Newest::Target;
    } else {
        if (newest_ == Newest::Target) {
            // Pictures composed next go over what SDL has drawn meanwhile.
            if (SDL_RenderReadPixels(renderer_, &rect_, SDL_PIXELFORMAT_ARGB8888, frame_.data(),
                                     rect_.w * 4) != 0) {
                Log::warning(std::string("drawing: cannot read the frame back: ") + SDL_GetError());
            }
            ++readbacks_;
        }
        f = {frame_.data(), rect_.w, rect_.w, rect_.h, rect_.x, rect_.y};
        newest_ = Newest::Frame;
    }
    composed_ += compositor_.compose(f, blits, count, fill ? &bg : nullptr);
    ++passes_;
}

bool ComposedLayer::upload() {
    if (!texture_ || textureW_ != rect_.w || textureH_ != rect_.h) {
        if (texture_) SDL_DestroyTexture(texture_);
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                     SDL_TEXTUREACCESS_STREAMING, rect_.w, rect_.h);
        textureW_ = rect_.w;
        textureH_ = rect_.h;
        if (!texture_) {
            Log::warning(std::string("drawing: no texture for composed sprites: ") +
                         SDL_GetError());
            return false;
        }
        // Every pixel of the frame is final: a plain copy, no blending.
        SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
    }
    if (SDL_UpdateTexture(texture_, nullptr, frame_.data(), rect_.w * 4) != 0) return false;
    SDL_RenderCopy(renderer_, texture_, nullptr, &rect_);
    ++uploads_;
    return true;
}

}  // namespace cf
