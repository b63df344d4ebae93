// The compositor of plain world sprites: its blend against the per-pixel reference, clipping, its
// place in the drawing order among SDL's geometry, and pictures trimmed of clear margins.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "platform/engine_support.h"
#include "platform/render/atlas.h"
#include "platform/core/camera.h"
#include "platform/engine_types.h"
#include "platform/render/scene_renderer.h"
#include "platform/render/sprite_compositor.h"
#include "platform/components/line_renderer.h"
#include "platform/components/sprite_renderer.h"
#include "platform/scratch_dir.h"

namespace cf::testing {
namespace {

const std::filesystem::path kArt = std::filesystem::path(CURVEFIRE_ASSET_DIR) / "art";

int channel(uint32_t p, int i) { return static_cast<int>((p >> (8 * i)) & 0xff); }

TEST(Blend, KnownPixels) {
    struct Case {
        uint32_t dst, src, expected;
    };
    const Case cases[] = {
        {0xff123456, 0xffabcdef, 0xffabcdef},  // opaque source replaces
        {0xff123456, 0x00000000, 0xff123456},  // clear source leaves
        {0x00000000, 0x80402010, 0x80402010},  // over nothing: the source
        // Half-alpha red (128 of 255) over opaque blue: 128 red, 255 × 127 / 255 blue.
        {0xff0000ff, compose::premultiply(255, 0, 0, 128), 0xff80007f},
        // Half-alpha white over black, and over half-alpha black.
        {0xff000000, compose::premultiply(255, 255, 255, 128), 0xff808080},
        {0x80000000, compose::premultiply(255, 255, 255, 128), 0xc0808080},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(compose::over(c.dst, c.src), c.expected) << std::hex << c.dst << " " << c.src;
        uint32_t row[1] = {c.dst};
        compose::overRow(row, &c.src, 1);
        EXPECT_EQ(row[0], c.expected);
    }
}

TEST(Blend, PremultipliedOverOpaqueMatchesStraightAlpha) {
    // Premultiplying then blending must give the straight-alpha blend
    // c × a + d × (1 − a), to within the rounding of the two steps.
    for (int a = 0; a < 256; a += 3) {
        for (int c = 0; c < 256; c += 5) {
            for (int d = 0; d < 256; d += 17) {
                const uint32_t dst = 0xff000000u | static_cast<uint32_t>(d) << 8;
                const uint32_t src =
                    compose::premultiply(0, static_cast<uint8_t>(c), 0, static_cast<uint8_t>(a));
                const double straight = (c * a + d * (255 - a)) / 255.0;
                const uint32_t out = compose::over(dst, src);
                EXPECT_LE(std::abs(channel(out, 1) - straight), 1.0) << a << " " << c << " " << d;
                EXPECT_EQ(channel(out, 3), 255);
            }
        }
        // Fully opaque colours are kept as they are; clear ones become zero.
        EXPECT_EQ(compose::premultiply(7, 100, 250, 255), 0xff0764fau);
        EXPECT_EQ(compose::premultiply(7, 100, 250, 0), 0u);
    }
}

TEST(Blend, RowsMatchTheReferenceForEveryAlphaAndLength) {
    // Every alpha against every destination value, in rows of every length mod 4, so that the
    // vector groups and the tail are both covered.
    std::mt19937 rng(3);
    std::vector<uint32_t> src, dst;
    for (int a = 0; a < 256; ++a) {
        for (int d = 0; d < 256; d += 3) {
            auto part = [&](int limit) { return static_cast<uint8_t>(rng() % (limit + 1)); };
            src.push_back(
                compose::premultiply(part(255), part(255), part(255), static_cast<uint8_t>(a)));
            dst.push_back(static_cast<uint32_t>(d) * 0x01010101u ^ (rng() & 0x00ff00ffu));
        }
    }
    // The eight-pixel loop (where the processor has it) and the four-pixel one alike.
    for (bool wide : {true, false}) {
        compose::useWideVectors(wide);
        for (int n : {1, 2, 3, 4, 5, 7, 8, 9, 12, 15, 16, static_cast<int>(src.size())}) {
            for (size_t at = 0; at + static_cast<size_t>(n) <= src.size(); at += 4099) {
                std::vector<uint32_t> got(dst.begin() + at, dst.begin() + at + n);
                compose::overRow(got.data(), src.data() + at, n);
                for (int i = 0; i < n; ++i) {
                    ASSERT_EQ(got[i], compose::over(dst[at + i], src[at + i]))
                        << "wide " << wide << " n " << n << " i " << i;
                }
            }
        }
    }
    compose::useWideVectors(true);
}

// A real atlas picture drawn with compose() against a per-pixel reference over a patterned frame.
class Clipping : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        atlas_ = new Atlas;
        atlas_->build(kArt, 1);
        compositor_ = new SpriteCompositor;
        compositor_->setAtlas(*atlas_);
    }
    static void TearDownTestSuite() {
        delete compositor_;
        delete atlas_;
    }
    static Atlas* atlas_;
    static SpriteCompositor* compositor_;
};
Atlas* Clipping::atlas_ = nullptr;
SpriteCompositor* Clipping::compositor_ = nullptr;

