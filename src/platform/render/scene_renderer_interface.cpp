// The interface pass of SceneRenderer: every canvas object's image, text, line-breaking text
// and input field, scaled from the canvas's reference size to the output, in one batch.

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/render/scene_renderer.h"
#include "platform/ui/fonts.h"
#include "platform/ui/input_field.h"
#include "platform/ui/line_break_text.h"
#include "platform/components/click_target.h"
#include "platform/ui/key_focus.h"
#include "platform/ui/pointer_router.h"
#include "platform/ui/ui_layout.h"

namespace cf {

namespace {

// Shared limit for the two text caches. Above 384 entries trimTextCache starts dropping old ones;
// above four times that, 1536, it drops rendered lines even if they are recent or prepared.
constexpr size_t kMaxTextTextures = 384;

// Multiplies channel by channel, alpha included, so a white opaque tint leaves the image's colour
// as it was and a half-transparent one halves its opacity.
Color mul(const Color& a, const Color& b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

}  // namespace

// A plain rectangle is drawn as a picture of a single atlas point: it uses the atlas texture like
// the pictures do, so the two can share a batch. Without an atlas texture there is no such point
// and nothing is added.
void SceneRenderer::addFlat(float x, float y, float w, float h, SDL_Color c) {
    if (!atlasTexture_) return;
    DrawBatch::Quad q;
    q.corner[0] = {x, y};
    q.corner[1] = {x + w, y};
    q.corner[2] = {x + w, y + h};
    q.corner[3] = {x, y + h};
    // All four corners read the same point, so the texture contributes one constant value over the
    // whole rectangle and only the vertex colour varies the result.
    for (auto& uv : q.uv) uv = whiteUv_;
    q.color = c;
    batch_.addQuad(0, atlasTexture_, SDL_BLENDMODE_BLEND, q);
}

// Takes one of three ways: a borderless picture with an angle goes out as one turned quad, a
// borderless one without an angle as one upright quad, and one with a border as up to nine slices.
// A border wins over the angle, so a bordered picture stays upright whatever `degrees` says.
// Callers must have an atlas loaded, since its surface is read at once.
void SceneRenderer::addPicture(const AtlasSprite& s, float x, float y, float w, float h,
                               SDL_Color c, float degrees) {
    // Sprite rectangles are in atlas pixels, while quads want texture coordinates from 0 to 1,
    // hence the division by the atlas's size below.
    const float W = static_cast<float>(atlas_.surface()->w);
    const float H = static_cast<float>(atlas_.surface()->h);
    auto quad = [&](float qx, float qy, float qw, float qh, float sx, float sy, float sw,
                    float sh) {
        // Slices can collapse: with a border of 16 in a rectangle 20 wide, each corner shrinks to
        // 10 and the middle column is 0 wide, so it is left out.
        if (qw <= 0 || qh <= 0) return;
        DrawBatch::Quad q;
        q.corner[0] = {qx, qy};
        q.corner[1] = {qx + qw, qy};
        q.corner[2] = {qx + qw, qy + qh};
        q.corner[3] = {qx, qy + qh};
        q.uv[0] = {sx / W, sy / H};
        q.uv[1] = {(sx + sw) / W, sy / H};
        q.uv[2] = {(sx + sw) / W, (sy + sh) / H};
        q.uv[3] = {sx / W, (sy + sh) / H};
        q.color = c;
        batch_.addQuad(0, atlasTexture_, SDL_BLENDMODE_BLEND, q);
    };
    const SDL_Rect& r = s.rect;
    if (s.border <= 0 && degrees != 0) {
        // Screen y points down, so a counter-clockwise turn is a negative angle here.
        const float a = -degrees * kDegToRad, cs = std::cos(a), sn = std::sin(a);
        const float cx = x + w / 2, cy = y + h / 2;
        const SDL_FPoint offsets[4] = {
            {-w / 2, -h / 2}, {w / 2, -h / 2}, {w / 2, h / 2}, {-w / 2, h / 2}};
        DrawBatch::Quad q;
        // Each corner's offset from the centre is turned and keeps its own texture coordinate.
        // With 90 degrees, cs is 0 and sn is -1, so the top right offset (w/2, -h/2) lands at
        // (-h/2, -w/2), the top left: counter-clockwise to the eye.
        for (int i = 0; i < 4; ++i) {
            q.corner[i] = {cx + offsets[i].x * cs - offsets[i].y * sn,
                           cy + offsets[i].x * sn + offsets[i].y * cs};
        }
        q.uv[0] = {r.x / W, r.y / H};
        q.uv[1] = {(r.x + r.w) / W, r.y / H};
        q.uv[2] = {(r.x + r.w) / W, (r.y + r.h) / H};
        q.uv[3] = {r.x / W, (r.y + r.h) / H};
        q.color = c;
        batch_.addQuad(0, atlasTexture_, SDL_BLENDMODE_BLEND, q);
        return;
    }
    if (s.border <= 0) {
        quad(x, y, w, h, static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(r.w),
             static_cast<float>(r.h));
        return;
    }
    // Nine slices: corners at their native size (shrunk if the rectangle is smaller), edges and
    // centre stretched.
    // Slice edges on whole pixels: the software copy rounds each slice on its own, which would
    // leave hairline gaps between them.
    float b = static_cast<float>(s.border);
    // Limited to half the rectangle so that opposite corners meet in the middle instead of
    // crossing. The source slices below still use the full border, which is what shrinks the
    // corners.
    float bx = std::min(b, w / 2), by = std::min(b, h / 2);
    // Neighbouring slices share these edges, so they cannot part. For x 10.4, w 50 and a border of
    // 8 the edges are 10, 18, 52 and 60: corners 8 wide and a centre of 34.
    const float xs[4] = {std::round(x), std::round(x + bx), std::round(x + w - bx),
                         std::round(x + w)};
    const float ys[4] = {std::round(y), std::round(y + by), std::round(y + h - by),
                         std::round(y + h)};
    const float us[4] = {static_cast<float>(r.x), r.x + b, r.x + r.w - b,
                         static_cast<float>(r.x + r.w)};
    const float vs[4] = {static_cast<float>(r.y), r.y + b, r.y + r.h - b,
                         static_cast<float>(r.y + r.h)};
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            quad(xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j], us[i], vs[j],
                 us[i + 1] - us[i], vs[j + 1] - vs[j]);
        }
    }
}

