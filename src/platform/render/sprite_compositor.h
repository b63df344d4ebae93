#pragma once
// Our own drawing of world sprites that need nothing but a copy: untinted, unscaled, unflipped,
// upright (or pre-rotated) pictures at whole pixels. SDL's software renderer blends such copies
// at several nanoseconds a pixel; here they are blended from a premultiplied copy of the atlas,
// four pixels at a time, into a frame in memory that then goes to the target as one opaque copy.
//
// Pixels are 32-bit ARGB (0xAARRGGBB, SDL_PIXELFORMAT_ARGB8888) with premultiplied colour.

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/render/draw_batch.h"

namespace cf {

class Atlas;
class Workers;

namespace compose {

// Straight-alpha colour to premultiplied ARGB, each channel rounded to the nearest.
inline uint32_t premultiply(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    auto mul = [a](uint32_t c) {
        uint32_t x = c * a + 128;
        return (x + (x >> 8)) >> 8;
    };
    return (uint32_t{a} << 24) | (mul(r) << 16) | (mul(g) << 8) | mul(b);
}

// Porter-Duff "over" of one premultiplied pixel: dst = src + dst × (255 − srcA) / 255, rounded
// to the nearest. The reference the vectorised rows must match bit for bit.
inline uint32_t over(uint32_t dst, uint32_t src) {
    const uint32_t keep = 255 - (src >> 24);
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        uint32_t x = ((dst >> shift) & 0xff) * keep + 128;
        x = (x + (x >> 8)) >> 8;
        // Saturating like the vector code, should a colour ever exceed its alpha.
        out |= std::min<uint32_t>(((src >> shift) & 0xff) + x, 255) << shift;
    }
    return out;
}

// dst[i] = over(dst[i], src[i]) for n pixels.
void overRow(uint32_t* dst, const uint32_t* src, int n);

// The blend runs eight pixels at a time where the processor has AVX2 (checked at start-up), else
// four. Both give the same pixels; tests switch the wide loop off to check the narrow one too.
bool wideVectorsAvailable();
void useWideVectors(bool on);

}  // namespace compose

// The premultiplied atlas with, for every sprite, which pixels of each row are visible, and the
// blending of runs of blits into a frame. The frame is drawn in horizontal bands, each with the
// blits that reach into it in their order: a band stays in the cache while its blits are
// blended, and the bands are spread over a pool of threads. Every pixel sees the same blends in
// the same order whatever the number of threads, so the result does not depend on it.
class SpriteCompositor {
public:
    // With a thread for each core this process may use, up to kMaxThreads.
    SpriteCompositor();
    ~SpriteCompositor();
    SpriteCompositor(const SpriteCompositor&) = delete;
    SpriteCompositor& operator=(const SpriteCompositor&) = delete;

    static constexpr int kMaxThreads = 8;
    // Threads drawing bands, the caller included (1: all in the caller).
    void setThreads(int threads);
    int threads() const;
    // The threads, for other work of the frame before or after compose (not during it).
    Workers& workers() { return *workers_; }

    // Takes the atlas's pixels and sprites; call again after the atlas is rebuilt.
    void setAtlas(const Atlas& atlas) { setPictures(picturesOf(atlas)); }
    bool ready() const { return !pictures_.pictures.empty(); }

    // A frame of w × h pixels (pitch in pixels) whose top-left is at (originX, originY) in the
    // coordinates of the blits. Pictures are clipped to the frame.
    struct Frame {
        uint32_t* pixels;
        int pitch;
        int w, h;
        int originX, originY;
    };
    // Draws blits in the given order, over the frame filled with `*background` first when that is
    // given. Returns the number of blits that touched the frame. Not for two threads at once.
    int compose(const Frame& frame, const SpriteBlit* blits, int count,
                const uint32_t* background = nullptr);

