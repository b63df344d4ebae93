/*
 * Draws one frame of the world and its canvases. draw() orders the cameras by depth; for each one
 * collectWorld() gathers visible sprites, trails and lines into batch_, and flushing that batch
 * sends them on. If memoryTarget() finds a plain 32-bit surface behind a software renderer, soft_
 * writes straight into its pixels; otherwise the batch goes through layer_ to SDL. The atlas must
 * be adopted and uploaded before pictures can appear, since both paths draw only a background
 * while atlasTexture_ is null. useRenderer() swaps the renderer and keeps the atlas, so only its
 * texture is made again.
 */
#include "platform/render/scene_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/core/camera.h"
#include "platform/render/atlas_cache.h"
#include "platform/render/heading.h"
#include "platform/core/engine.h"
#include "platform/ui/fonts.h"
#include "platform/components/image_filter.h"
#include "platform/components/line_renderer.h"
#include "platform/base/log.h"
#include "platform/base/workers.h"
#include "platform/components/sprite_renderer.h"
#include "platform/components/trail_renderer.h"

namespace cf {

namespace {

// World pictures are drawn at their native atlas size: 88.8 pixels per world unit at scale 1.
constexpr float kPixelsPerUnit = 88.8f;

// Blends each channel on its own and does not clamp t; the trail code passes an age already held
// to [0, 1].
Color lerp(const Color& a, const Color& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
            a.a + (b.a - a.a) * t};
}

// A long turned quad (a laser across the screen) goes to the rasteriser in pieces about as long
// as it is wide: the software rasteriser walks each triangle's bounding box, which for a long
// diagonal beam is most of the screen. Pieces wholly off the screen are dropped. The pieces
// share their cut vertices exactly, so they tile without seams.
template <class Add>
void addInPieces(const DrawBatch::Quad& q, const SDL_FRect& screen, Add&& add) {
    auto distance = [](SDL_FPoint a, SDL_FPoint b) { return std::hypot(b.x - a.x, b.y - a.y); };
    const float across = distance(q.corner[0], q.corner[1]);
    const float along = distance(q.corner[0], q.corner[3]);
    const bool tall = along >= across;  // cut across edges 0-3 and 1-2, else across 0-1 and 3-2
    const float longSide = tall ? along : across;
    const float shortSide = tall ? across : along;
    // The short side counts as at least 16 pixels, so a very thin beam is not cut to crumbs: 1000
    // by 20 gives 50 pieces, 1000 by 4 gives ceil(62.5) = 63. The clamp keeps a degenerate quad at
    // one piece and a huge one at 256.
    const int n =
        std::clamp(static_cast<int>(std::ceil(longSide / std::max(shortSide, 16.0f))), 1, 256);
    // One or two pieces would save little, so the quad goes whole and without the off-screen test
    // below.
    if (n <= 2) {
        add(q);
        return;
    }
    auto mix = [](SDL_FPoint a, SDL_FPoint b, float t) {
        return SDL_FPoint{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
    };
    // The two long edges, each from its start corner to its end corner.
    const int e[2][2] = {{0, tall ? 3 : 1}, {tall ? 1 : 3, 2}};
    // Sets one corner of a piece, at the fraction t of a long edge. Position and texture
    // coordinate use the same t, so the picture runs on unbroken from piece to piece.
    auto cut = [&](DrawBatch::Quad& piece, int at, int edge, float t) {
        piece.corner[at] = mix(q.corner[e[edge][0]], q.corner[e[edge][1]], t);
        piece.uv[at] = mix(q.uv[e[edge][0]], q.uv[e[edge][1]], t);
    };
    // The end of piece k and the start of piece k + 1 come from the same division, (k + 1) / n, so
    // their vertices are equal to the last bit.
    for (int k = 0; k < n; ++k) {
        const float t0 = static_cast<float>(k) / static_cast<float>(n);
        const float t1 = static_cast<float>(k + 1) / static_cast<float>(n);
        DrawBatch::Quad piece = q;
        // The piece's corners go round it in the quad's own order.
        cut(piece, 0, 0, t0);
        // For a wide quad the long edges are 0-1 and 3-2, so corners 1 and 3 swap roles; the
        // winding stays that of the whole quad.
        cut(piece, tall ? 1 : 3, 1, t0);
        cut(piece, 2, 1, t1);
        cut(piece, tall ? 3 : 1, 0, t1);
        float x0 = piece.corner[0].x, x1 = x0, y0 = piece.corner[0].y, y1 = y0;
        for (const SDL_FPoint& c : piece.corner) {
            x0 = std::min(x0, c.x);
            x1 = std::max(x1, c.x);
            y0 = std::min(y0, c.y);
            y1 = std::max(y1, c.y);
        }
        // The test uses the piece's bounding box, so a diagonal piece that only comes near a
        // screen corner may be kept; one that shows is not dropped.
        if (x1 < screen.x || y1 < screen.y || x0 > screen.x + screen.w ||
            y0 > screen.y + screen.h) {
            continue;
        }
        add(piece);
    }
}

// A null renderer or a failed query counts as not software, which leaves drawing to the SDL path.
bool isSoftwareRenderer(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    return renderer && SDL_GetRendererInfo(renderer, &info) == 0 && info.name &&
           std::string_view(info.name) == "software";
}

}  // namespace

// Channels outside [0, 1] are clamped before scaling, as a larger value would wrap in eight bits.
// Rounding is to nearest: 0.5 becomes 127.5 and then 128.
SDL_Color SceneRenderer::toSdl(const Color& c) {
    auto b = [](float v) {
        return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
    };
    return {b(c.r), b(c.g), b(c.b), b(c.a)};
}

// Needs no renderer, so the atlas can be prepared before there is one. A failure to build comes
// back as text in `error`, with the pixels and pictures left empty; adoptAtlas() must look at it
// first.
PreparedAtlas prepareAtlas(const std::filesystem::path& artDir,
                           const std::filesystem::path& atlasCacheDir, float scale) {
    PreparedAtlas out;
    try {
        if (atlasCacheDir.empty()) {
            out.atlas.build(artDir, scale);
        } else {
            AtlasCache(atlasCacheDir).build(out.atlas, artDir, scale);
        }
    } catch (const std::exception& e) {
        out.error = e.what();
        return out;
    }
    out.premultiplied = premultipliedPixels(out.atlas.surface());
    // The pictures are made from the address of the premultiplied pixels. Moving the result keeps
    // that address, because a moved vector hands over its buffer; copying it would not.
    out.pictures = SpriteCompositor::picturesOf(out.atlas, out.premultiplied.data());
    return out;
}

SceneRenderer::SceneRenderer(SDL_Renderer* renderer, const std::filesystem::path& artDir,
                             const std::filesystem::path& atlasCacheDir)
    : SceneRenderer(renderer, artDir, atlasCacheDir, prepareAtlas(artDir, atlasCacheDir, 1)) {}

SceneRenderer::SceneRenderer(SDL_Renderer* renderer, std::filesystem::path artDir,
                             std::filesystem::path atlasCacheDir, PreparedAtlas atlas)
    : renderer_(renderer),
      artDir_(std::move(artDir)),
      atlasCacheDir_(std::move(atlasCacheDir)),
      filters_(std::make_unique<FilterPainter>(renderer)),
      sink_(renderer),
      layer_(std::make_unique<ComposedLayer>(renderer, compositor_, sink_)),
      softwareRenderer_(isSoftwareRenderer(renderer)) {
    // Text is optional: an exception here leaves fonts_ unset and the constructor goes on to the
    // atlas.
    try {
        TextFont font = findTextFont();
        if (!font.missing.empty()) Log::warning("text: " + font.missing);
        fonts_ = std::make_unique<FontCache>(font.face);
        Log::info("text: font " + fonts_->face().family + " (" + fonts_->face().file.string() +
                  ")");
    } catch (const std::exception& e) {
        Log::warning(std::string("text: ") + e.what() + "; texts are not drawn");
    }
    adoptAtlas(std::move(atlas), 1);
}

SceneRenderer::~SceneRenderer() { releaseRenderer(); }

// Frees what was made with the current renderer, and so must run while that renderer still exists.
// The atlas surface, its premultiplied pixels and the compositor's pictures stay for the next
// renderer. Pointers are cleared as they are freed, so a second run, as from the destructor, finds
// nothing left to free.
void SceneRenderer::releaseRenderer() {
    for (auto& [key, t] : texts_) {
        SDL_DestroyTexture(t.texture);
        SDL_FreeSurface(t.pixels);
    }
    texts_.clear();
    // The entries are keyed by texture address, and a later texture could be given an address that
    // was just freed.
    softTextures_.clear();
    if (atlasTexture_) SDL_DestroyTexture(atlasTexture_);
    atlasTexture_ = nullptr;
    if (frame_) SDL_DestroyTexture(frame_);
    frame_ = nullptr;
    frameW_ = frameH_ = 0;
    layer_.reset();
    filters_.reset();
}

// The old renderer's textures go first, while renderer_ still names it. `targetSurface` is the
// memory that the renderer draws to; when it is null, memoryTarget() finds nothing and all drawing
// goes through SDL.
void SceneRenderer::useRenderer(SDL_Renderer* renderer, SDL_Surface* targetSurface) {
    releaseRenderer();
    renderer_ = renderer;
    targetSurface_ = targetSurface;
    softwareRenderer_ = isSoftwareRenderer(renderer);
    filters_ = std::make_unique<FilterPainter>(renderer);
    // The new sink counts its calls from 0 again. draw() is not disturbed, as it reports only the
    // difference within one frame.
    sink_ = SdlGeometrySink(renderer);
    // Made after the sink is replaced, since the layer is built on it.
    layer_ = std::make_unique<ComposedLayer>(renderer, compositor_, sink_);
    // There is no surface if no atlas was ever built; then there is nothing to upload.
    if (atlas_.surface()) uploadAtlas();
}

void SceneRenderer::buildAtlas(float scale) {
    adoptAtlas(prepareAtlas(artDir_, atlasCacheDir_, scale), scale);
}

// A failed atlas leaves the one before in place.
void SceneRenderer::adoptAtlas(PreparedAtlas prepared, float scale) {
    if (!prepared.error.empty()) {
        Log::error("art: " + prepared.error + "; pictures are not drawn");
        atlasScale_ = scale;
        return;
    }
    atlas_ = std::move(prepared.atlas);
    compositor_.setPictures(std::move(prepared.pictures));
    // This releases the old pixels, whose address softTextures_ was given, so uploadAtlas() has to
    // follow before anything is drawn.
    atlasPixels_ = std::move(prepared.premultiplied);
    uploadAtlas();
    atlasScale_ = atlas_.scale();
    // The middle of the "white" picture, for ribbons: each of their vertices uses this one point,
    // so only the vertex colour shows. A picture at x 10 and 4 wide gives 12 / atlas width. Taking
    // the middle keeps filtering away from the neighbouring pictures.
    if (const AtlasSprite* w = atlas_.find("white")) {
        whiteUv_ = {(w->rect.x + w->rect.w * 0.5f) / atlas_.surface()->w,
                    (w->rect.y + w->rect.h * 0.5f) / atlas_.surface()->h};
    }
}

void SceneRenderer::uploadAtlas() {
    // The entry is erased before its texture is destroyed, so that no freed address stays behind
    // as a key.
    if (atlasTexture_) {
        softTextures_.erase(atlasTexture_);
        SDL_DestroyTexture(atlasTexture_);
    }
    // In the renderer's own pixel format: SDL's software blender has fast paths only between
    // like formats, and a byte-order mismatch costs several times the copy.
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer_, &info);
    Uint32 format = SDL_PIXELFORMAT_ARGB8888;
    // The first format the renderer lists is taken. YUV formats and those without alpha cannot
    // carry the pictures' transparency, so they give way to ARGB8888, as does a failed query,
    // which leaves the count at 0.
    if (info.num_texture_formats > 0) format = info.texture_formats[0];
    if (SDL_ISPIXELFORMAT_FOURCC(format) || !SDL_ISPIXELFORMAT_ALPHA(format)) {
        format = SDL_PIXELFORMAT_ARGB8888;
    }
    // If the conversion fails, the atlas surface is uploaded in its own format, which is slower to
    // draw but shows the same picture.
    SDL_Surface* converted = SDL_ConvertSurfaceFormat(atlas_.surface(), format, 0);
    atlasTexture_ =
        SDL_CreateTextureFromSurface(renderer_, converted ? converted : atlas_.surface());
    if (converted) SDL_FreeSurface(converted);
    if (!atlasTexture_) {
        Log::error(std::string("art: the atlas does not fit the renderer: ") + SDL_GetError());
    } else {
        SDL_SetTextureBlendMode(atlasTexture_, SDL_BLENDMODE_BLEND);
        // Drawing in memory finds the atlas pixels by the texture pointer that each quad carries.
        // The texture is therefore needed on that path too, as the key.
        if (!atlasPixels_.empty()) {
            const int w = atlas_.surface()->w;
            softTextures_.set(atlasTexture_, {atlasPixels_.data(), w, atlas_.surface()->h, w});
        }
    }
}