namespace {

// The lines of a text that is not wrapped: split at each "\n", an empty text being one line.
void splitLines(std::string_view text, std::vector<std::string_view>& out) {
    // Appends without clearing, which drawUiObject relies on to gather several laid lines into one
    // list. The test is `<=` so that a text ending in "\n" yields a last empty line: "a\n" gives
    // "a" and "". The pieces are views, valid only as long as the text they were cut from.
    size_t start = 0;
    while (start <= text.size()) {
        size_t nl = text.find('\n', start);
        out.push_back(text.substr(start, nl == std::string_view::npos ? nl : nl - start));
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }
}

// A cache key: the size's bytes, a separator, then the text, in a reused buffer.
void makeKey(std::string& key, int pixelSize, std::string_view text, float width = 0) {
    key.clear();
    key.append(reinterpret_cast<const char*>(&pixelSize), sizeof pixelSize);
    // The width only matters to the wrapped layouts; textures leave it at 0. Its raw bytes are
    // compared, so two widths that differ in the last bit get separate layouts.
    key.append(reinterpret_cast<const char*>(&width), sizeof width);
    key += '\x1f';
    key.append(text);
}

// A number (a countdown's next one) is drawn digit by digit, each digit's texture made once, so
// that a new number asks FreeType and HarfBuzz for nothing.
bool isNumber(std::string_view line) {
    // Digits only: "-5", "1.5" and "12:30" are not numbers here and are rendered as whole lines.
    // An empty line is not one either.
    return !line.empty() &&
           std::all_of(line.begin(), line.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

// Looks the line up by size and text, and renders it only on a miss. The colour is not part of the
// key because it is applied by the quad, so one texture serves a text in every colour. The pointer
// returned stays good while other lines are added, as the map's entries do not move, but not past
// the erasure of its entry in trimTextCache.
const SceneRenderer::TextTexture* SceneRenderer::textTexture(std::string_view text, int pixelSize) {
    if (!fonts_ || text.empty()) return nullptr;
    makeKey(textKey_, pixelSize, text);
    auto it = texts_.find(textKey_);
    if (it == texts_.end()) {
        TextTexture t;
        try {
            if (SDL_Surface* s = fonts_->renderLine(text, pixelSize)) {
                t.texture = SDL_CreateTextureFromSurface(renderer_, s);
                t.w = s->w;
                t.h = s->h;
                if (softwareRenderer_ && t.texture) t.pixels = premultipliedSurface(s);
            }
        } catch (const std::exception& e) {
            Log::warning(std::string("text: ") + e.what());
        }
        if (t.texture) SDL_SetTextureBlendMode(t.texture, SDL_BLENDMODE_BLEND);
        if (t.pixels) {
            // Drawing in memory finds the pixels by the texture's pointer, so the batch can carry
            // the same quads either way. The pitch is in bytes and the table wants pixels, four
            // bytes each.
            softTextures_.set(t.texture, {static_cast<const uint32_t*>(t.pixels->pixels),
                                          t.pixels->w, t.pixels->h, t.pixels->pitch / 4});
        }
        // A line that failed to render is stored too, with a null texture. It then returns null on
        // later frames without being tried, or logged, again while the entry lasts.
        it = texts_.emplace(textKey_, t).first;
    }
    it->second.lastUsed = frameNumber_;
    return it->second.texture ? &it->second : nullptr;
}

// Needs fonts_ to be there; addText and prepareTexts test it before coming here. The cached lines
// belong to wrapped_, and null tells layLines to use the text whole.
const std::vector<LaidLine>* SceneRenderer::wrappedLines(std::string_view text, int pixelSize,
                                                         float width) {
    // Letters and digits alone offer no break, so a run of them that fits is its own layout
    // (a countdown's next number needs none made).
    const bool word = !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0;
    });
    if (word) {
        float wide = 0;
        // Summed digit by digit because addLines draws a number that way, and because the ten
        // digits' widths serve every number.
        if (isNumber(text)) {
            for (size_t k = 0; k < text.size(); ++k)
                wide += fonts_->measure(text.substr(k, 1), pixelSize);
        } else {
            wide = fonts_->measure(text, pixelSize);
        }
        // The small slack keeps float rounding from breaking a word that exactly fills its box. A
        // word that is really too wide goes on to breakLines.
        if (wide <= width + 1e-3f) return nullptr;
    }
    makeKey(textKey_, pixelSize, text, width);
    auto it = wrapped_.find(textKey_);
    if (it == wrapped_.end()) {
        WrappedText w{breakLines(text, width, fonts_->measurer(pixelSize)), 0};
        it = wrapped_.emplace(textKey_, std::move(w)).first;
    }
    it->second.lastUsed = frameNumber_;
    return &it->second.lines;
}

// Must not run between adding text quads to the batch and flushing it, since the quads hold the
// texture pointers that are destroyed here.
void SceneRenderer::trimTextCache() {
    // Lines not drawn this frame go first; text that changes every frame (a countdown) would
    // otherwise fill the cache. Lines prepared for the scene stay, unless the cache overflows.
    if (texts_.size() > kMaxTextTextures) {
        for (auto it = texts_.begin(); it != texts_.end();) {
            // In frame 100 an entry last used in frame 97 is stale and one from frame 98 is not.
            // Adding 2 on the left, rather than subtracting it on the right, keeps the unsigned
            // count from wrapping in the first two frames.
            const bool stale = it->second.lastUsed + 2 < frameNumber_ && !it->second.prepared;
            if (stale || texts_.size() > 4 * kMaxTextTextures) {
                if (it->second.texture) {
                    // The table's entry goes first: it is keyed by this texture and points into
                    // the pixels freed just after.
                    softTextures_.erase(it->second.texture);
                    SDL_DestroyTexture(it->second.texture);
                }
                SDL_FreeSurface(it->second.pixels);
                it = texts_.erase(it);
            } else {
                ++it;
            }
        }
    }
    if (wrapped_.size() > kMaxTextTextures) {
        // Layouts carry no prepared mark, so those made ahead for hidden views go like the others
        // once this cache is over its limit. Breaking them again needs no new textures for lines
        // still in texts_.
        std::erase_if(wrapped_,
                      [&](const auto& w) { return w.second.lastUsed + 2 < frameNumber_; });
    }
}

void SceneRenderer::addText(std::string_view text, int pixelSize, SDL_Color color, TextAlign align,
                            float x, float y, float w, float h, bool wrap, float lineSpacing,
                            float* caretX, float* caretY, float* caretH) {
    if (!fonts_ || pixelSize < 1) return;
    layLines(text, pixelSize, w, wrap);
    addLines(pixelSize, color, align, x, y, w, h, lineSpacing, caretX, caretY, caretH);
}

// The result is left in the one shared list, so it must be used before the next text is laid. The
// views point into the text or the cached layout and copy nothing.
void SceneRenderer::layLines(std::string_view text, int pixelSize, float w, bool wrap) {
    std::vector<std::string_view>& lines = lineViews_;
    lines.clear();
    if (!wrap) {
        splitLines(text, lines);
    } else if (const std::vector<LaidLine>* laid = wrappedLines(text, pixelSize, w)) {
        for (const LaidLine& l : *laid) lines.push_back(l.text);
    } else {
        lines.push_back(text);
    }
}

// Works on whatever layLines or drawUiObject left in lineViews_. The three caret pointers go
// together: only caretX is tested, and then all three are written.
void SceneRenderer::addLines(int pixelSize, SDL_Color color, TextAlign align, float x, float y,
                             float w, float h, float lineSpacing, float* caretX, float* caretY,
                             float* caretH) {
    std::vector<std::string_view>& lines = lineViews_;
    // An empty text still counts as one line, which gives the caret a position and height although
    // nothing is drawn.
    if (lines.empty()) lines.push_back({});
    float skip = static_cast<float>(fonts_->lineSkip(pixelSize)) * lineSpacing;
    float block = skip * static_cast<float>(lines.size());
    // Alignments run row by row, three to a row, so 4 gives row 1 and column 1, the centre.
    int row = static_cast<int>(align) / 3, col = static_cast<int>(align) % 3;
    // Two lines of skip 20 make a block of 40; centred in a box 100 high it starts 30 down, with
    // the lines at 30 and 50. A block taller than its box sticks out evenly above and below when
    // centred.
    float yTop = row == 0 ? y : row == 1 ? y + (h - block) / 2 : y + h - block;
    auto quad = [&](const TextTexture& t, float lx, float ly) {
        const auto tw = static_cast<float>(t.w);
        DrawBatch::Quad q;
        q.corner[0] = {lx, ly};
        q.corner[1] = {lx + tw, ly};
        q.corner[2] = {lx + tw, ly + t.h};
        q.corner[3] = {lx, ly + t.h};
        q.uv[0] = {0, 0};
        q.uv[1] = {1, 0};
        q.uv[2] = {1, 1};
        q.uv[3] = {0, 1};
        q.color = color;
        batch_.addQuad(0, t.texture, SDL_BLENDMODE_BLEND, q);
    };
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        const bool number = isNumber(line);
        const TextTexture* t = number ? nullptr : textTexture(line, pixelSize);
        float tw = t ? static_cast<float>(t->w) : 0;
        // The whole width has to be known before the first digit can be placed, so the digits are
        // gone through twice; the second pass finds their textures made.
        if (number) {
            for (size_t k = 0; k < line.size(); ++k) {
                if (const TextTexture* d = textTexture(line.substr(k, 1), pixelSize)) tw += d->w;
            }
        }
        float lx = col == 0 ? x : col == 1 ? x + (w - tw) / 2 : x + w - tw;
        float ly = yTop + skip * static_cast<float>(i);
        // The quads have exactly the texture's size, so whole-pixel positions map texels one to
        // one onto the output and keep the letters sharp.
        lx = std::round(lx);
        ly = std::round(ly);
        if (t) quad(*t, lx, ly);
        if (number) {
            float dx = lx;
            for (size_t k = 0; k < line.size(); ++k) {
                if (const TextTexture* d = textTexture(line.substr(k, 1), pixelSize)) {
                    quad(*d, dx, ly);
                    dx += static_cast<float>(d->w);
                }
            }
        }
        // The caret belongs after the last line, at its right end, whatever the alignment.
        if (caretX && i + 1 == lines.size()) {
            *caretX = lx + tw;
            *caretY = ly;
            *caretH = skip;
        }
    }
}

