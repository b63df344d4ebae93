// The astroid's sweeps and its first volley; the exponential bullets' wrap, their doubling, and
// division only in a copy's first activation; the pool kept ahead of the doubling; the road's
// climb and its return to the pool at `upMax`; tuning that breaks the patterns' constraints,
// caught when the scene loads.

#include <gtest/gtest.h>

#include <cmath>

#include "bullets/modifiers.h"
#include "pattern_fixture.h"
#include "patterns/astroid_exponential_road.h"
#include "patterns/astroid_exponential_road_curve.h"
#include "platform/components/trail_renderer.h"

namespace cf {
namespace {

class AstroidExponentialRoad : public testing::PatternTest {
protected:
    // The seed object tagged "Pool" with splitting bullets that stand still.
    GameObject* exponential(float divisionTime) {
        GameObject* b = stillShot();
        // Wider bounds than the wrap, so that a bullet put beyond the edges stays in play.
        b->getComponent<BulletMove>()->leftdown = Vec2{-10, -10};
        b->getComponent<BulletMove>()->rightup = Vec2{10, 10};
        addTo<Enemy>(*b);
        addTo<ExponentialBullet>(*b)->divisionTime = divisionTime;
        GameObject* t = makeTemplate("Seed");
        t->setTag("Pool");
        addTo<BulletPool>(*t);
        addTo<ExponentialDnmkParent>(*t)->bullet = b;
        return engine->instantiate(*t, {0.5f, 1, 0}, quatFromZ(0));
    }
};

TEST_F(AstroidExponentialRoad, AstroidSweepsAndItsFirstVolley) {
    struct Case {
        float speed;
        int bullets;
    };
    for (Case c : {Case{1, 360}, Case{30, 12}, Case{7, 52}}) {
        auto* a = enemy<Asteroid>();
        a->bullet = stillShot();
        a->radiusX = 2;
        a->radiusY = 1.5f;
        a->speed = c.speed;
        a->delay = 0;  // a volley a frame
        a->blank = 100;
        GameObject* e = spawn();
        frames(2);
        const auto& list = e->getComponent<BulletPool>()->poolBulletList[0];
        ASSERT_EQ(list.size(), 4u) << "the first volley leaves as soon as the routine runs";
        // At (a, 2), (0, 2 + b), (−a, 2), (0, 2 − b), heading right, up, left and down.
        const Vec3 at[4] = {{2, 2, 0}, {0, 3.5f, 0}, {-2, 2, 0}, {0, 0.5f, 0}};
        const Vec3 heads[4] = {{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}};
        for (int k = 0; k < 4; ++k) {
            EXPECT_NEAR(glm::length(list[k]->transform.position() - at[k]), 0, 1e-5) << k;
            EXPECT_NEAR(glm::length(list[k]->transform.up() - heads[k]), 0, 1e-5) << k;
        }
        frames(95);
        EXPECT_EQ(active(list), c.bullets) << "speed " << c.speed;
        for (GameObject* b : list) b->setActive(false);
        engine->destroy(e);
        frames(1);
    }
    // Each bullet lies on the curve (|x/a|^(2/3) + |y/b|^(2/3) = 1) and heads along its angle.
    for (float deg : {10.0f, 45.0f, 100.0f, 200.0f, 333.0f}) {
        const Vec3 p = curve::astroid(2, 1.5f, deg) - Vec3{0, 2, 0};
        EXPECT_NEAR(std::cbrt(std::pow(p.x / 2, 2.0f)) + std::cbrt(std::pow(p.y / 1.5f, 2.0f)), 1,
                    1e-4)
            << deg;
        const Vec3 h = quatFromZ(curve::astroidTurn(deg)) * Vec3{0, 1, 0};
        EXPECT_NEAR(h.x, std::cos(deg * kDegToRad), 1e-5);
        EXPECT_NEAR(h.y, std::sin(deg * kDegToRad), 1e-5);
    }
}

TEST_F(AstroidExponentialRoad, ExponentialWrapAcrossTheEdges) {
    struct Case {
        Vec3 from, to;
    };
    for (Case c : {Case{{1, 5.2f, 0}, {1, -5.096f, 0}}, Case{{3, 5.2f, 0}, {-2.94f, 5.2f, 0}},
                   Case{{-2.9f, 0, 0}, {2.842f, 0, 0}}, Case{{0, -5, 0}, {0, 4.9f, 0}},
                   Case{{2.89f, 4.99f, 0}, {2.89f, 4.99f, 0}}}) {
        EXPECT_NEAR(glm::length(curve::exponentialWrap(c.from) - c.to), 0, 1e-5)
            << c.from.x << ", " << c.from.y;
    }
    // The bullet wraps every frame: the vertical wrap waits until x is inside the edges.
    GameObject* seed = exponential(100);
    frames(2);
    GameObject* b = seed->getComponent<BulletPool>()->poolBulletList[0][0];
    b->transform.setPosition({3, 5.2f, 0});
    frames(1);
    EXPECT_NEAR(glm::length(b->transform.position() - Vec3{-2.94f, 5.2f, 0}), 0, 1e-5);
    frames(1);  // still past x = −2.9: back again, and the vertical wrap loses once more
    EXPECT_NEAR(glm::length(b->transform.position() - Vec3{2.8812f, 5.2f, 0}), 0, 1e-5);
    frames(1);
    EXPECT_NEAR(glm::length(b->transform.position() - Vec3{2.8812f, -5.096f, 0}), 0, 1e-5);
}

TEST_F(AstroidExponentialRoad, ThePopulationDoublesAndAReusedCopyDoesNotDivide) {
    GameObject* seed = exponential(1);
    frames(2);
    auto* pool = seed->getComponent<BulletPool>();
    const auto& list = pool->poolBulletList[0];
    ASSERT_EQ(list.size(), 1024u) << "filled up front";
    EXPECT_EQ(active(list), 1);
    EXPECT_NEAR(glm::length(list[0]->transform.position() - Vec3{0.5f, 1, 0}), 0, 1e-5);
    frames(55);
    EXPECT_EQ(active(list), 2);
    frames(50);
    EXPECT_EQ(active(list), 4);
    // Copy 3 goes back to the pool; the next division hands it out again, and from then on it
    // flies without dividing: its Enemy started once, in its first life.
    list[3]->setActive(false);
    frames(50);
    EXPECT_TRUE(list[3]->activeSelf()) << "reused";
    EXPECT_EQ(active(list), 3 + 3) << "three dividing bullets";
    frames(50);
    EXPECT_EQ(active(list), 6 + 5) << "five divide: all but the reused copy";
}

TEST_F(AstroidExponentialRoad, ThePoolKeepsAheadOfTheNextDoubling) {
    GameObject* seed = exponential(100);
    frames(2);
    auto* pool = seed->getComponent<BulletPool>();
    EXPECT_EQ(pool->FreeCount(0), 1023);
    // 700 in flight: the next doubling needs 700 free copies, 377 more than there are.
    for (int i = 0; i < 699; ++i) pool->GetObject(0, {0, 0, 0}, quatFromZ(0));
    EXPECT_EQ(pool->FreeCount(0), 324);
    frames(1);
    EXPECT_EQ(pool->FreeCount(0), 324 + ExponentialDnmkParent::kGrowPerFrame) << "a few a frame";
    frames(10);
    EXPECT_EQ(pool->FreeCount(0), 700);
    EXPECT_EQ(pool->poolBulletList[0].size(), 1400u) << "and no more than that";
    EXPECT_FALSE(pool->poolBulletList[0].back()->activeSelf());
}

TEST_F(AstroidExponentialRoad, RoadsClimbAlongTheSineAndGoBackAtUpMax) {
    GameObject* road = makeTemplate("road");
    addTo<TrailRenderer>(*road)->time = 0.7f;
    auto* rc = addTo<RoadCreater>(*road);
    rc->keisu = 1.5f;
    rc->speed = 5;  // 0.1 up a step
    rc->upMax = 0;
    rc->time = 0.7f;
    GameObject* t = makeTemplate("Roads");
    addTo<BulletPool>(*t);
    auto* em = addTo<RoadEmitter>(*t);
    em->road = road;
    em->shotDelay = 3;
    GameObject* e = engine->instantiate(*t);
    frames(1);
    const auto& list = e->getComponent<BulletPool>()->poolBulletList[0];
    ASSERT_EQ(list.size(), 1u);
    GameObject* r = list[0];
    for (int step = 0; step < 47; ++step) {
        const float n = 5.0f * static_cast<float>(step);
        EXPECT_NEAR(glm::length(r->transform.position() - curve::road(1.5f, n)), 0, 1e-4) << step;
        ASSERT_TRUE(r->activeSelf()) << step;
        frames(1);
    }
    // n = 235 puts it at y = 0: at upMax it goes back.
    EXPECT_NEAR(r->transform.position().y, 0, 1e-4);
    EXPECT_FALSE(r->activeSelf());
    EXPECT_NEAR(curve::road(2, 50 * 7.2f / 4).x, 2, 1e-4) << "a quarter wavelength up";
    for (int f = 0; f < 150 && !r->activeSelf(); ++f) frames(1);
    ASSERT_EQ(list.size(), 1u) << "the next road reuses it";
    EXPECT_TRUE(r->activeSelf());
    EXPECT_FLOAT_EQ(r->getComponent<TrailRenderer>()->time, 0) << "its old trail is wiped";
    frames(2);
    EXPECT_FLOAT_EQ(r->getComponent<TrailRenderer>()->time, 0.7f);
}

TEST_F(AstroidExponentialRoad, BrokenTuningIsReportedWhenTheSceneLoads) {
    writeAsset("prefabs/bullets/split.json", R"({"name": "split", "components": [
        {"type": "BulletMove"}, {"type": "Enemy"}, {"type": "ExponentialBullet",
         "divisionTime": 2}]})");
    writeAsset("prefabs/bullets/nosplit.json", R"({"name": "nosplit", "components": [
        {"type": "BulletMove"}, {"type": "Enemy"}, {"type": "ExponentialBullet",
         "divisionTime": 0}]})");
    writeAsset("prefabs/bullets/turn.json", R"({"name": "turn", "components": [
        {"type": "BulletMove"}, {"type": "AsteroidBullet", "time": []}]})");
    struct Case {
        const char* components;
        const char* tag;
        const char* where;  // "" when the tuning is fine
    };
    const Case cases[] = {
        {R"({"type": "BulletPool"}, {"type": "ExponentialDnmkParent",
             "bullet": {"prefab": "bullets/split"}})",
         "Pool", ""},
        {R"({"type": "BulletPool"}, {"type": "ExponentialDnmkParent",
             "bullet": {"prefab": "bullets/split"}})",
         "", "Bad.json: Stage/Emitter: ExponentialDnmkParent.tag"},
        {R"({"type": "BulletPool"}, {"type": "ExponentialDnmkParent",
             "bullet": {"prefab": "bullets/nosplit"}})",
         "Pool", "nosplit.json: nosplit: ExponentialBullet.divisionTime"},
        {R"({"type": "Enemy"}, {"type": "BulletPool"}, {"type": "Asteroid",
             "bullet": {"prefab": "bullets/turn"}})",
         "", "turn.json: turn: AsteroidBullet.time"},
        {R"({"type": "Enemy"}, {"type": "BulletPool"}, {"type": "Asteroid",
             "bullet": {"prefab": "bullets/split"}, "speed": 0})",
         "", "Bad.json: Stage/Emitter: Asteroid.speed"},
    };
    for (const Case& c : cases) {
        const std::string m = loadError(c.components, c.tag);
        if (*c.where == 0) {
            EXPECT_EQ(m, "") << c.components;
        } else {
            EXPECT_NE(m.find(c.where), std::string::npos) << m;
        }
    }
}

}  // namespace
}  // namespace cf