void SceneRenderer::setPixelScale(float scale) {
    // Written as a negation so that a scale that is not a number is turned away along with zero
    // and negative ones.
    if (!(scale > 0)) return;
    // A change of less than a tenth keeps the atlas, and the sprites are stretched a little
    // instead: with an atlas at 1.0, a request for 1.05 does nothing and one for 1.2 rebuilds.
    if (atlasScale_ > 0 && std::abs(scale / atlasScale_ - 1) < 0.1f) return;
    buildAtlas(scale);
}

// One texture is kept and made anew only when the size changes. On failure the result is null,
// draw() shows the camera without its filter, and the next call tries again.
SDL_Texture* SceneRenderer::frameTexture(int w, int h) {
    if (frame_ && frameW_ == w && frameH_ == h) return frame_;
    if (frame_) SDL_DestroyTexture(frame_);
    frame_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
    frameW_ = w;
    frameH_ = h;
    if (!frame_) Log::warning(std::string("image filters are off: ") + SDL_GetError());
    return frame_;
}

// The surface to write into directly, or null when SDL has to draw. The pitch must be a multiple
// of 4 because wholeOf() counts it in pixels, and no render target may be set, since drawing would
// then belong in that texture and not in the surface. RGB888 is accepted because its colour bytes
// lie where ARGB8888 has them.
SDL_Surface* SceneRenderer::memoryTarget() const {
    SDL_Surface* s = targetSurface_;
    if (!s || !softwareRenderer_ || SDL_MUSTLOCK(s) || !s->pixels ||
        s->format->BytesPerPixel != 4 || s->pitch % 4 != 0 || SDL_GetRenderTarget(renderer_)) {
        return nullptr;
    }
    const Uint32 f = s->format->format;
    return f == SDL_PIXELFORMAT_ARGB8888 || f == SDL_PIXELFORMAT_RGB888 ? s : nullptr;
}

