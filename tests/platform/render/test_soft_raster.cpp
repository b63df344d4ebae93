// The frame drawn in memory: its rasteriser on its own (edges shared without gaps or double
// blends, the vector rows equal to the scalar ones), and a small scene drawn both ways, by SDL's
// software renderer and in memory, which must agree but for edge pixels.
#include <SDL.h>
#include <gtest/gtest.h>

#include <limits>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include "platform/components/image_filter.h"
#include "platform/components/line_renderer.h"
#include "platform/components/sprite_renderer.h"
#include "platform/components/trail_renderer.h"
#include "platform/core/camera.h"
#include "platform/engine_support.h"
#include "platform/engine_types.h"
#include "platform/render/scene_renderer.h"
#include "platform/render/soft_raster.h"
#include "platform/render/sprite_compositor.h"
#include "platform/ui/ui.h"

namespace cf::testing {
namespace {

TEST(SoftRows, VectorRowsEqualTheScalarForms) {
    std::mt19937 rng(3);
    std::uniform_int_distribution<uint32_t> any;
    for (int n : {1, 3, 4, 7, 33}) {
        std::vector<uint32_t> src(n), dst(n);
        for (int i = 0; i < n; ++i) {
            // Premultiplied: no colour above its alpha.
            const uint32_t a = any(rng) & 0xff;
            auto c = [&] { return a == 0 ? 0u : any(rng) % (a + 1); };
            src[i] = (a << 24) | (c() << 16) | (c() << 8) | c();
            dst[i] = any(rng);
        }
        const uint32_t tint = soft::tint({200, 90, 255, 170});
        std::vector<uint32_t> tinted = src;
        soft::modulateRow(tinted.data(), n, tint);
        std::vector<uint32_t> added = dst;
        soft::addRow(added.data(), src.data(), n);
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(tinted[i], soft::modulate(src[i], tint)) << n << " pixels, at " << i;
            EXPECT_EQ(added[i], soft::add(dst[i], src[i])) << n << " pixels, at " << i;
        }
    }
    // A white opaque tint leaves a texel as it is; a clear one clears it.
    EXPECT_EQ(soft::modulate(0x80402010u, soft::tint({255, 255, 255, 255})), 0x80402010u);
    EXPECT_EQ(soft::modulate(0xff402010u, soft::tint({255, 255, 255, 0})), 0u);
}

// A frame in memory with one white texel to draw with.
class Raster : public ::testing::Test {
protected:
    static constexpr int kW = 64, kH = 48;
    Raster() : frame(kW * kH, 0xff000000u), raster(compositor, textures) {
        textures.set(kTexture, {&white, 1, 1, 1});
        raster.begin({frame.data(), kW, kW, kH}, {0, 0, kW, kH});
    }
    static SDL_Vertex at(float x, float y, SDL_Color c = {255, 255, 255, 255}) {
        return {{x, y}, c, {0.5f, 0.5f}};
    }
    int level(int x, int y) const { return static_cast<int>(frame[y * kW + x] & 0xff); }
    SDL_Texture* const kTexture = reinterpret_cast<SDL_Texture*>(0x10);
    uint32_t white = 0xffffffffu;
    std::vector<uint32_t> frame;
    SpriteCompositor compositor;
    TextureTable textures;
    SoftRaster raster;
};

// A fan of thin triangles round a centre off the pixel grid, added at a level of 10 each: every
// pixel inside is covered by exactly one of them, none twice and none missed, whatever the
// angles of the shared edges.
TEST_F(Raster, TrianglesSharingEdgesCoverEachPixelOnce) {
    const SDL_Color faint{10, 10, 10, 255};
    std::vector<SDL_Vertex> v{at(31.3f, 23.7f, faint)};
    const int spokes = 37;
    for (int k = 0; k <= spokes; ++k) {
        const float a = 6.2831853f * static_cast<float>(k % spokes) / spokes;
        v.push_back(at(31.3f + 20.2f * std::cos(a), 23.7f + 19.1f * std::sin(a), faint));
    }
    std::vector<int> idx;
    for (int k = 1; k <= spokes; ++k) {
        // Every other triangle wound the other way round.
        if (k % 2) {
            idx.insert(idx.end(), {0, k, k + 1});
        } else {
            idx.insert(idx.end(), {0, k + 1, k});
        }
    }
    raster.geometry(kTexture, SDL_BLENDMODE_ADD, v.data(), static_cast<int>(v.size()), idx.data(),
                    static_cast<int>(idx.size()));
    int inside = 0;
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            const int l = level(x, y);
            ASSERT_TRUE(l == 0 || l == 10) << "pixel " << x << "," << y << " at level " << l;
            inside += l == 10;
            // Well inside the circle (the polygon's inner radius is above 18 px) it is covered.
            const float dx = x + 0.5f - 31.3f, dy = y + 0.5f - 23.7f;
            if (dx * dx + dy * dy < 17 * 17) {
                EXPECT_EQ(l, 10) << "a hole at " << x << "," << y;
            }
        }
    }
    EXPECT_GT(inside, 1000);
}