// Walks the canvases' objects, lays out each text as drawing would and marks its textures as
// prepared. The sizes and widths must be computed just as drawUiObject does, because they are part
// of the cache keys: a pixel size off by one would prepare textures that no frame asks for.
void SceneRenderer::prepareTexts(Engine& engine, PixelRect output) {
    if (!fonts_) return;
    // Lines of the previous scene lose their protection here and can then be trimmed by age.
    for (auto& [key, t] : texts_) t.prepared = false;
    auto prepare = [&](const std::string& text, int pixelSize, float w, bool wrap) {
        if (text.empty() || pixelSize < 1) return;
        layLines(text, pixelSize, w, wrap);
        auto keep = [&](std::string_view piece) {
            textTexture(piece, pixelSize);
            // Looked up again because textTexture hands out a const entry, and null for a line
            // that failed to render.
            makeKey(textKey_, pixelSize, piece);
            auto it = texts_.find(textKey_);
            if (it != texts_.end()) it->second.prepared = true;
        };
        for (std::string_view line : lineViews_) {
            if (line.empty()) continue;
            if (!isNumber(line)) {
                keep(line);
                continue;
            }
            // Every digit, drawn and measured, so that the numbers that follow find theirs made.
            static constexpr std::string_view kDigits = "0123456789";
            for (size_t k = 0; k < kDigits.size(); ++k) {
                keep(kDigits.substr(k, 1));
                fonts_->measure(kDigits.substr(k, 1), pixelSize);
            }
        }
    };
    struct Placed {
        int pixelSize;
        float w;
    };
    // Later words need the size and width of the Text they will appear in, which may come later in
    // the walk than the component that names it. So both are collected first and matched at the
    // end.
    std::unordered_map<const Text*, Placed> placed;
    std::vector<std::pair<const Text*, std::string>> later;
    // Every object under a canvas, shown or not: a view that opens later is drawn as it stands.
    std::function<void(GameObject&, const CanvasScaler&, Vec2)> visit =
        [&](GameObject& o, const CanvasScaler& scaler, Vec2 reference) {
            UiRect r = rectOf(o, reference);
            float x, y, w, h;
            scaler.toPixels(r, x, y, w, h);
            auto pixels = [&](int size) {
                return std::max(1, static_cast<int>(std::lround(size * scaler.scale)));
            };
            if (const Text* text = o.getComponent<Text>()) {
                placed[text] = {pixels(text->fontSize), w};
                prepare(text->text, pixels(text->fontSize), w, text->wrap);
            }
            // Broken at the reference size, as when drawing, then joined with "\n" so that prepare
            // only splits it at the same places. The empty piece after the last "\n" is skipped
            // there.
            if (const LineBreakText* lbt = o.getComponent<LineBreakText>()) {
                std::string joined;
                for (const LaidLine& l :
                     breakLines(lbt->text, r.size.x, fonts_->measurer(lbt->fontSize))) {
                    joined += l.text;
                    joined += '\n';
                }
                prepare(joined, pixels(lbt->fontSize), w, false);
            }
            if (const InputField* field = o.getComponent<InputField>()) {
                prepare(field->text, pixels(field->fontSize), w, false);
                prepare(field->placeholder, pixels(field->fontSize), w, false);
            }
            for (const Behaviour* b : o.components()) {
                if (const auto* words = dynamic_cast<const LaterTexts*>(b)) {
                    words->laterTexts(
                        [&](const Text& on, const std::string& t) { later.emplace_back(&on, t); });
                }
            }
            for (GameObject* c : o.children()) visit(*c, scaler, reference);
        };
    engine.forEach<Canvas>([&](Canvas& c) {
        GameObject& root = c.gameObject();
        if (root.isTemplate()) return;
        // A canvas inside another is reached through the outer one's children, with the outer
        // one's scale; starting from it as well would prepare its texts at a second size.
        for (GameObject* p = root.parent(); p; p = p->parent()) {
            if (p->getComponent<Canvas>()) return;  // drawn with its parent's tree
        }
        visit(root, CanvasScaler::fit(c.referenceResolution, output), c.referenceResolution);
    });
    for (const auto& [on, text] : later) {
        // A Text that was not met under any canvas has no known size, so its later words are
        // passed over.
        auto it = placed.find(on);
        if (it != placed.end()) prepare(text, it->second.pixelSize, it->second.w, on->wrap);
    }
}

