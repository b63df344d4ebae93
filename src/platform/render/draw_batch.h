#pragma once
// Draw calls go through a small interface so that batching can be checked without a screen. The
// batch keeps items in (order, submission) sequence and merges neighbours that share a texture
// and blend mode into one geometry call: all sprites from the atlas go out together.

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace cf {

class GeometrySink {
public:
    virtual ~GeometrySink() = default;
    virtual void geometry(SDL_Texture* texture, SDL_BlendMode blend, const SDL_Vertex* vertices,
                          int vertexCount, const int* indices, int indexCount) = 0;
};

// A picture copied as it is, its top-left corner at whole pixels; `sprite` is its index in the
// atlas. Such copies can skip SDL (see SpriteCompositor).
struct SpriteBlit {
    int x, y;
    uint32_t sprite;
};

class BlitSink {
public:
    virtual ~BlitSink() = default;
    virtual void blits(const SpriteBlit* blits, int count) = 0;
};

// Draws into an SDL renderer (SDL_RenderGeometry).
class SdlGeometrySink final : public GeometrySink {
public:
    explicit SdlGeometrySink(SDL_Renderer* renderer) : renderer_(renderer) {}
    void geometry(SDL_Texture* texture, SDL_BlendMode blend, const SDL_Vertex* vertices,
                  int vertexCount, const int* indices, int indexCount) override;
    int calls() const { return calls_; }

private:
    SDL_Renderer* renderer_;
    int calls_ = 0;
};

class DrawBatch {
public:
    // A quad by its four corners (top-left, top-right, bottom-right, bottom-left) in pixels, with
    // texture coordinates for those corners and one colour.
    struct Quad {
        SDL_FPoint corner[4];
        SDL_FPoint uv[4];
        SDL_Color color{255, 255, 255, 255};
    };

    // Room for a busy frame up front, so that a new peak of sprites seldom grows the lists; a
    // batch that collects a part of the frame may start smaller.
    static constexpr size_t kQuads = 4096;
    explicit DrawBatch(size_t quads = kQuads);
    void clear();
    void addQuad(int order, SDL_Texture* texture, SDL_BlendMode blend, const Quad& quad);
    // A triangle strip (v0 v1 v2, v1 v2 v3, …), for trails.
    void addStrip(int order, SDL_Texture* texture, SDL_BlendMode blend,
                  const std::vector<SDL_Vertex>& strip);
    // Blits of one order submitted one after another are kept as one run.
    void addBlit(int order, const SpriteBlit& blit);
    // Everything in `part` after what this batch holds, as if added here in its order.
    void append(const DrawBatch& part);
    // Sorts by order (stable) and sends runs of the same texture and blend as one call each, and
    // runs of blits as one call each to `blits` (blits are dropped when there is none).
    void flush(GeometrySink& sink, BlitSink* blits = nullptr);
    size_t itemCount() const { return items_.size(); }

private:
    // Whether a blit of `order` carries on the last item's run of blits.
    bool continuesBlitRun(int order) const {
        return !items_.empty() && items_.back().blit && items_.back().order == order;
    }
    struct Item {
        int order;
        uint32_t sequence;
        bool blit;  // a run of vertexCount SpriteBlits from blits_[firstVertex]
        SDL_Texture* texture;
        SDL_BlendMode blend;
        uint32_t firstVertex;
        uint32_t vertexCount;
        uint32_t firstIndex;
        uint32_t indexCount;
    };
    std::vector<Item> items_;
    std::vector<SDL_Vertex> vertices_;
    std::vector<int> indices_;
    std::vector<SpriteBlit> blits_;
    std::vector<SpriteBlit> outBlits_;
    std::vector<SDL_Vertex> outVertices_;
    std::vector<int> outIndices_;
};

}  // namespace cf
