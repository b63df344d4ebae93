#pragma once
// Draws a frame of the engine: each camera's view of the world (sprites, trails, lines, batched
// by texture so that everything from the atlas goes out in one geometry call), the camera's image
// filter, then the canvases. The window and the headless screenshot share this one path. The
// world pass is in scene_renderer.cpp, the interface pass in scene_renderer_interface.cpp.

#include <SDL.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/base/memory_resource.h"
#include "platform/render/atlas.h"
#include "platform/render/draw_batch.h"
#include "platform/render/soft_raster.h"
#include "platform/base/screen_layout.h"
#include "platform/render/sprite_compositor.h"
#include "platform/ui/fonts.h"
#include "platform/ui/text_layout.h"
#include "platform/ui/ui.h"

namespace cf {

class Camera;
class Canvas;
class Engine;
class FilterPainter;
class ImageFilter;
class FontCache;
class GameObject;
class SpriteRenderer;
struct UiRect;
struct CanvasScaler;

// An atlas ready for a renderer: read from the atlas cache or built from the SVGs, with the
// compositor's copy of its pictures and the premultiplied pixels that drawing in memory reads.
// Making one touches no renderer, so start-up makes it on a worker while the window opens.
struct PreparedAtlas {
    Atlas atlas;
    SpriteCompositor::Pictures pictures;
    std::vector<uint32_t> premultiplied;
    std::string error;  // neither the cache nor the SVGs gave an atlas: why
};
// With an empty cache folder the atlas is always built.
PreparedAtlas prepareAtlas(const std::filesystem::path& artDir,
                           const std::filesystem::path& atlasCacheDir, float scale);

class SceneRenderer {
public:
    struct Stats {
        int geometryCalls = 0;    // geometry calls, to SDL or drawn in memory
        int composedPasses = 0;   // runs of world sprites drawn by the compositor
        int draws = 0;            // both: each is one batched draw
        int sprites = 0;          // world sprites drawn
        int composedSprites = 0;  // of which by the compositor
        int fallbackSprites = 0;  // and as SDL geometry (tinted, scaled, flipped or turned)
        int uploads = 0;          // composed frames copied to the target
        int readbacks = 0;        // target pixels read back to compose over geometry
        int collectPieces = 0;    // stretches the last camera's sprites were collected in
    };
    // From this many sprites in the world, they are collected on the compositor's threads, in
    // up to two stretches per thread.
    static constexpr int kCollectSpreadFrom = 2048;
    static constexpr int kMaxCollectPieces = 2 * SpriteCompositor::kMaxThreads;

    // Finds the font (the Japanese one, else a Latin one; logging which package is missing) and
    // builds the atlas at scale 1. With an atlas cache folder the atlas is read from there when
    // the pictures have not changed, and kept there when built.
    SceneRenderer(SDL_Renderer* renderer, const std::filesystem::path& artDir,
                  const std::filesystem::path& atlasCacheDir = {});
    // The same with the atlas at scale 1 prepared already.
    SceneRenderer(SDL_Renderer* renderer, std::filesystem::path artDir,
                  std::filesystem::path atlasCacheDir, PreparedAtlas atlas);
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    // Output pixels per reference pixel. The atlas is rebuilt when the scale changes noticeably,
    // so pictures stay crisp in a larger window.
    void setPixelScale(float scale);
    float atlasScale() const { return atlasScale_; }

    // The surface a software renderer made with SDL_CreateSoftwareRenderer draws into. When it
    // is the target and a plain 32-bit RGB surface, the whole frame is drawn into it by our own
    // code (see SoftRaster) and SDL only presents it.
    void setTargetSurface(SDL_Surface* surface) { targetSurface_ = surface; }

    // Moving to another renderer (the window changing its drawing path): releaseRenderer frees
    // every texture of the old one, which must still exist; useRenderer makes them again for the
    // new one from the pictures in memory. Nothing is drawn in between.
    void releaseRenderer();
    void useRenderer(SDL_Renderer* renderer, SDL_Surface* targetSurface = nullptr);