// A vertex that is not a finite number drops its triangle or quad (a fixed-point conversion of it
// is undefined) and leaves the rest of the batch drawn.
TEST_F(Raster, NonFiniteVerticesAreDroppedAndTheRestDrawn) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    auto draw = [&](const std::vector<SDL_Vertex>& v, const std::vector<int>& idx) {
        std::fill(frame.begin(), frame.end(), 0xff000000u);
        raster.geometry(kTexture, SDL_BLENDMODE_NONE, v.data(), static_cast<int>(v.size()),
                        idx.data(), static_cast<int>(idx.size()));
        return frame;
    };
    for (const SDL_Vertex bad : {at(nan, 10), at(10, nan), at(inf, 10), at(-inf, inf),
                                 SDL_Vertex{{10, 10}, {255, 255, 255, 255}, {nan, 0.5f}}}) {
        // A loose triangle with the bad vertex, an upright quad with it in a corner, then two
        // good triangles.
        const std::vector<SDL_Vertex> v{bad,        at(40, 4),  at(4, 40),  bad,
                                        at(30, 2),  at(30, 12), at(2, 12),  at(2, 20),
                                        at(20, 20), at(44, 30), at(60, 30), at(44, 46)};
        const std::vector<uint32_t> drawn =
            draw(v, {0, 1, 2, 3, 4, 5, 3, 5, 6, 7, 8, 6, 9, 10, 11});
        EXPECT_EQ(level(48, 33), 255) << "the good triangle is drawn";
        EXPECT_EQ(drawn, draw(v, {7, 8, 6, 9, 10, 11})) << "only the good triangles are drawn";
    }
}

// Upright quads (the fast path) and the same rectangles as loose triangles cover the same
// pixels: centres inside the rectangle, left and top edges included, right and bottom not.
TEST_F(Raster, UprightQuadsCoverThePixelsTheirTrianglesWould) {
    struct Case {
        float x0, y0, x1, y1;
    };
    // On the triangles' sub-pixel grid (sixteenths), where the two must agree exactly.
    const Case cases[] = {{2, 3, 12, 9},
                          {2.5f, 3.5f, 12.5f, 9.5f},
                          {2.4375f, 3.5625f, 7.1875f, 4.625f},
                          {-5, -5, 3.3125f, 2.1875f},
                          {60.125f, 40.1875f, 70, 50}};
    for (const Case& c : cases) {
        std::vector<uint32_t> viaQuad(kW * kH, 0xff000000u), viaTriangles = viaQuad;
        const SDL_Vertex q[4] = {at(c.x0, c.y0), at(c.x1, c.y0), at(c.x1, c.y1), at(c.x0, c.y1)};
        const int asQuad[6] = {0, 1, 2, 0, 2, 3};
        const int asTriangles[6] = {0, 1, 3, 1, 2, 3};  // split on the other diagonal
        raster.begin({viaQuad.data(), kW, kW, kH}, {0, 0, kW, kH});
        raster.geometry(kTexture, SDL_BLENDMODE_BLEND, q, 4, asQuad, 6);
        raster.begin({viaTriangles.data(), kW, kW, kH}, {0, 0, kW, kH});
        raster.geometry(kTexture, SDL_BLENDMODE_BLEND, q, 4, asTriangles, 6);
        EXPECT_EQ(viaQuad, viaTriangles) << "rectangle " << c.x0 << "," << c.y0;
        int lit = 0;
        for (uint32_t p : viaQuad) lit += p == 0xffffffffu;
        const auto span = [](float a, float b, int size) {
            return std::clamp(static_cast<int>(std::ceil(b - 0.5f)), 0, size) -
                   std::clamp(static_cast<int>(std::ceil(a - 0.5f)), 0, size);
        };
        EXPECT_EQ(lit, span(c.x0, c.x1, kW) * span(c.y0, c.y1, kH)) << "rectangle " << c.x0;
    }
}