namespace {

// SDL gives the pitch in bytes and the rasteriser wants pixels: 3200 bytes become 800.
SoftRaster::Target wholeOf(SDL_Surface* s) {
    return {static_cast<uint32_t*>(s->pixels), s->pitch / 4, s->w, s->h};
}

}  // namespace

void SceneRenderer::draw(Engine& engine, PixelRect output) {
    ++frameNumber_;
    stats_ = {};
    // Chosen once for the frame, so that the clearing, the cameras and the canvases all take the
    // same path.
    SDL_Surface* memory = memoryTarget();
    // SDL must not hold drawing that would land over the pixels drawn here.
    if (memory) SDL_RenderFlush(renderer_);
    // The counters run on from frame to frame; the values kept here are subtracted at the end to
    // give this frame's share.
    const int before = sink_.calls() + soft_.calls();
    const int passesBefore = layer_->passes() + soft_.passes(), uploadsBefore = layer_->uploads();
    const int readbacksBefore = layer_->readbacks();
    // By depth, cameras of one depth in the order found (an insertion: the sort would allocate).
    std::vector<Camera*>& cameras = cameras_;
    cameras.clear();
    engine.forEach<Camera>([&](Camera& c) {
        if (!c.isActiveAndEnabled()) return;
        // upper_bound finds the first camera of greater depth: with depths 0 and 5 in the list, a
        // second 0 goes between them.
        auto at = std::upper_bound(cameras.begin(), cameras.end(), c.depth,
                                   [](int depth, const Camera* b) { return depth < b->depth; });
        cameras.insert(at, &c);
    });
    // Viewport fractions are from the bottom left; pixels from the top left.
    auto cameraRect = [&](const Camera& c) {
        const auto& v = c.viewportRect;
        // Both edges are rounded, not one edge and a width, so that cameras sharing a fraction
        // meet without gap or overlap. In an output 101 wide, a left half ends at 50.5, rounded to
        // 51, and the right half starts at 51.
        int x0 = output.x + static_cast<int>(std::lround(v[0] * output.w));
        int x1 = output.x + static_cast<int>(std::lround((v[0] + v[2]) * output.w));
        // The top edge comes from the viewport's upper end: bottom 0 and height 0.25 in 600 pixels
        // give rows 450 to 600.
        int y0 = output.y + static_cast<int>(std::lround((1 - v[1] - v[3]) * output.h));
        int y1 = output.y + static_cast<int>(std::lround((1 - v[1]) * output.h));
        return SDL_Rect{x0, y0, x1 - x0, y1 - y0};
    };
    // The letterbox bars, and the output too unless a camera covers it: clearing pixels that a
    // camera then fills again is a full-screen pass for nothing.
    bool covered = false;
    // One camera must cover the output alone. Two halves side by side do not count, and the output
    // is then simply cleared as a whole.
    for (Camera* c : cameras) {
        SDL_Rect r = cameraRect(*c);
        covered = covered || (r.x <= output.x && r.y <= output.y &&
                              r.x + r.w >= output.x + output.w && r.y + r.h >= output.y + output.h);
    }
    clearOutside(output, covered, memory);

    for (Camera* c : cameras) {
        SDL_Rect rect = cameraRect(*c);
        if (rect.w <= 0 || rect.h <= 0) continue;
        ImageFilter* filter = c->getComponent<ImageFilter>();
        bool filtered = filter && filter->isActiveAndEnabled() && filter->effect != "none";
        if (memory) {
            if (filtered) {
                drawFilteredInMemory(engine, *c, *filter, memory, output, rect);
            } else {
                drawCameraInMemory(engine, *c, wholeOf(memory), rect);
            }
            continue;
        }
        // The frame is as large as the output, so cameras of different sizes can share it. A null
        // here, from no filter or no texture, means drawing straight to the target.
        SDL_Texture* frame = filtered ? frameTexture(output.w, output.h) : nullptr;
        if (!frame) {
            drawCamera(engine, *c, rect);
            continue;
        }
        SDL_Texture* target = SDL_GetRenderTarget(renderer_);
        SDL_SetRenderTarget(renderer_, frame);
        // The frame's origin is the output's corner: with the output at x 240, a camera at 240 is
        // drawn at 0 in the frame.
        SDL_Rect local{rect.x - output.x, rect.y - output.y, rect.w, rect.h};
        drawCamera(engine, *c, local);
        // The earlier target must be back before the filter is applied, because the filter reads
        // the frame and draws to `rect` on that target.
        SDL_SetRenderTarget(renderer_, target);
        filters_->apply(filter->effect, filter->intensity, frame, local, rect);
    }
    // The canvases come after the last camera, so they lie over the whole world picture.
    drawCanvases(engine, output, memory);
    if (!memory) SDL_RenderSetClipRect(renderer_, nullptr);
    stats_.geometryCalls = sink_.calls() + soft_.calls() - before;
    stats_.composedPasses = layer_->passes() + soft_.passes() - passesBefore;
    stats_.draws = stats_.geometryCalls + stats_.composedPasses;
    stats_.uploads = layer_->uploads() - uploadsBefore;
    stats_.readbacks = layer_->readbacks() - readbacksBefore;
    trimTextCache();
}