    // Draws into the renderer's current target, the picture filling `output` (pixels).
    void draw(Engine& engine, PixelRect output);
    // Renders ahead every line the scene's canvases may show, hidden views included (the clear
    // view, the pause panel) and the words their LaterTexts will put there, so that the frame
    // that first shows them does not pay for it. Call it once a scene has loaded, with the
    // output that draw will get; the lines stay cached until the next call.
    void prepareTexts(Engine& engine, PixelRect output);
    const Stats& stats() const { return stats_; }
    FontCache* fonts() const { return fonts_.get(); }
    const Atlas& atlas() const { return atlas_; }
    // The drawing of plain world sprites (its threads can be set).
    SpriteCompositor& compositor() { return compositor_; }

private:
    struct TextTexture {
        SDL_Texture* texture = nullptr;
        int w = 0, h = 0;
        uint64_t lastUsed = 0;
        bool prepared = false;          // by prepareTexts: kept while it is not drawn
        SDL_Surface* pixels = nullptr;  // premultiplied, for drawing in memory
    };

    static SDL_Color toSdl(const Color& c);

    void buildAtlas(float scale);
    void adoptAtlas(PreparedAtlas prepared, float scale);
    void uploadAtlas();
    // The target surface when the frame can be drawn in memory, else null.
    SDL_Surface* memoryTarget() const;
    void clearOutside(PixelRect output, bool outputCovered, SDL_Surface* memory);
    void drawCamera(Engine& engine, Camera& camera, const SDL_Rect& rect);
    // The camera's world into the frame in memory, clipped to rect.
    void drawCameraInMemory(Engine& engine, Camera& camera, const SoftRaster::Target& frame,
                            const SDL_Rect& rect);
    // The filtered camera drawn in memory: its world into worldFrame_, then the look onto the
    // target at rect.
    void drawFilteredInMemory(Engine& engine, Camera& camera, const ImageFilter& filter,
                              SDL_Surface* target, PixelRect output, const SDL_Rect& rect);
    void collectWorld(Engine& engine, Camera& camera, const SDL_Rect& rect);
    struct WorldView;
    struct SpriteCounts {
        int sprites = 0, composed = 0, fallback = 0;
    };
    void collectSprite(const WorldView& v, SpriteRenderer& s, DrawBatch& out,
                       SpriteCounts& n) const;
    void addSpriteQuad(const WorldView& v, DrawBatch::Quad& q, const AtlasSprite& pic, bool flipX,
                       bool flipY, SDL_Color color, int order, bool turned, DrawBatch& out) const;
    void collectRibbons(Engine& engine, const WorldView& v);
    void addRibbon(int order);
    // Calls collect(sprite, batch, counts) for every sprite renderer, in their order, into
    // batch_ (spread over the threads when there are many) and counts them in stats_.
    template <class Collect>
    void collectSprites(Engine& engine, Collect& collect);
    void drawCanvases(Engine& engine, PixelRect output, SDL_Surface* memory);
    void drawUiObject(GameObject& o, const CanvasScaler& scaler, Vec2 reference, double now);
    // An interface picture; `degrees` turns a picture without a nine-slice border about its
    // centre (counter-clockwise on the screen).
    void addPicture(const AtlasSprite& sprite, float x, float y, float w, float h, SDL_Color c,
                    float degrees = 0);
    void addFlat(float x, float y, float w, float h, SDL_Color c);
    // The keys' focus: a frame around an element's rectangle (output pixels).
    void addFocusRing(float x, float y, float w, float h, float scale);
    void drawWorldFocus(Engine& engine, PixelRect output);
    void addText(std::string_view text, int pixelSize, SDL_Color color, TextAlign align, float x,
                 float y, float w, float h, bool wrap, float lineSpacing, float* caretX = nullptr,
                 float* caretY = nullptr, float* caretH = nullptr);
    // Fills lineViews_ with the text's lines: split at "\n", or broken to the width.
    void layLines(std::string_view text, int pixelSize, float w, bool wrap);
    // Draws the lines in lineViews_ (none: one empty line) as one block.
    void addLines(int pixelSize, SDL_Color color, TextAlign align, float x, float y, float w,
                  float h, float lineSpacing, float* caretX = nullptr, float* caretY = nullptr,
                  float* caretH = nullptr);
    const TextTexture* textTexture(std::string_view text, int pixelSize);
    // A text broken to a width, kept while it is drawn: breaking it anew every frame would
    // allocate. Null when the text is one line as it stands.
    const std::vector<LaidLine>* wrappedLines(std::string_view text, int pixelSize, float width);
    void trimTextCache();
    SDL_Texture* frameTexture(int w, int h);