// A quad's texels: nearest at each pixel's centre, mirrored when the coordinates are, and the
// vertex colour laid on the premultiplied texel; the clip rectangle holds.
TEST_F(Raster, QuadsSampleTheirTexelsTintedAndClipped) {
    // 4 × 1 texels: red, green, blue, half-clear white (premultiplied).
    const uint32_t texels[4] = {0xffff0000u, 0xff00ff00u, 0xff0000ffu, 0x80808080u};
    SDL_Texture* strip = reinterpret_cast<SDL_Texture*>(0x20);
    textures.set(strip, {texels, 4, 1, 4});
    auto quad = [&](float x0, float x1, float u0, float u1, SDL_Color c) {
        const SDL_Vertex q[4] = {{{x0, 0}, c, {u0, 0}},
                                 {{x1, 0}, c, {u1, 0}},
                                 {{x1, 2}, c, {u1, 1}},
                                 {{x0, 2}, c, {u0, 1}}};
        const int idx[6] = {0, 1, 2, 0, 2, 3};
        raster.geometry(strip, SDL_BLENDMODE_BLEND, q, 4, idx, 6);
    };
    const SDL_Color plain{255, 255, 255, 255};
    quad(0, 8, 0, 1, plain);  // each texel twice
    EXPECT_EQ(frame[0], 0xffff0000u);
    EXPECT_EQ(frame[3], 0xff00ff00u);
    EXPECT_EQ(frame[5], 0xff0000ffu);
    EXPECT_EQ(frame[7], compose::over(0xff000000u, 0x80808080u));
    quad(8, 12, 1, 0, plain);  // mirrored
    EXPECT_EQ(frame[8], compose::over(0xff000000u, 0x80808080u));
    EXPECT_EQ(frame[11], 0xffff0000u);
    quad(12, 16, 0, 1, {255, 0, 0, 128});  // red at half strength
    EXPECT_EQ(frame[12], compose::over(0xff000000u,
                                       soft::modulate(0xffff0000u, soft::tint({255, 0, 0, 128}))));
    EXPECT_EQ(frame[13] & 0x00ffffu, 0u) << "green lost under a red tint";
    raster.begin({frame.data(), kW, kW, kH}, {20, 0, 2, 1});
    quad(16, 28, 0, 1, plain);
    EXPECT_EQ(frame[19], 0xff000000u);
    EXPECT_NE(frame[20], 0xff000000u);
    EXPECT_NE(frame[21], 0xff000000u);
    EXPECT_EQ(frame[22], 0xff000000u);
    EXPECT_EQ(frame[kW + 20], 0xff000000u) << "below the clip";
}