// Paints black what no camera will fill: everything when the output is not covered, else only the
// bars around it.
void SceneRenderer::clearOutside(PixelRect output, bool outputCovered, SDL_Surface* memory) {
    int w = 0, h = 0;
    if (memory) {
        w = memory->w;
        h = memory->h;
        soft_.begin(wholeOf(memory), {0, 0, w, h});
    } else {
        SDL_RenderSetClipRect(renderer_, nullptr);
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        if (SDL_Texture* target = SDL_GetRenderTarget(renderer_)) {
            SDL_QueryTexture(target, nullptr, nullptr, &w, &h);
        } else if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0) {
            // Without a size the bars cannot be worked out, so everything is cleared.
            SDL_RenderClear(renderer_);
            return;
        }
    }
    auto fill = [&](const SDL_Rect& r) {
        if (memory) {
            soft_.fill(r, {0, 0, 0, 255});
        } else {
            SDL_RenderFillRect(renderer_, &r);
        }
    };
    if (!outputCovered) {
        if (memory) {
            fill({0, 0, w, h});
        } else {
            SDL_RenderClear(renderer_);
        }
        return;
    }
    const int x1 = output.x + output.w, y1 = output.y + output.h;
    // The top and bottom bars span the full width and the side bars only the output's height, so
    // no pixel is filled twice. For 1920 by 1080 with an output 1440 wide at x 240, the sides are
    // 0 to 240 and 1680 to 1920.
    const SDL_Rect bars[4] = {{0, 0, w, output.y},
                              {0, y1, w, h - y1},
                              {0, output.y, output.x, output.h},
                              {x1, output.y, w - x1, output.h}};
    for (const SDL_Rect& r : bars) {
        // A bar is empty where the output touches the edge, and negative where it reaches past it;
        // both are skipped.
        if (r.w > 0 && r.h > 0) fill(r);
    }
}