TEST_F(Clipping, AtEveryEdgeAndOutside) {
    const AtlasSprite* pic = atlas_->findRotated("bullet_star_orange", 30);
    ASSERT_NE(pic, nullptr);
    const auto index = static_cast<uint32_t>(pic - atlas_->sprites().data());
    const SDL_Rect t = pic->trim;
    const SDL_Surface* s = atlas_->surface();
    constexpr int kW = 41, kH = 29, kOx = 100, kOy = 200;  // frame origin in blit coordinates
    struct Place {
        const char* where;
        int x, y;  // frame pixel of the picture's top-left
    };
    const Place places[] = {
        {"inside", 10, 5},
        {"left edge", -t.w / 2, 5},
        {"right edge", kW - 5, 4},
        {"top edge", 8, -t.h / 3},
        {"bottom edge", 9, kH - 6},
        {"top-left corner", -3, -4},
        {"bottom-right", kW - 2, kH - 2},
        {"left of it", -t.w, 3},
        {"right of it", kW, 3},
        {"above it", 5, -t.h},
        {"below it", 5, kH},
    };
    for (const Place& p : places) {
        std::vector<uint32_t> frame(kW * kH), expected;
        for (size_t i = 0; i < frame.size(); ++i) {
            frame[i] = 0xff000000u | static_cast<uint32_t>(i * 2654435761u & 0xffffff);
        }
        expected = frame;
        for (int y = 0; y < t.h; ++y) {
            for (int x = 0; x < t.w; ++x) {
                const int fx = p.x + x, fy = p.y + y;
                if (fx < 0 || fy < 0 || fx >= kW || fy >= kH) continue;
                const auto* a =
                    static_cast<const Uint8*>(s->pixels) + (t.y + y) * s->pitch + (t.x + x) * 4;
                uint32_t& e = expected[fy * kW + fx];
                e = compose::over(e, compose::premultiply(a[0], a[1], a[2], a[3]));
            }
        }
        SpriteBlit blit{kOx + p.x, kOy + p.y, index};
        for (bool wide : {true, false}) {
            std::vector<uint32_t> drawn = frame;
            compose::useWideVectors(wide);
            compositor_->compose({drawn.data(), kW, kW, kH, kOx, kOy}, &blit, 1);
            EXPECT_EQ(drawn, expected) << p.where << (wide ? " (wide)" : " (narrow)");
        }
        compose::useWideVectors(true);
    }
}