// A row whose ends are clear (a glow or a background, magnified from the atlas) is drawn only
// between its first and last texels that are not clear: at any scale, either way round, tinted
// or not, each blend gives every pixel what its own texel gives it, and a plain copy still
// copies the clear texels.
TEST_F(Raster, ClearEndsOfARowDrawAsTheirTexelsWould) {
    const uint32_t a = 0xff204080u, b = 0x80400010u, c = 0x40101010u;
    const uint32_t texels[10] = {0, 0, 0, a, b, 0, c, 0, 0, 0};
    SDL_Texture* strip = reinterpret_cast<SDL_Texture*>(0x30);
    textures.set(strip, {texels, 10, 1, 10});
    struct Case {
        int width;  // pixels for the ten texels
        bool mirrored;
    };
    const Case cases[] = {{20, false}, {20, true}, {40, false}, {40, true},
                          {10, false}, {10, true}, {8, false},  {8, true}};
    const SDL_Color tints[] = {{255, 255, 255, 255}, {255, 64, 128, 160}};
    for (const SDL_BlendMode blend : {SDL_BLENDMODE_BLEND, SDL_BLENDMODE_ADD, SDL_BLENDMODE_NONE}) {
        for (const SDL_Color tint : tints) {
            for (const Case& k : cases) {
                // A background that differs pixel by pixel, so that a pixel left out shows.
                for (int i = 0; i < kW * kH; ++i) frame[i] = 0xff000000u | (i * 2654435761u >> 8);
                const std::vector<uint32_t> before = frame;
                const float u0 = k.mirrored ? 1.0f : 0.0f, u1 = 1.0f - u0;
                const float w = static_cast<float>(k.width);
                const SDL_Vertex q[4] = {{{0, 0}, tint, {u0, 0}},
                                         {{w, 0}, tint, {u1, 0}},
                                         {{w, 1}, tint, {u1, 1}},
                                         {{0, 1}, tint, {u0, 1}}};
                const int idx[6] = {0, 1, 2, 0, 2, 3};
                raster.geometry(strip, blend, q, 4, idx, 6);
                const uint32_t t = soft::tint(tint);
                for (int x = 0; x < kW; ++x) {
                    uint32_t want = before[x];
                    if (x < k.width) {
                        // Nearest at the pixel's centre; these scales fall on no texel's edge.
                        const float along = (static_cast<float>(x) + 0.5f) * 10 / w;
                        const int i =
                            k.mirrored ? 9 - static_cast<int>(along) : static_cast<int>(along);
                        const uint32_t s =
                            t == 0xffffffffu ? texels[i] : soft::modulate(texels[i], t);
                        want = blend == SDL_BLENDMODE_NONE  ? s
                               : blend == SDL_BLENDMODE_ADD ? soft::add(before[x], s)
                                                            : compose::over(before[x], s);
                    }
                    ASSERT_EQ(frame[x], want)
                        << "blend " << blend << ", tint alpha " << int(tint.a) << ", " << k.width
                        << " pixels" << (k.mirrored ? " mirrored" : "") << ", pixel " << x;
                }
                EXPECT_EQ(frame[kW], before[kW]) << "the row below is not drawn";
            }
        }
    }
}