void SceneRenderer::drawCamera(Engine& engine, Camera& camera, const SDL_Rect& rect) {
    SDL_RenderSetClipRect(renderer_, &rect);
    SDL_Color bg = toSdl(camera.backgroundColor);
    if (atlasTexture_) {
        // The batch has to be complete before the layer begins, as flushing sorts it by order.
        collectWorld(engine, camera, rect);
        // The layer fills the background itself: in memory when sprites are composed first.
        SDL_Surface* direct = SDL_GetRenderTarget(renderer_) ? nullptr : targetSurface_;
        // The surface is offered only when no render target is set; with a filter's frame as
        // target, the surface is not where this drawing belongs. The layer then serves as both
        // sinks of the flush, for quads and for plain copies.
        layer_->begin(rect, bg, direct);
        batch_.flush(*layer_, layer_.get());
        layer_->end();
    } else {
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(renderer_, bg.r, bg.g, bg.b, 255);
        SDL_RenderFillRect(renderer_, &rect);
    }
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    SDL_RenderSetClipRect(renderer_, nullptr);
}

// The counterpart of drawCamera() without SDL. `frame` may be the screen's surface or worldFrame_,
// and `rect` is in that frame's own pixels. Here soft_ takes both the quads and the plain copies.
void SceneRenderer::drawCameraInMemory(Engine& engine, Camera& camera,
                                       const SoftRaster::Target& frame, const SDL_Rect& rect) {
    soft_.begin(frame, rect);
    soft_.clear(toSdl(camera.backgroundColor));
    if (atlasTexture_) {
        collectWorld(engine, camera, rect);
        batch_.flush(soft_, &soft_);
    }
    soft_.end();
}

void SceneRenderer::drawFilteredInMemory(Engine& engine, Camera& camera, const ImageFilter& filter,
                                         SDL_Surface* target, PixelRect output,
                                         const SDL_Rect& rect) {
    // The product is taken in size_t, so that a large output cannot overflow int.
    worldFrame_.resize(static_cast<size_t>(output.w) * output.h);
    const SDL_Rect local{rect.x - output.x, rect.y - output.y, rect.w, rect.h};
    drawCameraInMemory(engine, camera, {worldFrame_.data(), output.w, output.w, output.h}, local);
    // The camera's rectangle, within the target (cameras are placed inside the output).
    const int x0 = std::max(0, rect.x), y0 = std::max(0, rect.y);
    const int x1 = std::min(target->w, rect.x + rect.w), y1 = std::min(target->h, rect.y + rect.h);
    // A rectangle wholly outside the target leaves nothing to copy, and the pointers below would
    // lie outside the pixels.
    if (x0 >= x1 || y0 >= y1) return;
    const SoftRaster::Target t = wholeOf(target);
    // The source starts as far into the camera's rectangle as the target clipping cut off: with
    // rect.x at -20, x0 is 0 and the copy begins 20 columns in. Both pitches are in pixels.
    applyLook(lookNamed(filter.effect), filter.intensity,
              worldFrame_.data() + static_cast<ptrdiff_t>(local.y + y0 - rect.y) * output.w +
                  (local.x + x0 - rect.x),
              output.w, t.pixels + static_cast<ptrdiff_t>(y0) * t.pitch + x0, t.pitch, x1 - x0,
              y1 - y0);
}

// Pieces index `parts` directly, so kMaxCollectPieces must be no less than the largest number of
// pieces, which is at most twice the thread count.
SceneRenderer::Spread::Spread() : parts(kMaxCollectPieces) { sprites.reserve(DrawBatch::kQuads); }