    // The sprite's visible part, copied out of the atlas with rows padded with clear pixels, so
    // that unclipped rows are blended in whole groups of four with no per-pixel tail.
    struct Picture {
        int w = 0, h = 0;
        int stride = 0;          // pixels per row, a multiple of 4
        size_t first = 0;        // pixels[first + row × stride + x]
        uint32_t firstSpan = 0;  // spans[firstSpan + row], one per row
    };
    // The visible pixels of a row, [begin, end) from the picture's left edge (begin == end when
    // none), and within them a run of solid ones, [solidBegin, solidEnd), that can be copied
    // (empty when the row has no run of four). The pixels either side of the run are blended in
    // whole groups: leftGroups from begin, rightGroups from solidEnd.
    struct Span {
        uint16_t begin, solidBegin, solidEnd, end;
        uint16_t leftGroups, rightGroups;
    };

    // The compositor's copy of an atlas's sprites. Making it touches no compositor, so it may
    // be made on another thread.
    struct Pictures {
        std::vector<uint32_t> pixels;
        std::vector<Picture> pictures;  // by sprite index in the atlas
        std::vector<Span> spans;
    };
    // `premultiplied`, when given: the atlas's pixels premultiplied (ARGB, packed), which
    // saves doing that again.
    static Pictures picturesOf(const Atlas& atlas, const uint32_t* premultiplied = nullptr);
    void setPictures(Pictures pictures) { pictures_ = std::move(pictures); }

private:
    Pictures pictures_;
    std::unique_ptr<Workers> workers_;
    // Kept between frames so that a frame allocates nothing once they have grown: the blits
    // that touch the frame with their first and last band, and each band's blits (indices into
    // the caller's array), band b's at bandBlits_[bandFirst_[b] .. bandFirst_[b + 1]).
    struct Placed {
        uint32_t blit;
        int firstBand, lastBand;
    };
    std::vector<Placed> placed_;
    std::vector<uint32_t> bandFirst_;
    std::vector<uint32_t> bandFill_;
    std::vector<uint32_t> bandBlits_;
};

// The world layer of one camera: blits are composed into a frame in memory and geometry goes to
// SDL, the two kept in drawing order. The frame reaches the target as one opaque copy before any
// geometry that must cover it, and is read back from the target when blits follow such geometry.
// When the target is a software surface in a 32-bit RGB format the frame is that surface.
class ComposedLayer final : public GeometrySink, public BlitSink {
public:
    ComposedLayer(SDL_Renderer* renderer, SpriteCompositor& compositor, GeometrySink& geometry)
        : renderer_(renderer), compositor_(compositor), geometry_(geometry) {}
    ~ComposedLayer() override;
    ComposedLayer(const ComposedLayer&) = delete;
    ComposedLayer& operator=(const ComposedLayer&) = delete;

    // The camera's rectangle in the current target, to be filled with `background` (by the
    // layer, so that it is filled once). `direct`, when given, is the surface the target draws
    // into: pictures are then composed straight into it (if its format allows).
    void begin(const SDL_Rect& rect, SDL_Color background, SDL_Surface* direct = nullptr);
    // Puts the background and any composed pixels not yet on the target there.
    void end();

    void geometry(SDL_Texture* texture, SDL_BlendMode blend, const SDL_Vertex* vertices,
                  int vertexCount, const int* indices, int indexCount) override;
    void blits(const SpriteBlit* blits, int count) override;

    int passes() const { return passes_; }      // runs of blits composed
    int composed() const { return composed_; }  // blits that touched the frame
    int uploads() const { return uploads_; }    // copies of the frame to the target
    int readbacks() const { return readbacks_; }

private:
    // Where the newest pixels are: only the background so far, the frame, or the target.
    enum class Newest { Background, Frame, Target };
    bool upload();
    void fillTarget();

    SDL_Renderer* renderer_;
    SpriteCompositor& compositor_;
    GeometrySink& geometry_;
    SDL_Rect rect_{};
    SDL_Color background_{};
    Newest newest_ = Newest::Background;
    SDL_Surface* direct_ = nullptr;
    std::vector<uint32_t> frame_;
    SDL_Texture* texture_ = nullptr;
    int textureW_ = 0, textureH_ = 0;
    int passes_ = 0, composed_ = 0, uploads_ = 0, readbacks_ = 0;
};

}  // namespace cf