// Fills batch_ from all canvases, adds the focus frame of a world object last, and flushes once,
// either into the surface in memory or through SDL.
void SceneRenderer::drawCanvases(Engine& engine, PixelRect output, SDL_Surface* memory) {
    // One pointer captured, so the callback fits in std::function without the heap.
    struct Pass {
        SceneRenderer& renderer;
        PixelRect output;
        double now;
    } pass{*this, output, engine.realtimeSinceStartup()};
    // The callback keeps only a pointer to `pass`, which lives on this stack frame, so it must not
    // be kept beyond this call. canvases_ is lent as a reused list.
    forEachUiObject(
        engine,
        [p = &pass](GameObject& o, Vec2 reference) {
            CanvasScaler scaler = CanvasScaler::fit(reference, p->output);
            p->renderer.drawUiObject(o, scaler, reference, p->now);
        },
        &canvases_);
    drawWorldFocus(engine, output);
    // Inside the picture only: what a canvas parks beside the screen (a panel waiting to slide
    // in) must not show in the bars of a wide window.
    const SDL_Rect picture{output.x, output.y, output.w, output.h};
    if (memory) {
        soft_.begin(
            {static_cast<uint32_t*>(memory->pixels), memory->pitch / 4, memory->w, memory->h},
            picture);
        batch_.flush(soft_);
    } else {
        SDL_RenderSetClipRect(renderer_, &picture);
        batch_.flush(sink_);
    }
}