// Runs `collect` over the sprites and leaves them in batch_ in the engine's order, whichever way
// is taken: a direct walk with one thread, a listed walk for few sprites, or stretches spread over
// the workers. In the last case `collect` runs on several threads at once, so it may write only to
// the batch and counts it is given and to its own sprite.
template <class Collect>
void SceneRenderer::collectSprites(Engine& engine, Collect& collect) {
    const int threads = compositor_.threads();
    SpriteCounts total;
    // This holds the value of the camera drawn last, while the sprite counts at the end add up
    // over the frame's cameras.
    stats_.collectPieces = 1;
    std::vector<SpriteRenderer*>& sprites = spread_.sprites;
    sprites.clear();
    if (threads > 1) {
        engine.forEach<SpriteRenderer>([&](SpriteRenderer& s) { sprites.push_back(&s); });
    }
    const int count = static_cast<int>(sprites.size());
    if (threads == 1) {
        engine.forEach<SpriteRenderer>([&](SpriteRenderer& s) { collect(s, batch_, total); });
    } else if (count < kCollectSpreadFrom) {
        for (SpriteRenderer* s : sprites) collect(*s, batch_, total);
    } else {
        // Stretches of the list in their order, a few per thread so that none waits long for
        // the last; each into its own batch, joined in order, so the batch is the one a single
        // thread would make.
        const int pieces = std::min(count / (kCollectSpreadFrom / 4), 2 * threads);
        auto piece = [&](int i) {
            Spread::Part& part = spread_.parts[i];
            part.batch.clear();
            SpriteCounts n;
            // Each stretch ends where the next begins, so no sprite is missed or taken twice: 1000
            // sprites in 3 pieces give 0-333, 333-666 and 666-1000. The 64-bit product cannot
            // overflow before the division.
            const int from = static_cast<int>(static_cast<int64_t>(count) * i / pieces);
            const int to = static_cast<int>(static_cast<int64_t>(count) * (i + 1) / pieces);
            for (int k = from; k < to; ++k) collect(*sprites[k], part.batch, n);
            part.counts = n;
        };
        // The loop below reads every part, so it relies on run() returning only when all the
        // pieces are done.
        compositor_.workers().run(pieces, piece);
        for (int i = 0; i < pieces; ++i) {
            const Spread::Part& part = spread_.parts[i];
            batch_.append(part.batch);
            total.sprites += part.counts.sprites;
            total.composed += part.counts.composed;
            total.fallback += part.counts.fallback;
        }
        stats_.collectPieces = pieces;
    }
    stats_.sprites += total.sprites;
    stats_.composedSprites += total.composed;
    stats_.fallbackSprites += total.fallback;
}

// How the camera's world lands in its rectangle of the screen.
struct SceneRenderer::WorldView {
    float pxPerUnit;  // screen pixels a world unit
    float k;          // screen pixels an atlas pixel
    bool native;      // the atlas is drawn at its own size
    Vec3 eye;
    float cx, cy;  // the rectangle's centre
    float atlasW, atlasH;
    // The edges of the camera's rectangle in pixels, against which sprites are tested for being
    // off screen.
    float left, right, top, bottom;
    bool composing;  // plain pictures go to the compositor

    // World y goes up and screen y goes down, hence the minus. At 100 pixels a unit, with the eye
    // at (0, 0) and the centre at (400, 300), the point (1, 1) lands at (500, 200).
    SDL_FPoint toScreen(const Vec3& p) const {
        return SDL_FPoint{cx + (p.x - eye.x) * pxPerUnit, cy - (p.y - eye.y) * pxPerUnit};
    }
};

namespace {

// The picture a sprite shows, its frame chosen by its heading, and the angle it is turned by
// when it has no frames.
struct SpriteHeading {
    const AtlasSprite* pic;
    // In degrees, counter-clockwise; it stays 0 for a picture that has frames, since the chosen
    // frame already shows the turn.
    float angle = 0;
    bool turned = false;
};

SpriteHeading headingOf(const AtlasSprite* pic, const SpriteRenderer& s, const Transform& t) {
    SpriteHeading h{pic};
    if (pic->frames > 1) {
        // A picture's frames lie side by side in the atlas list, so stepping back by its own
        // number reaches frame 0. With 36 frames and a heading of 90 degrees, frame 9 is then
        // chosen. A sprite that ignores rotation stays at frame 0.
        h.pic -= pic->frame;
        if (!s.ignoreRotation) h.pic += headingFrame(t.rotation(), pic->frames);
    } else if (!s.ignoreRotation) {
        // An unturned rotation has no heading to find (its angle is 0).
        const Quat q = t.rotation();
        if (q.x != 0 || q.y != 0 || q.z != 0) {
            h.angle = headingDegrees(q);
            // A turn of 0.05 degrees or less is treated as none, which lets the sprite keep the
            // cheaper upright path.
            float a = std::fmod(std::abs(h.angle), 360.0f);
            h.turned = a > 0.05f && a < 359.95f;
        }
    }
    return h;
}

}  // namespace

void SceneRenderer::collectWorld(Engine& engine, Camera& camera, const SDL_Rect& rect) {
    // orthographicSize is half the view's height in world units, so it must not be zero: 888
    // pixels at size 5 give 88.8 pixels a unit, and with an atlas of scale 1 that makes k exactly
    // 1.
    const float pxPerUnit = rect.h / (2 * camera.orthographicSize);
    const float k = pxPerUnit / (kPixelsPerUnit * atlasScale_);
    // The values follow the order of WorldView's fields, so a field added or moved there must be
    // added or moved here.
    const WorldView view{
        pxPerUnit,
        k,
        std::abs(k - 1) < 0.01f,
        camera.transform().position() + Vec3{camera.drawOffset.x, camera.drawOffset.y, 0},
        rect.x + rect.w * 0.5f,
        rect.y + rect.h * 0.5f,
        static_cast<float>(atlas_.surface()->w),
        static_cast<float>(atlas_.surface()->h),
        static_cast<float>(rect.x),
        static_cast<float>(rect.x + rect.w),
        static_cast<float>(rect.y),
        static_cast<float>(rect.y + rect.h),
        compositor_.ready()};
    auto collect = [&](SpriteRenderer& s, DrawBatch& out, SpriteCounts& n) {
        collectSprite(view, s, out, n);
    };
    collectSprites(engine, collect);
    // Ribbons are added after the sprites, and the sort is stable, so at the same sorting order
    // they are drawn on top.
    collectRibbons(engine, view);
}

