// Batching and the world drawing path: sprites in (order, creation) sequence, one geometry call
// for everything that shares the atlas, trails and lines in between.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <utility>
#include <vector>

#include "platform/engine_support.h"
#include "platform/core/camera.h"
#include "platform/render/draw_batch.h"
#include "platform/engine_types.h"
#include "platform/components/line_renderer.h"
#include "platform/render/scene_renderer.h"
#include "platform/components/sprite_renderer.h"
#include "platform/components/trail_renderer.h"

namespace cf::testing {
namespace {

struct Call {
    SDL_Texture* texture;
    std::vector<SDL_Vertex> vertices;
    std::vector<int> indices;
};

class RecordingSink : public GeometrySink {
public:
    void geometry(SDL_Texture* texture, SDL_BlendMode, const SDL_Vertex* v, int nv, const int* idx,
                  int ni) override {
        calls.push_back({texture, {v, v + nv}, {idx, idx + ni}});
    }
    std::vector<Call> calls;
};

// A quad whose x position tells which one it was.
DrawBatch::Quad quadAt(float x) {
    DrawBatch::Quad q;
    q.corner[0] = {x, 0};
    q.corner[1] = {x + 1, 0};
    q.corner[2] = {x + 1, 1};
    q.corner[3] = {x, 1};
    return q;
}

std::vector<float> quadOrder(const Call& c) {
    std::vector<float> xs;
    for (size_t i = 0; i < c.indices.size(); i += 6) {
        xs.push_back(c.vertices[static_cast<size_t>(c.indices[i])].position.x);
    }
    return xs;
}

auto* const kAtlas = reinterpret_cast<SDL_Texture*>(0x10);
auto* const kOther = reinterpret_cast<SDL_Texture*>(0x20);

TEST(DrawBatch, SortsByOrderKeepingSubmissionOrderAndMergesOneTexture) {
    DrawBatch batch;
    const std::pair<int, float> items[] = {{2, 0}, {0, 1}, {2, 2}, {-1, 3}, {0, 4}};
    for (auto [order, x] : items) batch.addQuad(order, kAtlas, SDL_BLENDMODE_BLEND, quadAt(x));
    RecordingSink sink;
    batch.flush(sink);
    ASSERT_EQ(sink.calls.size(), 1u);
    EXPECT_EQ(quadOrder(sink.calls[0]), (std::vector<float>{3, 1, 4, 0, 2}));
    // Every index points inside the merged call's own vertices.
    for (int i : sink.calls[0].indices)
        EXPECT_LT(static_cast<size_t>(i), sink.calls[0].vertices.size());
    EXPECT_EQ(batch.itemCount(), 0u);
}

TEST(DrawBatch, AnotherTextureBetweenOrdersSplitsTheRun) {
    DrawBatch batch;
    batch.addQuad(0, kAtlas, SDL_BLENDMODE_BLEND, quadAt(0));
    batch.addQuad(2, kAtlas, SDL_BLENDMODE_BLEND, quadAt(2));
    batch.addQuad(1, kOther, SDL_BLENDMODE_BLEND, quadAt(1));
    batch.addQuad(0, kAtlas, SDL_BLENDMODE_BLEND, quadAt(3));
    RecordingSink sink;
    batch.flush(sink);
    ASSERT_EQ(sink.calls.size(), 3u);
    EXPECT_EQ(sink.calls[0].texture, kAtlas);
    EXPECT_EQ(quadOrder(sink.calls[0]), (std::vector<float>{0, 3}));
    EXPECT_EQ(sink.calls[1].texture, kOther);
    EXPECT_EQ(quadOrder(sink.calls[2]), (std::vector<float>{2}));
}

// Every call a flush makes, in order: geometry by texture and quads, runs of blits by their x.
class TracingSink : public GeometrySink, public BlitSink {
public:
    void geometry(SDL_Texture* texture, SDL_BlendMode, const SDL_Vertex* v, int nv, const int* idx,
                  int ni) override {
        trace.push_back({texture, quadOrder({texture, {v, v + nv}, {idx, idx + ni}})});
    }
    void blits(const SpriteBlit* b, int count) override {
        std::vector<float> xs;
        for (int i = 0; i < count; ++i) xs.push_back(static_cast<float>(b[i].x));
        trace.push_back({nullptr, xs});
    }
    std::vector<std::pair<SDL_Texture*, std::vector<float>>> trace;
};

TEST(DrawBatch, PartsAppendedInOrderFlushAsOneBatch) {
    // Blits and quads of several orders and textures, with runs of blits of one order that a
    // cut may split: cut in two places, the three parts appended must make the same calls.
    struct Item {
        int order;
        SDL_Texture* texture;  // null: a blit
    };
    const Item items[] = {{0, nullptr}, {0, nullptr}, {0, kAtlas},  {1, nullptr}, {0, nullptr},
                          {0, nullptr}, {-1, kOther}, {1, nullptr}, {1, kAtlas},  {0, nullptr},
                          {1, nullptr}, {1, nullptr}, {0, kAtlas},  {0, nullptr}};
    const int n = static_cast<int>(std::size(items));
    auto add = [&](DrawBatch& batch, int from, int to) {
        for (int i = from; i < to; ++i) {
            if (items[i].texture) {
                batch.addQuad(items[i].order, items[i].texture, SDL_BLENDMODE_BLEND,
                              quadAt(static_cast<float>(i)));
            } else {
                batch.addBlit(items[i].order, {i, 0, 0});
            }
        }
    };
    DrawBatch whole;
    add(whole, 0, n);
    TracingSink expected;
    whole.flush(expected, &expected);
    using Call = std::pair<SDL_Texture*, std::vector<float>>;
    // By order, blits of neighbouring orders running together, quads of one texture apart.
    ASSERT_EQ(expected.trace, (std::vector<Call>{{kOther, {6}},
                                                 {nullptr, {0, 1}},
                                                 {kAtlas, {2}},
                                                 {nullptr, {4, 5, 9}},
                                                 {kAtlas, {12}},
                                                 {nullptr, {13, 3, 7}},
                                                 {kAtlas, {8}},
                                                 {nullptr, {10, 11}}}));
    DrawBatch joined, part;
    for (int a = 0; a <= n; ++a) {
        for (int b = a; b <= n; ++b) {
            for (auto [from, to] : {std::pair{0, a}, {a, b}, {b, n}}) {
                part.clear();
                add(part, from, to);
                joined.append(part);
            }
            TracingSink got;
            joined.flush(got, &got);
            EXPECT_EQ(got.trace, expected.trace) << "cut at " << a << " and " << b;
        }
    }
}

class WorldDrawing : public EngineTest {
protected:
    WorldDrawing() {
        registerEngineTypes();
        surface = SDL_CreateRGBSurfaceWithFormat(0, 500, 888, 32, SDL_PIXELFORMAT_ARGB8888);
        renderer = SDL_CreateSoftwareRenderer(surface);
        scene = std::make_unique<SceneRenderer>(renderer,
                                                std::filesystem::path(CURVEFIRE_ASSET_DIR) / "art");
        GameObject* cam = engine->createObject("Main Camera");
        cam->setTag("MainCamera");
        cam->transform.setLocalPosition({0, 0, -10});
        cam->addComponent<Camera>();
    }
    ~WorldDrawing() override {
        scene.reset();
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
    }
    SpriteRenderer* sprite(const char* picture, Vec3 at, int order = 0, float angle = 0) {
        GameObject* o = engine->createObject(picture);
        o->transform.setLocalPosition(at);
        o->transform.setLocalRotation(quatFromZ(angle));
        auto* s = o->addComponent<SpriteRenderer>();
        s->sprite.name = picture;
        s->sortingOrder = order;
        return s;
    }
    Uint32 pixel(int x, int y) const {
        return static_cast<const Uint32*>(surface->pixels)[y * surface->pitch / 4 + x];
    }
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<SceneRenderer> scene;
};

TEST_F(WorldDrawing, ManyMixedSpritesTrailsAndLinesGoOutInOneDrawPerRun) {
    const char* pictures[] = {"bullet_round_red", "bullet_rice_cyan", "bullet_star_yellow",
                              "bullet_square_green"};
    for (int i = 0; i < 400; ++i) {
        SpriteRenderer* s = sprite(pictures[i % 4], {-2.5f + 0.0125f * i, -4.0f + 0.02f * i, 0},
                                   i % 3 - 1, static_cast<float>(i * 7));
        s->ignoreRotation = i % 4 == 0;
    }
    GameObject* t = engine->createObject("Tail");
    t->addComponent<TrailRenderer>();
    GameObject* l = engine->createObject("Line");
    l->addComponent<LineRenderer>();
    frames(3);
    t->transform.setLocalPosition({1, 1, 0});
    frames(1);
    scene->draw(*engine, {0, 0, 500, 888});
    // Every bullet is a plain copy: composed in two runs, below and above the trail and the
    // line (order 0, made after the sprites), which share one geometry call.
    EXPECT_EQ(scene->stats().sprites, 400);
    EXPECT_EQ(scene->stats().composedSprites, 400);
    EXPECT_EQ(scene->stats().composedPasses, 2);
    EXPECT_EQ(scene->stats().geometryCalls, 1);
}

TEST_F(WorldDrawing, HigherOrderIsDrawnOnTopAndOffScreenSpritesAreSkipped) {
    // Two opaque squares at the same place: the later-created one has the lower order.
    SpriteRenderer* top = sprite("white", {0, 0, 0}, 5);
    top->color = {1, 0, 0, 1};
    SpriteRenderer* under = sprite("white", {0, 0, 0}, 1);
    under->color = {0, 0, 1, 1};
    sprite("white", {40, 0, 0});
    frames(1);
    scene->draw(*engine, {0, 0, 500, 888});
    EXPECT_EQ(scene->stats().sprites, 2);
    Uint8 r, g, b;
    SDL_GetRGB(pixel(250, 444), surface->format, &r, &g, &b);
    EXPECT_GT(r, 200);
    EXPECT_LT(b, 50);
}

// A beam much longer than the screen, turned: drawn in pieces, it must still be one unbroken
// line up to the screen's edges, and nothing beside it.
TEST_F(WorldDrawing, ALongTurnedSpriteIsUnbrokenToTheEdges) {
    SpriteRenderer* beam = sprite("white", {0, 0, 0}, 0, 30);
    beam->gameObject().transform.setLocalScale({1, 150, 1});  // 8 px wide, 1200 px long
    frames(1);
    scene->draw(*engine, {0, 0, 500, 888});
    auto lit = [&](float x, float y) {
        Uint8 r, g, b;
        SDL_GetRGB(pixel(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y))),
                   surface->format, &r, &g, &b);
        return r > 200 && g > 200 && b > 200;
    };
    // Local up turned by 30 degrees, on a screen whose y goes down; and across it.
    const float ux = -0.5f, uy = -0.8660254f, ax = 0.8660254f, ay = -0.5f;
    int samples = 0;
    for (float t = -600; t <= 600; t += 1) {
        const float x = 250 + ux * t, y = 444 + uy * t;
        if (x < 2 || x > 497 || y < 2 || y > 885) continue;
        ++samples;
        EXPECT_TRUE(lit(x, y)) << "a gap at " << t << " px along";
        const float ox = x + ax * 12, oy = y + ay * 12;
        if (ox >= 0 && ox < 500 && oy >= 0 && oy < 888) {
            EXPECT_FALSE(lit(ox, oy)) << "lit beside the beam at " << t;
        }
    }
    EXPECT_GT(samples, 900) << "the line crosses the whole screen";
}

}  // namespace
}  // namespace cf::testing