TEST_F(Clipping, BusyFrameMatchesThePerPixelReferenceOnAnyNumberOfThreads) {
    // Thousands of overlapping pictures of every kind, many across the frame's edges and across
    // the bands it is drawn in, a few off it or not in the atlas, over a background fill. The
    // frame's pitch is wider than the frame: the pixels beyond it must stay as they were.
    const std::vector<AtlasSprite>& sprites = atlas_->sprites();
    const SDL_Surface* s = atlas_->surface();
    constexpr int kW = 203, kH = 517, kPitch = 211, kOx = -30, kOy = 40;
    constexpr uint32_t kBackground = 0xff203040;
    std::mt19937 rng(11);
    std::vector<SpriteBlit> blits;
    while (blits.size() < 2500) {
        const auto index = static_cast<uint32_t>(rng() % (sprites.size() + 3));
        const bool known = index < sprites.size();
        if (known && (sprites[index].trim.w <= 0 || sprites[index].trim.h <= 0)) continue;
        blits.push_back({kOx - 40 + static_cast<int>(rng() % (kW + 60)),
                         kOy - 40 + static_cast<int>(rng() % (kH + 60)), index});
    }
    std::vector<uint32_t> start(static_cast<size_t>(kPitch) * kH);
    for (size_t i = 0; i < start.size(); ++i) start[i] = static_cast<uint32_t>(i * 2654435761u);
    std::vector<uint32_t> expected = start;
    int touched = 0;
    for (int y = 0; y < kH; ++y) std::fill_n(expected.begin() + y * kPitch, kW, kBackground);
    for (const SpriteBlit& b : blits) {
        if (b.sprite >= sprites.size()) continue;
        const SDL_Rect t = sprites[b.sprite].trim;
        const int left = b.x - kOx, top = b.y - kOy;
        if (left >= kW || top >= kH || left + t.w <= 0 || top + t.h <= 0) continue;
        ++touched;
        for (int y = std::max(0, -top); y < t.h && top + y < kH; ++y) {
            for (int x = std::max(0, -left); x < t.w && left + x < kW; ++x) {
                const auto* a =
                    static_cast<const Uint8*>(s->pixels) + (t.y + y) * s->pitch + (t.x + x) * 4;
                uint32_t& e = expected[(top + y) * kPitch + left + x];
                e = compose::over(e, compose::premultiply(a[0], a[1], a[2], a[3]));
            }
        }
    }
    for (int threads : {1, 2, 4, 7}) {
        compositor_->setThreads(threads);
        for (bool wide : {true, false}) {
            compose::useWideVectors(wide);
            std::vector<uint32_t> drawn = start;
            EXPECT_EQ(compositor_->compose({drawn.data(), kPitch, kW, kH, kOx, kOy}, blits.data(),
                                           static_cast<int>(blits.size()), &kBackground),
                      touched);
            EXPECT_TRUE(drawn == expected) << threads << " threads" << (wide ? ", wide" : "");
        }
    }
    compose::useWideVectors(true);
    compositor_->setThreads(1);
}

// Sprites through the scene renderer: composed ones and SDL ones must stack by sorting order.
// Drawn both into the renderer's own surface and into a target texture (the window's path,
// which copies the composed frame over and reads it back).
class Stacking : public EngineTest, public ::testing::WithParamInterface<bool> {
protected:
    Stacking() {
        registerEngineTypes();
        surface = SDL_CreateRGBSurfaceWithFormat(0, 500, 888, 32, SDL_PIXELFORMAT_ARGB8888);
        renderer = SDL_CreateSoftwareRenderer(surface);
        scene = std::make_unique<SceneRenderer>(renderer, kArt);
        if (GetParam()) scene->setTargetSurface(surface);
        GameObject* cam = engine->createObject("Main Camera");
        cam->transform.setLocalPosition({0, 0, -10});
        cam->addComponent<Camera>();
    }
    ~Stacking() override {
        scene.reset();
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
    }
    SpriteRenderer* square(float x, int order, Color color) {
        GameObject* o = engine->createObject("Square");
        o->transform.setLocalPosition({x, 0, 0});
        auto* s = o->addComponent<SpriteRenderer>();
        s->sprite.name = "white";
        s->sortingOrder = order;
        s->color = color;
        return s;
    }
    // Draws the frame as the game would: straight into the surface, or into a texture.
    void draw() {
        frames(1);
        if (GetParam()) {
            scene->draw(*engine, {0, 0, 500, 888});
            SDL_RenderFlush(renderer);
            return;
        }
        SDL_Texture* t = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                           SDL_TEXTUREACCESS_TARGET, 500, 888);
        SDL_SetRenderTarget(renderer, t);
        scene->draw(*engine, {0, 0, 500, 888});
        SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, surface->pixels,
                             surface->pitch);
        SDL_SetRenderTarget(renderer, nullptr);
        SDL_DestroyTexture(t);
    }
    uint32_t pixel(int x, int y) const {
        return static_cast<const uint32_t*>(surface->pixels)[y * surface->pitch / 4 + x] |
               0xff000000u;
    }
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<SceneRenderer> scene;
};