// A sprite's picture into `out`: a plain copy for the compositor, or a quad.
void SceneRenderer::collectSprite(const WorldView& v, SpriteRenderer& s, DrawBatch& out,
                                  SpriteCounts& n) const {
    if (s.sprite.empty() || s.color.a <= 0 || !s.isActiveAndEnabled()) return;
    const Transform& t = s.transform();
    const AtlasSprite* found = atlas_.find(s.sprite.name, s.atlasHint);
    if (!found) return;
    const SpriteHeading heading = headingOf(found, s, t);
    const AtlasSprite* pic = heading.pic;
    const SDL_Rect& vis = pic->trim;
    if (vis.w <= 0 || vis.h <= 0) return;  // nothing to see
    Vec3 scale = t.lossyScale();
    // A negative scale mirrors the picture too, and two mirrorings cancel out: flipX with a scale
    // of -1 gives an unflipped picture.
    bool flipX = s.flipX != (scale.x < 0), flipY = s.flipY != (scale.y < 0);
    // The scale must be exactly 1 or -1. The factors below are then set to 1 even if v.k is, say,
    // 1.005, so one atlas pixel covers one screen pixel.
    const bool unscaled = v.native && std::abs(scale.x) == 1 && std::abs(scale.y) == 1;
    const float kx = unscaled ? 1 : v.k * std::abs(scale.x);
    const float ky = unscaled ? 1 : v.k * std::abs(scale.y);
    float w = pic->rect.w * kx, h = pic->rect.h * ky;
    SDL_FPoint at = v.toScreen(t.position());
    // A mirrored picture has its pivot mirrored as well, so it turns over in place: 0.25 becomes
    // 0.75.
    float px = flipX ? 1 - pic->pivot.x : pic->pivot.x;
    float py = flipY ? 1 - pic->pivot.y : pic->pivot.y;
    // Only the visible part of the picture is drawn; its place in the picture's frame,
    // mirrored by a flip.
    const int offX = flipX ? pic->rect.w - (vis.x - pic->rect.x) - vis.w : vis.x - pic->rect.x;
    // For a picture 100 high whose visible part starts at 10 and is 30 high, this is 10, or 60
    // when flipped.
    const int offY = flipY ? pic->rect.h - (vis.y - pic->rect.y) - vis.h : vis.y - pic->rect.y;
    const float vw = vis.w * kx, vh = vis.h * ky;
    const SDL_Color color = s.color == Color{} ? SDL_Color{255, 255, 255, 255} : toSdl(s.color);
    const bool plain = color.r == 255 && color.g == 255 && color.b == 255 && color.a == 255;
    DrawBatch::Quad q;
    if (!heading.turned) {
        float x0 = at.x - px * w, y0 = at.y - py * h;
        // Whole pixels at native size keep the pictures crisp and the copy unscaled.
        if (unscaled) {
            // The corner of the whole picture is rounded, before the trim offset is added. That
            // offset is a whole number here, so the sum stays whole and the frames of one
            // animation do not jitter with their trims.
            x0 = roundHalfAway(x0);
            y0 = roundHalfAway(y0);
        }
        x0 += offX * kx;
        y0 += offY * ky;
        // Written so that a position that is not a number (a runaway tuning's) is off screen too.
        if (!(x0 <= v.right && y0 <= v.bottom && x0 + vw >= v.left && y0 + vh >= v.top)) return;
        ++n.sprites;
        // A plain copy can neither stretch, tint, fade nor mirror, so any of these sends the
        // sprite on as a quad.
        if (unscaled && plain && !flipX && !flipY && v.composing) {
            // The position in the atlas list is the number that the compositor's pictures go by;
            // it is taken from the chosen frame, not from the one found by name.
            const auto index = static_cast<uint32_t>(pic - atlas_.sprites().data());
            out.addBlit(s.sortingOrder, {static_cast<int>(x0), static_cast<int>(y0), index});
            ++n.composed;
            return;
        }
        q.corner[0] = {x0, y0};
        q.corner[1] = {x0 + vw, y0};
        q.corner[2] = {x0 + vw, y0 + vh};
        q.corner[3] = {x0, y0 + vh};
    } else {
        float r = std::max(w, h);
        if (at.x - r > v.right || at.y - r > v.bottom || at.x + r < v.left || at.y + r < v.top)
            return;
        ++n.sprites;
        float c = std::cos(heading.angle * kDegToRad), sn = std::sin(heading.angle * kDegToRad);
        // The corners are measured from the pivot, which lies at `at`, so the turn below is about
        // the pivot.
        const float l = -px * w + offX * kx, tp = -py * h + offY * ky;
        const SDL_FPoint local[4] = {{l, tp}, {l + vw, tp}, {l + vw, tp + vh}, {l, tp + vh}};
        // At 90 degrees c is 0 and sn is 1, so a corner 10 pixels to the right of the pivot lands
        // 10 pixels above it.
        for (int i = 0; i < 4; ++i) {
            // Counter-clockwise in the world is clockwise on a screen whose y goes down.
            q.corner[i] = {at.x + local[i].x * c + local[i].y * sn,
                           at.y - local[i].x * sn + local[i].y * c};
        }
    }
    // Each visible sprite is counted either as composed or here, so the two add up to `sprites`.
    ++n.fallback;
    addSpriteQuad(v, q, *pic, flipX, flipY, color, s.sortingOrder, heading.turned, out);
}