    SDL_Renderer* renderer_;
    SDL_Surface* targetSurface_ = nullptr;
    std::filesystem::path artDir_;
    std::filesystem::path atlasCacheDir_;
    Atlas atlas_;
    SDL_Texture* atlasTexture_ = nullptr;
    float atlasScale_ = 0;
    SDL_FPoint whiteUv_{0, 0};
    std::unique_ptr<FontCache> fonts_;
    std::unique_ptr<FilterPainter> filters_;
    TextNodeMemory textMemory_;  // for the two caches below, before them
    std::pmr::unordered_map<std::string, TextTexture> texts_{&textMemory_.pool};
    struct WrappedText {
        std::vector<LaidLine> lines;
        uint64_t lastUsed = 0;
    };
    std::pmr::unordered_map<std::string, WrappedText> wrapped_{&textMemory_.pool};
    std::string textKey_;                      // the key being looked up, in a reused buffer
    std::vector<std::string_view> lineViews_;  // the lines of the text being drawn
    SDL_Texture* frame_ = nullptr;
    int frameW_ = 0, frameH_ = 0;
    // Kept from frame to frame so that a frame allocates nothing once they have grown.
    std::vector<Camera*> cameras_;
    std::vector<Canvas*> canvases_;
    // Room for a trail of 4096 points (a trail still growing behind a stopped game
    // passes 1024), so that a trail longer than any before grows nothing in
    // the frame that draws it.
    struct RibbonScratch {
        static constexpr size_t kPoints = 4096;
        RibbonScratch() {
            strip.reserve(2 * kPoints);
            points.reserve(kPoints);
            widths.reserve(kPoints);
            colors.reserve(kPoints);
        }
        std::vector<SDL_Vertex> strip;
        std::vector<SDL_FPoint> points;
        std::vector<float> widths;
        std::vector<SDL_Color> colors;
    } scratch_;
    DrawBatch batch_;
    // Sprites collected on the compositor's threads: the sprite renderers in their order, and
    // what each stretch of them gave. Made up front, the stretches' batches sharing out the
    // quads batch_ keeps room for, so that a frame spread for the first time grows nothing.
    struct Spread {
        Spread();
        std::vector<SpriteRenderer*> sprites;
        // On lines of their own: each thread writes its stretch's lists and counts as it goes.
        struct alignas(64) Part {
            DrawBatch batch{DrawBatch::kQuads / kMaxCollectPieces};
            SpriteCounts counts;
        };
        std::vector<Part> parts;
    } spread_;
    SdlGeometrySink sink_;
    SpriteCompositor compositor_;
    std::unique_ptr<ComposedLayer> layer_;  // refers to compositor_ and sink_
    // Drawing in memory: the textures' pixels (the atlas's premultiplied copy, the texts'), the
    // rasteriser, and a camera's world before its look.
    bool softwareRenderer_ = false;
    std::vector<uint32_t> atlasPixels_;
    TextureTable softTextures_;
    SoftRaster soft_{compositor_, softTextures_};
    std::vector<uint32_t> worldFrame_;
    Stats stats_;
    uint64_t frameNumber_ = 0;
};

}  // namespace cf