TEST_P(Stacking, ComposedAndGeometrySpritesKeepTheSortingOrder) {
    // Three 8 × 8 squares overlapping by 4 px: plain white ones are composed, tinted ones go to
    // SDL. Each case gives their orders; the pixels of each overlap show which one is on top.
    const Color red{1, 0, 0, 1}, white{1, 1, 1, 1}, blue{0, 0, 1, 1};
    struct Case {
        Color left, middle, right;
        int orders[3];
        uint32_t leftOverlap, rightOverlap;
    };
    const Case cases[] = {
        {white, red, white, {0, 1, 2}, 0xffff0000, 0xffffffff},
        {white, red, white, {2, 1, 0}, 0xffffffff, 0xffff0000},
        {red, white, blue, {1, 0, 2}, 0xffff0000, 0xff0000ff},
        {white, white, red, {3, 2, 1}, 0xffffffff, 0xffffffff},
        {blue, red, white, {0, 0, 0}, 0xffff0000, 0xffffffff},  // same order: creation order
    };
    const float step = 4 / 88.8f;
    for (const Case& c : cases) {
        std::vector<GameObject*> made;
        made.push_back(&square(-step, c.orders[0], c.left)->gameObject());
        made.push_back(&square(0, c.orders[1], c.middle)->gameObject());
        made.push_back(&square(step, c.orders[2], c.right)->gameObject());
        draw();
        // The middle square spans x 246..253; the others 4 px either side.
        EXPECT_EQ(pixel(247, 444), c.leftOverlap) << c.orders[0] << c.orders[1] << c.orders[2];
        EXPECT_EQ(pixel(252, 444), c.rightOverlap) << c.orders[0] << c.orders[1] << c.orders[2];
        for (GameObject* o : made) engine->destroy(o);
        frames(1);
    }
}

