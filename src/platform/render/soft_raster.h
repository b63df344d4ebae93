#pragma once
// The batch's drawing done in memory, for targets that are plain 32-bit surfaces: SDL's software
// renderer spends most of a frame in its generic geometry and blit loops, where everything the
// game draws is a textured, tinted quad or a thin strip of triangles. Quads that stand upright
// (most sprites, star tiles, nine-slice pieces, flats, lines of text) are copied row by row with
// nearest sampling; anything else goes through a triangle rasteriser on whole sub-pixel
// coordinates, so that triangles sharing an edge cover each pixel along it exactly once. Runs of
// plain blits go to the compositor.
//
// Pixels are 0xAARRGGBB with premultiplied colour, as in the compositor. Vertex colours are
// straight (SDL's), applied to the premultiplied texel.

#include <SDL.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/base/memory_resource.h"
#include "platform/render/draw_batch.h"

namespace cf {

class SpriteCompositor;

// A texture's pixels for drawing in memory: premultiplied ARGB, pitch in pixels.
struct TexturePixels {
    const uint32_t* pixels = nullptr;
    int w = 0, h = 0, pitch = 0;
};

// The surface's pixels as premultiplied ARGB (any format SDL converts from), w × h, packed.
std::vector<uint32_t> premultipliedPixels(SDL_Surface* surface);
// The same in a surface of SDL's (ARGB8888, its pitch a whole number of pixels), for pictures
// made while the game runs (texts): they come from SDL's allocator as their textures do. Null
// when SDL cannot convert it.
SDL_Surface* premultipliedSurface(SDL_Surface* surface);

namespace soft {

// The colour a straight-alpha vertex colour lays on a premultiplied texel, as a pixel:
// alpha a, each colour channel c × a / 255 (rounded).
uint32_t tint(SDL_Color c);
// The premultiplied texel scaled by a tint channel by channel, each rounded to the nearest.
inline uint32_t modulate(uint32_t texel, uint32_t tint) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        uint32_t x = ((texel >> shift) & 0xff) * ((tint >> shift) & 0xff) + 128;
        out |= ((x + (x >> 8)) >> 8) << shift;
    }
    return out;
}
// Additive blending: the colour channels added with saturation, the target's alpha kept.
inline uint32_t add(uint32_t dst, uint32_t src) {
    uint32_t out = dst & 0xff000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t sum = ((dst >> shift) & 0xff) + ((src >> shift) & 0xff);
        out |= (sum > 255 ? 255 : sum) << shift;
    }
    return out;
}

// Row forms of the three, vectorised where the processor allows, equal to the scalar ones above
// bit for bit.
void modulateRow(uint32_t* pixels, int n, uint32_t tint);
void addRow(uint32_t* dst, const uint32_t* src, int n);
// The batch's blend of a row of premultiplied pixels: "over" (BLEND), add (ADD), else a copy.
void blendRow(SDL_BlendMode blend, uint32_t* dst, const uint32_t* src, int n);

}  // namespace soft

// Where the pixels of each texture the batch names are found.
class TextureTable {
public:
    TextureTable();
    void set(SDL_Texture* texture, const TexturePixels& pixels);
    void erase(SDL_Texture* texture);
    void clear() { table_.clear(); }
    const TexturePixels* find(SDL_Texture* texture) const;

private:
    // Texts come and go; their nodes are reused from a pool on a block made up front rather
    // than the heap each time.
    std::pmr::monotonic_buffer_resource block_{64u << 10};
    std::pmr::unsynchronized_pool_resource pool_{&block_};
    std::pmr::unordered_map<SDL_Texture*, TexturePixels> table_{&pool_};
};

class SoftRaster final : public GeometrySink, public BlitSink {
public:
    SoftRaster(SpriteCompositor& compositor, const TextureTable& textures)
        : compositor_(compositor), textures_(textures) {}

    // The frame drawn into: pitch in pixels. Coordinates of vertices and blits are the frame's.
    struct Target {
        uint32_t* pixels = nullptr;
        int pitch = 0;
        int w = 0, h = 0;
    };
    // Everything drawn until the next begin is clipped to `clip` (within the frame).
    void begin(const Target& target, const SDL_Rect& clip);
    // An opaque fill of r (clipped).
    void fill(const SDL_Rect& r, SDL_Color colour);
    // An opaque fill of the whole clip rectangle, made by the compositor with the blits when
    // they come first, band by band just before their pictures go over it (on its threads, with
    // the band in the cache), else before whatever else is drawn first, or at end.
    void clear(SDL_Color colour);
    // Makes a clear still waiting; begin does too.
    void end();

    void geometry(SDL_Texture* texture, SDL_BlendMode blend, const SDL_Vertex* vertices,
                  int vertexCount, const int* indices, int indexCount) override;
    void blits(const SpriteBlit* blits, int count) override;

    int calls() const { return calls_; }    // geometry calls
    int passes() const { return passes_; }  // runs of blits

private:
    // An upright quad from corner a to corner c (any direction), its texture coordinates in
    // texels, one tint.
    void quad(const TexturePixels& tex, SDL_BlendMode blend, const SDL_Vertex& a,
              const SDL_Vertex& c, uint32_t tint);
    void triangle(const TexturePixels& tex, SDL_BlendMode blend, const SDL_Vertex& a,
                  const SDL_Vertex& b, const SDL_Vertex& c);

    SpriteCompositor& compositor_;
    const TextureTable& textures_;
    Target target_{};
    SDL_Rect clip_{};
    bool clearing_ = false;  // the clip rectangle is still to be filled with clearPixel_
    uint32_t clearPixel_ = 0;
    std::vector<uint32_t> row_;  // one row of source pixels, tinted, before blending
    std::vector<int> columns_;   // the texel column under each pixel of a quad's row
    int calls_ = 0, passes_ = 0;
};

}  // namespace cf