// A clear waits for what comes next, so that the compositor can fill the frame band by band:
// whatever follows it (blits, geometry, a fill, nothing, another begin), the frame must be the
// one the fill it stands for gives.
TEST_F(Raster, AClearDrawsAsTheFillItStandsFor) {
    // One 4 × 4 picture of half-covering red, blended in whole groups of four.
    SpriteCompositor::Pictures pictures;
    pictures.pixels.assign(8 * 4, 0);
    for (int y = 0; y < 4; ++y) std::fill_n(pictures.pixels.begin() + y * 8, 4, 0x80400000u);
    pictures.pictures = {{4, 4, 8, 0, 0}};
    pictures.spans.assign(4, {0, 0, 0, 4, 0, 1});
    compositor.setPictures(pictures);
    const SDL_Rect clip{5, 7, 40, 30};
    const SDL_Color background{10, 20, 30, 255}, other{200, 100, 0, 255};
    const SpriteBlit blits[] = {{3, 5, 0}, {20, 20, 0}, {42, 35, 0}};
    const SDL_Vertex q[4] = {at(8, 9, {255, 255, 255, 128}), at(30, 9, {255, 255, 255, 128}),
                             at(30, 25, {255, 255, 255, 128}), at(8, 25, {255, 255, 255, 128})};
    const int quad[6] = {0, 1, 2, 0, 2, 3};
    enum Step { Blits, Geometry, Fill, Again };
    const std::vector<std::vector<Step>> cases = {{},
                                                  {Blits},
                                                  {Geometry},
                                                  {Fill},
                                                  {Blits, Geometry, Blits},
                                                  {Geometry, Blits},
                                                  {Fill, Blits},
                                                  {Again},
                                                  {Blits, Again}};
    for (size_t c = 0; c < cases.size(); ++c) {
        std::vector<uint32_t> cleared(kW * kH), filled(kW * kH), second(kW * kH);
        for (size_t i = 0; i < cleared.size(); ++i) {
            cleared[i] = filled[i] = second[i] = static_cast<uint32_t>(i * 2654435761u);
        }
        for (bool clear : {true, false}) {
            std::vector<uint32_t>& frame = clear ? cleared : filled;
            raster.begin({frame.data(), kW, kW, kH}, clip);
            if (clear) {
                raster.clear(background);
            } else {
                raster.fill(clip, background);
            }
            for (Step step : cases[c]) {
                if (step == Blits) raster.blits(blits, 3);
                if (step == Geometry) raster.geometry(kTexture, SDL_BLENDMODE_BLEND, q, 4, quad, 6);
                if (step == Fill) raster.fill({0, 0, 12, 12}, other);
                if (step == Again) raster.begin({second.data(), kW, kW, kH}, clip);
            }
            raster.end();
        }
        EXPECT_TRUE(cleared == filled) << "case " << c;
        EXPECT_EQ(cleared[(clip.y + clip.h - 1) * kW + clip.x], 0xff0a141eu) << "case " << c;
    }
}

// A scene with every kind of world drawing, the camera's look and an interface, drawn by SDL's
// software renderer and in memory. Edge pixels may differ (SDL rounds and samples its own way); the
// pictures may not.
class BothWays : public EngineTest {
protected:
    BothWays() {
        registerEngineTypes();
        GameObject* cam = engine->createObject("Main Camera");
        cam->setTag("MainCamera");
        cam->transform.setLocalPosition({0, 0, -10});
        cam->addComponent<Camera>()->backgroundColor = {0.05f, 0.05f, 0.15f, 1};
        cam->addComponent<ImageFilter>()->effect = "normal";
        canvas = engine->createObject("Canvas");
        canvas->addComponent<Canvas>();
    }
    // A canvas object over the reference rectangle centred at `at` (reference units).
    GameObject* panel(const char* name, Vec2 at, Vec2 size) {
        GameObject* o = engine->createObject(name, canvas);
        o->transform.hasRect = true;
        o->transform.rect = {{0, 0}, {0, 0}, {0.5f, 0.5f}, at, size};
        return o;
    }
    SpriteRenderer* sprite(const char* picture, Vec3 at, float angle = 0, Vec3 scale = {1, 1, 1},
                           Color c = {}) {
        GameObject* o = engine->createObject(picture);
        o->transform.setLocalPosition(at);
        o->transform.setLocalRotation(quatFromZ(angle));
        o->transform.setLocalScale(scale);
        auto* s = o->addComponent<SpriteRenderer>();
        s->sprite.name = picture;
        s->color = c;
        return s;
    }
    // The frame drawn one way: into a surface SDL draws, or into one drawn in memory.
    std::vector<uint32_t> draw(bool inMemory) {
        SDL_Surface* surface =
            SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888);
        SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
        std::vector<uint32_t> pixels;
        {
            SceneRenderer scene(renderer, std::filesystem::path(CURVEFIRE_ASSET_DIR) / "art");
            if (inMemory) scene.setTargetSurface(surface);
            scene.draw(*engine, {0, 0, kW, kH});
            SDL_RenderFlush(renderer);
            const auto* p = static_cast<const uint32_t*>(surface->pixels);
            pixels.assign(p, p + kW * kH);
        }
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
        return pixels;
    }
    static int difference(uint32_t a, uint32_t b) {
        int most = 0;
        for (int shift = 0; shift < 24; shift += 8) {
            most = std::max(most, std::abs(static_cast<int>((a >> shift) & 0xff) -
                                           static_cast<int>((b >> shift) & 0xff)));
        }
        return most;
    }
    // Pixels of `b` that differ from `a` by more than `levels` in some channel, and of those the
    // ones that no pixel of `a` next to them (a pixel's shift) matches either.
    struct Differences {
        int pixels = 0, unshifted = 0;
    };
    static Differences compare(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b,
                               int levels) {
        Differences d;
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                const uint32_t p = b[y * kW + x];
                if (difference(a[y * kW + x], p) <= levels) continue;
                ++d.pixels;
                bool near = false;
                for (int dy = -1; dy <= 1 && !near; ++dy) {
                    for (int dx = -1; dx <= 1 && !near; ++dx) {
                        const int nx = x + dx, ny = y + dy;
                        near = nx >= 0 && ny >= 0 && nx < kW && ny < kH &&
                               difference(a[ny * kW + nx], p) <= levels;
                    }
                }
                d.unshifted += !near;
            }
        }
        return d;
    }
    static constexpr int kW = 500, kH = 888;
    GameObject* canvas = nullptr;
};