TEST_P(Stacking, BusyFrameIsTheSameOnAnyNumberOfThreads) {
    // Bullets in every heading (composed from turned frames), tinted, scaled and turned sprites
    // (SDL's), all overlapping, and long beams across the bands, in interleaved sorting orders
    // so that composing and geometry take turns.
    const char* shapes[] = {"bullet_round", "bullet_rice", "bullet_star", "bullet_square"};
    const char* colours[] = {"red", "cyan", "yellow", "white"};
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> x(-3, 3), y(-5.2f, 5.2f), angle(0, 360);
    for (int i = 0; i < 3000; ++i) {
        GameObject* o = engine->createObject("Bullet");
        o->transform.setLocalPosition({x(rng), y(rng), 0});
        o->transform.setLocalRotation(quatFromZ(angle(rng)));
        auto* s = o->addComponent<SpriteRenderer>();
        s->sprite.name = std::string(shapes[i % 4]) + "_" + colours[(i / 4) % 4];
        s->sortingOrder = i % 3;
        if (i % 17 == 0) s->color = Color{1, 0.5f, 0.25f, 0.75f};
        if (i % 23 == 0) o->transform.setLocalScale({1.5f, 1.5f, 1});
        if (i % 29 == 0) s->sprite.name = "white";  // turned: geometry
    }
    for (int i = 0; i < 6; ++i) {
        GameObject* o = engine->createObject("Beam");
        auto* l = o->addComponent<LineRenderer>();
        l->useWorldSpace = true;
        l->positions = {Vec3{-3.2f, -5.5f + i * 0.5f, 0}, Vec3{3.2f, 5.5f - i * 1.5f, 0}};
        l->startWidth = l->endWidth = 0.2f;
        l->startColor = l->endColor = Color{0.3f, 1, 0.6f, 0.5f};
        l->sortingOrder = i % 3;
    }
    std::vector<uint32_t> oneThread;
    for (int threads : {1, 4}) {
        scene->compositor().setThreads(threads);
        draw();
        const auto* p = static_cast<const uint32_t*>(surface->pixels);
        std::vector<uint32_t> drawn(p, p + surface->h * surface->pitch / 4);
        EXPECT_GT(scene->stats().composedSprites, 1500);
        EXPECT_GT(scene->stats().fallbackSprites, 200);
        EXPECT_GE(scene->stats().composedPasses, 3);
        // Collected in stretches on the threads too, when there are threads to share.
        EXPECT_EQ(scene->stats().collectPieces > 1, threads > 1);
        if (threads == 1) {
            oneThread = std::move(drawn);
        } else {
            EXPECT_TRUE(drawn == oneThread) << threads << " threads";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(IntoSurfaceAndTexture, Stacking, ::testing::Bool());

TEST(Trimming, PivotsStayOnTheirPixelsWhenMarginsAreCut) {
    // A 20 × 20 picture whose only content is a 6 × 4 block at (12, 2), pivot at (5, 15).
    ScratchDir dir;
    writeFile(dir.path() / "block.svg",
              "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 20 20\">"
              "<rect x=\"12\" y=\"2\" width=\"6\" height=\"4\" fill=\"#ffffff\"/></svg>");
    writeFile(dir.path() / "atlas.json",
              R"({"pictures": [{"name": "block", "svg": "block.svg", "w": 20, "h": 20,
                                "pivot": [0.25, 0.75]}]})");
    Atlas atlas;
    atlas.build(dir.path(), 1);
    const AtlasSprite* block = atlas.find("block");
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->trim.x - block->rect.x, 12);
    EXPECT_EQ(block->trim.y - block->rect.y, 2);
    EXPECT_EQ(block->trim.w, 6);
    EXPECT_EQ(block->trim.h, 4);

    Log::setEchoToStderr(false);
    registerEngineTypes();
    ScratchDir assets;
    Engine engine(Engine::Options{assets.path(), {500, 888}});
    GameObject* cam = engine.createObject("Main Camera");
    cam->transform.setLocalPosition({0, 0, -10});
    cam->addComponent<Camera>();
    GameObject* o = engine.createObject("Block");
    auto* s = o->addComponent<SpriteRenderer>();
    s->sprite.name = "block";
    engine.frame(1.0 / 60);

    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, 500, 888, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    {
        SceneRenderer scene(renderer, dir.path());
        scene.setTargetSurface(surface);
        auto white = [&](int x, int y) {
            return static_cast<const uint32_t*>(surface->pixels)[y * surface->pitch / 4 + x] ==
                   0xffffffffu;
        };
        // The pivot sits on the screen centre (250, 444): the frame's top-left at (245, 429).
        // Plain, the block is composed; flipped, it goes through SDL mirrored about the pivot.
        struct Case {
            bool flip;
            int left;  // first column of the block
        };
        for (const Case& c : {Case{false, 257}, Case{true, 237}}) {
            s->flipX = c.flip;
            scene.draw(engine, {0, 0, 500, 888});
            SDL_RenderFlush(renderer);
            EXPECT_EQ(scene.stats().composedSprites, c.flip ? 0 : 1);
            for (int y = 428; y <= 437; ++y) {
                for (int x = c.left - 2; x <= c.left + 8; ++x) {
                    bool inside = x >= c.left && x < c.left + 6 && y >= 431 && y < 435;
                    EXPECT_EQ(white(x, y), inside) << c.flip << " at " << x << "," << y;
                }
            }
        }
    }
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
}

}  // namespace
}  // namespace cf::testing