// The quad's picture and colour, and the quad into `out`: a turned one in pieces.
void SceneRenderer::addSpriteQuad(const WorldView& v, DrawBatch::Quad& q, const AtlasSprite& pic,
                                  bool flipX, bool flipY, SDL_Color color, int order, bool turned,
                                  DrawBatch& out) const {
    const SDL_Rect& vis = pic.trim;
    float u0 = vis.x / v.atlasW, u1 = (vis.x + vis.w) / v.atlasW;
    float v0 = vis.y / v.atlasH, v1 = (vis.y + vis.h) / v.atlasH;
    // The corners stay where they are and only the texture coordinates are swapped, which mirrors
    // the picture without changing the quad's winding.
    if (flipX) std::swap(u0, u1);
    if (flipY) std::swap(v0, v1);
    q.uv[0] = {u0, v0};
    q.uv[1] = {u1, v0};
    q.uv[2] = {u1, v1};
    q.uv[3] = {u0, v1};
    q.color = color;
    if (!turned) {
        out.addQuad(order, atlasTexture_, SDL_BLENDMODE_BLEND, q);
        return;
    }
    addInPieces(q, {v.left, v.top, v.right - v.left, v.bottom - v.top},
                [&](const DrawBatch::Quad& piece) {
                    out.addQuad(order, atlasTexture_, SDL_BLENDMODE_BLEND, piece);
                });
}

// The trails and lines, each a strip along its points.
void SceneRenderer::collectRibbons(Engine& engine, const WorldView& v) {
    // These lists are shared with addRibbon(), which reads what was last put in them, so each
    // ribbon must be added before the next one is gathered. They are used on the calling thread
    // only.
    std::vector<SDL_FPoint>& pts = scratch_.points;
    std::vector<float>& widths = scratch_.widths;
    std::vector<SDL_Color>& colors = scratch_.colors;
    engine.forEach<TrailRenderer>([&](TrailRenderer& tr) {
        // A time of zero or less is skipped here because the age below is divided by it.
        if (!tr.isActiveAndEnabled() || tr.time <= 0) return;
        pts.clear();
        widths.clear();
        colors.clear();
        double now = engine.time();
        auto add = [&](const Vec3& p, double at) {
            // The age runs from 0 for a new point to 1 for one at the end of its time: with a time
            // of 2, a point half a second old has age 0.25, and a width going from 1 to 0 is 0.75
            // there.
            float age = static_cast<float>(std::clamp((now - at) / tr.time, 0.0, 1.0));
            pts.push_back(v.toScreen(p));
            widths.push_back((tr.startWidth + (tr.endWidth - tr.startWidth) * age) * v.pxPerUnit);
            colors.push_back(toSdl(lerp(tr.startColor, tr.endColor, age)));
        };
        for (const TrailRenderer::Point& p : tr.points()) add(p.position, p.at);
        // The object's present position closes the trail, so that it reaches the object between
        // recorded points.
        add(tr.transform().position(), now);
        addRibbon(tr.sortingOrder);
    });
    engine.forEach<LineRenderer>([&](LineRenderer& l) {
        if (!l.isActiveAndEnabled() || l.positions.size() < 2) return;
        // Only the first two positions are drawn; any further ones are passed over.
        pts = {v.toScreen(l.worldPoint(0)), v.toScreen(l.worldPoint(1))};
        widths = {l.startWidth * v.pxPerUnit, l.endWidth * v.pxPerUnit};
        colors = {toSdl(l.startColor), toSdl(l.endColor)};
        addRibbon(l.sortingOrder);
    });
}

// The strip along the points, widths and colours in scratch_.
void SceneRenderer::addRibbon(int order) {
    const std::vector<SDL_FPoint>& pts = scratch_.points;
    const std::vector<float>& widths = scratch_.widths;
    const std::vector<SDL_Color>& colors = scratch_.colors;
    std::vector<SDL_Vertex>& strip = scratch_.strip;
    size_t n = pts.size();
    // A single point has no direction, as for a trail that has recorded nothing yet.
    if (n < 2) return;
    strip.clear();
    for (size_t i = 0; i < n; ++i) {
        // The direction at a point is that from its neighbour before to its neighbour after, which
        // shares out a bend between the two sides; an end point stands in for its own missing
        // neighbour.
        SDL_FPoint a = pts[i > 0 ? i - 1 : i], b = pts[i + 1 < n ? i + 1 : i];
        float dx = b.x - a.x, dy = b.y - a.y;
        float len = std::sqrt(dx * dx + dy * dy);
        // Neighbours that coincide would mean dividing by nearly zero, so the ribbon is taken to
        // run along x there.
        if (len < 1e-4f) {
            dx = 1;
            dy = 0;
            len = 1;
        }
        // The direction turned by a right angle, half the width long: for a run along x and a
        // width of 4 it is (0, 2), which puts one vertex 2 pixels below the point and the other 2
        // above.
        float nx = -dy / len * widths[i] * 0.5f, ny = dx / len * widths[i] * 0.5f;
        strip.push_back({{pts[i].x + nx, pts[i].y + ny}, colors[i], whiteUv_});
        strip.push_back({{pts[i].x - nx, pts[i].y - ny}, colors[i], whiteUv_});
    }
    // Ribbons use the same texture and blend mode as the sprites' quads, so neighbours in the
    // sorted batch can share one geometry call.
    batch_.addStrip(order, atlasTexture_, SDL_BLENDMODE_BLEND, strip);
}

}  // namespace cf