// Parts are added from back to front: image, focus frame, text, line-breaking text, then the input
// field's text and caret, so that words lie on top of their own background.
void SceneRenderer::drawUiObject(GameObject& o, const CanvasScaler& scaler, Vec2 reference,
                                 double now) {
    Image* image = o.getComponent<Image>();
    Text* text = o.getComponent<Text>();
    LineBreakText* lbt = o.getComponent<LineBreakText>();
    InputField* field = o.getComponent<InputField>();
    bool any = (image && image->isActiveAndEnabled()) || (text && text->isActiveAndEnabled()) ||
               (lbt && lbt->isActiveAndEnabled()) || (field && field->isActiveAndEnabled());
    // Objects with nothing to show leave before their rectangle is worked out.
    if (!any) return;
    UiRect r = rectOf(o, reference);
    float x, y, w, h;
    scaler.toPixels(r, x, y, w, h);
    float s = scaler.scale;

    if (image && image->isActiveAndEnabled()) {
        Color c = image->color;
        Button* b = o.getComponent<Button>();
        if (b && b->isActiveAndEnabled()) {
            c = mul(c, b->tint(PointerRouter::pressedElement() == b));
        }
        // An image without a sprite is a flat coloured rectangle, but one naming a sprite that the
        // atlas lacks draws nothing, rather than a solid block in its place.
        const AtlasSprite* pic = image->sprite.empty() ? nullptr : atlas_.find(image->sprite.name);
        if (pic && atlasTexture_) {
            addPicture(*pic, x, y, w, h, toSdl(c), o.transform.angleZ());
        } else if (image->sprite.empty()) {
            addFlat(x, y, w, h, toSdl(c));
        }
        if (b && KeyFocus::focused() == b) addFocusRing(x, y, w, h, s);
    }
    if (field && KeyFocus::focused() == field) addFocusRing(x, y, w, h, s);
    if (text && text->isActiveAndEnabled() && !text->text.empty()) {
        // A font size of 16 at scale 1.5 gives 24 pixels; the lower limit of 1 keeps tiny windows
        // from asking for size 0, which addText would refuse.
        int px = std::max(1, static_cast<int>(std::lround(text->fontSize * s)));
        addText(text->text, px, toSdl(text->color), text->alignment, x, y, w, h, text->wrap, 1);
    }
    if (lbt && lbt->isActiveAndEnabled() && fonts_) {
        // Laid out at the reference size so that the breaks never depend on the window.
        const auto& laid = lbt->layout(r.size.x, fonts_->measurer(lbt->fontSize));
        int px = std::max(1, static_cast<int>(std::lround(lbt->fontSize * s)));
        lineViews_.clear();
        for (const LaidLine& l : laid) splitLines(l.text, lineViews_);
        addLines(px, toSdl(lbt->color), lbt->alignment, x, y, w, h, lbt->lineSpacing);
    }
    if (field && field->isActiveAndEnabled()) {
        int px = std::max(1, static_cast<int>(std::lround(field->fontSize * s)));
        // Twelve reference pixels on each side: at scale 1.5 that is 18, so the text gets 36
        // pixels less than the field's width.
        float pad = std::round(12 * s);
        bool empty = field->text.empty();
        float cx = 0, cy = 0, ch = 0;
        addText(empty ? field->placeholder : field->text, px,
                toSdl(empty ? field->placeholderColor : field->color), field->alignment, x + pad, y,
                w - 2 * pad, h, false, 1, &cx, &cy, &ch);
        // Blinks once a second, on for 0.6 and off for 0.4: shown at 12.3 seconds, hidden at 12.7.
        if (field->isFocused() && std::fmod(now, 1.0) < 0.6) {
            // With no text typed, the position from addText is the end of the placeholder. The
            // caret goes where the first letter would start instead; its height and row still come
            // from the placeholder's line.
            if (empty) {
                int col = static_cast<int>(field->alignment) % 3;
                cx = col == 0 ? x + pad : col == 1 ? x + w / 2 : x + w - pad;
            }
            float caretW = std::max(1.0f, std::round(2 * s));
            // Starts 12% down the line and covers 76% of it, leaving the same 12% below: in a line
            // of 50 it begins at 6 and is 38 tall.
            addFlat(cx + 1, cy + ch * 0.12f, caretW, ch * 0.76f, toSdl(field->color));
        }
    }
}