TEST_F(BothWays, TheFrameInMemoryMatchesSdlsButForEdges) {
    sprite("bullet_round_red", {-1, 2, 0});                           // a plain copy
    sprite("white", {1, 2, 0}, 0, {3, 2, 1}, {1, 0.5f, 0.2f, 0.6f});  // scaled, tinted
    sprite("bullet_rice_cyan", {0, 0, 0}, 0, {-2, 2, 1});             // flipped, scaled
    sprite("white", {-1, -2, 0}, 30, {2, 12, 1});                     // turned
    sprite("white", {1.5f, -2, 0}, 0, {1, 1, 1}, {0.3f, 0.9f, 1, 0.4f});
    GameObject* t = engine->createObject("Tail");
    auto* trail = t->addComponent<TrailRenderer>();
    trail->startWidth = 0.3f;
    GameObject* l = engine->createObject("Line");
    auto* line = l->addComponent<LineRenderer>();
    line->positions = {{-2.5f, -4, 0}, {2.5f, 3, 0}};
    line->startWidth = line->endWidth = 0.1f;
    // The interface: a nine-slice button with its label, a translucent flat, a turned picture.
    panel("Button", {360, 300}, {420, 120})->addComponent<Image>()->sprite.name = "button";
    auto* label = panel("Label", {360, 300}, {420, 120})->addComponent<Text>();
    label->text = "Continue 28";
    label->fontSize = 48;
    label->color = {1, 0.9f, 0.6f, 1};
    panel("Flat", {200, 1100}, {300, 200})->addComponent<Image>()->color = {0.2f, 0.8f, 0.3f, 0.5f};
    GameObject* turned = panel("Turned", {560, 1100}, {120, 120});
    turned->addComponent<Image>()->sprite.name = "badge_cleared";
    turned->transform.setLocalRotation(quatFromZ(20));
    frames(2);
    for (int i = 0; i < 10; ++i) {
        t->transform.setLocalPosition({-2 + 0.3f * i, -3 + 0.1f * i * i, 0});
        frames(1);
    }
    const std::vector<uint32_t> sdl = draw(false), memory = draw(true);
    int lit = 0;
    for (uint32_t p : sdl) lit += (p & 0xffffff) != 0x0d0d26;
    ASSERT_GT(lit, 20000) << "the scene draws something to compare";
    // Rounding moves a level or two anywhere; sampling and coverage rules move edges by up to a
    // pixel, and nothing else may differ.
    const Differences rounding = compare(sdl, memory, 2), edges = compare(sdl, memory, 24);
    EXPECT_LT(rounding.pixels, lit / 10);
    EXPECT_LT(edges.pixels, lit / 8);
    EXPECT_LT(edges.unshifted, lit / 500) << edges.pixels << " pixels differ";
}

}  // namespace
}  // namespace cf::testing