void SceneRenderer::addFocusRing(float x, float y, float w, float h, float scale) {
    // A bright frame just outside the element, thick enough to see on a phone.
    const float t = std::max(2.0f, std::round(5 * scale));
    const SDL_Color c{255, 214, 64, 255};
    // The top and bottom strips reach over the corners and the side strips fill just the height
    // between them, so the four meet without overlapping. At scale 1.5 they are 8 pixels thick.
    addFlat(x - t, y - t, w + 2 * t, t, c);
    addFlat(x - t, y + h, w + 2 * t, t, c);
    addFlat(x - t, y, t, h, c);
    addFlat(x + w, y, t, h, c);
}

// Only for focus on a tap area in the world; a focused button or input field is framed in
// drawUiObject. It finds no match among the click targets and ends here without a frame.
void SceneRenderer::drawWorldFocus(Engine& engine, PixelRect output) {
    const Behaviour* focused = KeyFocus::focused();
    if (!focused) return;
    // Compared, never followed, until it is found alive among the tap areas.
    const ClickTarget* target = nullptr;
    engine.forEach<ClickTarget>([&](ClickTarget& t) {
        if (&t == focused && t.isActiveAndEnabled()) target = &t;
    });
    Vec2 centre, half;
    if (!target || !KeyFocus::screenBounds(engine, *target, centre, half)) return;
    const Vec2 screen = engine.screenSize();
    const float sx = static_cast<float>(output.w) / screen.x;
    const float sy = static_cast<float>(output.h) / screen.y;
    // Screen y points up and output y down, so the top edge is the screen's height minus the
    // centre minus the half height. On a 1280 by 720 screen shown at 1920 by 1080, a centre of
    // (640, 600) with half size (50, 20) gives a frame around x 885, y 150, 150 by 60 pixels.
    addFocusRing(static_cast<float>(output.x) + (centre.x - half.x) * sx,
                 static_cast<float>(output.y) + (screen.y - centre.y - half.y) * sy,
                 2 * half.x * sx, 2 * half.y * sy, sx);
}

}  // namespace cf
