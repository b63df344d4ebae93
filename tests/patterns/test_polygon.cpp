// Polygon patterns: the square's corners, headings and counts (one more per side after every
// fifth volley) and the pair's half-interval offset; the lattice's rows, counts and laser steps,
// finer each cycle; the circles' points and the end of a cycle; tuning that would shrink the
// lattice or the circles' step to nothing within the stage, caught when the scene loads.

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "bullets/laser.h"
#include "pattern_fixture.h"
#include "patterns/polygon.h"
#include "patterns/polygon_curve.h"
#include "platform/components/sprite_renderer.h"

namespace cf {
namespace {

class Polygons : public testing::PatternTest {
protected:
    GameObject* laserTemplate() {
        GameObject* t = makeTemplate("laser");
        addTo<SpriteRenderer>(*t)->sprite = SpriteRef{"laser_red"};
        auto* l = addTo<LaserMove>(*t);
        l->waitTime = 0.2f;
        l->activeTime = 0.1f;
        l->startScaleX = l->finalScaleX = 1;
        l->length = 10;
        return t;
    }
};

// The full heading, z included (the fixture's `heading` is the plane's part).
Vec3 heading3(const GameObject* o) { return o->transform.up(); }

TEST_F(Polygons, SquareCornersSidesAndOutwardHeadings) {
    const auto c = curve::squareCorners(0);
    const Vec3 want[5] = {{1, -1, 0}, {1, 1, 0}, {-1, 1, 0}, {-1, -1, 0}, {1, -1, 0}};
    for (int k = 0; k < 5; ++k) EXPECT_NEAR(glm::length(c[k] - want[k]), 0, 1e-5) << k;
    // Side 0 is the right side heading right, then the top heading up, the left, the bottom.
    const Vec3 out[4] = {{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}};
    for (int k = 0; k < 4; ++k) {
        const Vec3 h = quatFromZ(curve::squareSideTurn(0, k)) * Vec3{0, 1, 0};
        EXPECT_NEAR(glm::length(h - out[k]), 0, 1e-5) << k;
        EXPECT_NEAR(glm::length(curve::squareSidePoint(c, k, 1, 2) - out[k]), 0, 1e-5)
            << "the middle of side " << k;
    }
    const auto turned = curve::squareCorners(30);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(glm::length(turned[k]), 1.4142135f, 1e-5);
}

TEST_F(Polygons, SquareVolleysHoldFourTimesShotNumPlusOneAndGrowAfterEveryFifth) {
    struct Case {
        int shotNum;
        std::vector<int> volleys;  // bullets of volleys 1 to 6
    };
    for (const Case& c : {Case{1, {8, 8, 8, 8, 8, 12}}, Case{2, {12, 12, 12, 12, 12, 16}},
                          Case{3, {16, 16, 16, 16, 16, 20}}}) {
        auto* s = enemy<SquareDnmk>();
        s->bullet = stillShot();
        s->shotBlank = 1;
        s->shotNum = c.shotNum;
        s->isRoot = true;
        GameObject* e = spawn();
        frames(2);  // the first volley leaves as soon as the routine runs
        const auto& list = e->getComponent<BulletPool>()->poolBulletList[0];
        int before = 0;
        for (size_t v = 0; v < c.volleys.size(); ++v) {
            const int now = active(list);
            EXPECT_EQ(now - before, c.volleys[v])
                << "shotNum " << c.shotNum << ", volley " << v + 1;
            // Every bullet of a volley heads away from the square's centre, and every corner
            // holds two of them.
            std::set<std::pair<long, long>> corners;
            for (int i = before; i < now; ++i) {
                const Vec3 p = list[i]->transform.position();
                EXPECT_GT(glm::dot(p, heading3(list[i])), 0.99f) << "outward";
                if (std::fabs(glm::length(p) - 1.4142135f) < 1e-4f) {
                    corners.insert({std::lround(p.x * 1000), std::lround(p.y * 1000)});
                }
            }
            EXPECT_EQ(corners.size(), 4u);
            before = now;
            frames(50);
            const float turn = e->transform.angleZ();
            EXPECT_NEAR(turn, std::round(turn), 1e-3) << "the root turns by whole degrees";
            EXPECT_LT(turn, 90);
        }
        for (GameObject* b : list) b->setActive(false);
        engine->destroy(e);
        frames(1);
    }
}

TEST_F(Polygons, APairFiresAlternatelyHalfAnIntervalApart) {
    auto* root = enemy<SquareDnmk>();
    root->bullet = stillShot();
    root->shotBlank = 2;
    root->shotNum = 1;
    root->isRoot = true;
    auto* follower = enemy<SquareDnmk>(pending);
    follower->bullet = stillShot();
    follower->shotBlank = 2;
    follower->shotNum = 1;
    GameObject* e = spawn();
    const auto& rootPool = e->getComponent<BulletPool>()->poolBulletList;
    const auto& followerPool = e->child(0)->getComponent<BulletPool>()->poolBulletList;
    std::vector<int> rootFrames, followerFrames;
    int r = 0, f = 0;
    for (int frame = 1; frame <= 300; ++frame) {
        frames(1);
        const auto& rootList = rootPool[0];
        const auto& followerList = followerPool[0];
        if (active(rootList) != r) rootFrames.push_back(frame);
        if (active(followerList) != f) followerFrames.push_back(frame);
        r = active(rootList);
        f = active(followerList);
    }
    // At dt 0.02 the routines start in frame 2: the root then fires at 0, 2, 4 s, the follower
    // at 1, 3, 5 s from there.
    EXPECT_EQ(rootFrames, (std::vector<int>{2, 102, 202}));
    EXPECT_EQ(followerFrames, (std::vector<int>{52, 152, 252}));
}

TEST_F(Polygons, LatticeRowsCountsAndLaserSteps) {
    struct Case {
        float length;
        int rows, perRow, laserSteps;
    };
    for (Case c : {Case{1, 13, 12, 19}, Case{1 - 0.2f, 16, 15, 24}, Case{20, 2, 1, 0},
                   Case{0, 0, 0, 0}, Case{-1, 0, 0, 0}}) {
        const curve::Lattice l = curve::lattice(11.5f, c.length);
        EXPECT_EQ(l.rows, c.rows) << c.length;
        EXPECT_EQ(l.perRow, c.perRow) << c.length;
        EXPECT_EQ(l.laserSteps, c.laserSteps) << c.length;
    }
    const Vec3 origin{-5.75f, 5.75f, 0};
    const float h = 1.7320508f * 0.5f;
    for (int i = 0; i < 4; ++i) {
        const Vec3 p = curve::latticeRowStart(origin, 1, i % 2 == 0 ? -1 : 1, i);
        EXPECT_NEAR(p.x, i % 2 == 0 ? -5.5f : -6.0f, 1e-5) << i;
        EXPECT_NEAR(p.y, 5.75f - i * h, 1e-5) << i;
    }
    const auto first = curve::latticeLasers(11.5f, 1, 19, 0);
    const Vec3 want[3] = {{-5.75f, 5.75f, 0}, {4.5f, 5.75f, 0}, {-5.5f, 5.75f, 0}};
    for (int l = 0; l < 3; ++l) EXPECT_NEAR(glm::length(first[l] - want[l]), 0, 1e-5) << l;
}

TEST_F(Polygons, LatticeCycleLaysTheRowsSweepsTheLasersAndGetsFiner) {
    auto* p = enemy<seisankakukeiDnmk>();
    p->bullet = stillShot(4);
    // The lattice is wider than the screen: keep its bullets in bounds so that all are seen.
    p->bullet->getComponent<BulletMove>()->leftdown = Vec2{-20, -20};
    p->bullet->getComponent<BulletMove>()->rightup = Vec2{20, 20};
    p->laser = laserTemplate();
    p->shotDelay = 0.1f;
    p->laserDelay = 1.9f;  // 0.1 s a step at length 1
    p->shotBlank = 1;
    p->length = 1;
    GameObject* e = spawn();
    const auto& pool = e->getComponent<BulletPool>()->poolBulletList;
    frames(66);  // 13 rows, 0.1 s apart, from frame 2
    EXPECT_EQ(active(pool[0]), 156);
    // Row 1's first bullet: shifted left by a quarter, one triangle height down.
    EXPECT_NEAR(pool[0][12]->transform.position().x, -6.0f, 1e-4);
    EXPECT_NEAR(pool[0][12]->transform.position().y, 5.75f - 0.8660254f, 1e-4);
    frames(2);  // the sweep's first step
    ASSERT_EQ(pool[1].size(), 3u);
    std::set<int> turns;
    for (GameObject* l : pool[1])
        turns.insert(static_cast<int>(std::lround(l->transform.angleZ())));
    EXPECT_EQ(turns, (std::set<int>{270, 210, 150})) << "along a row and the two 60-degree lines";
    frames(98);   // the rest of the 19 steps
    frames(100);  // the pause, a random turn of the whole enemy, and the next cycle's rows
    EXPECT_NEAR(e->getComponent<seisankakukeiDnmk>()->length, 0.8f, 1e-5);
    const float turn = e->transform.angleZ();
    EXPECT_GE(turn, 270);
    EXPECT_NEAR(turn, std::round(turn), 1e-3);
    frames(100);
    EXPECT_EQ(active(pool[0]), 16 * 15) << "the finer lattice; the first one is gone";
}

TEST_F(Polygons, TriCirTracesEachCircleOnceACycleThirtyDegreesApart) {
    auto* t = enemy<TriCir>();
    t->bullet = stillShot();
    t->radius = {1, 2, 3};
    t->angles = {0, 90, -90};
    t->speed = 10;
    t->shotDelay = 0.02f;  // a step a frame
    t->shotBlank = 1;
    GameObject* e = spawn();
    frames(48);  // n = 0, 10, … 450: 46 steps from frame 2; n = 460 ends the cycle
    const auto& list = e->getComponent<BulletPool>()->poolBulletList[0];
    ASSERT_EQ(active(list), 108) << "36 bullets on each of the three circles";
    EXPECT_EQ(e->getComponent<TriCir>()->speed, 9) << "the next cycle steps more finely";
    int perCircle[3] = {0, 0, 0};
    for (GameObject* b : list) {
        const Vec3 p = b->transform.position() - Vec3{0, 2, 0};
        const int k = static_cast<int>(std::lround(glm::length(p))) - 1;
        ASSERT_GE(k, 0);
        ASSERT_LT(k, 3);
        ++perCircle[k];
        // Heading: the counter-clockwise tangent turned by the circle's extra angle.
        const float n = std::atan2(p.y, p.x) * kRadToDeg;
        const Vec3 want = quatFromZ(t->angles[k] + n) * Vec3{0, 1, 0};
        EXPECT_NEAR(glm::length(heading3(b) - want), 0, 1e-3);
    }
    EXPECT_EQ(perCircle[0], 36);
    EXPECT_EQ(perCircle[1], 36);
    // Circle 1 starts 30 degrees behind: its first bullet is the fourth of the cycle.
    EXPECT_NEAR(glm::length(list[4]->transform.position() - curve::circlePoint(2, 0)), 0, 1e-5);
    EXPECT_NEAR(glm::length(list[0]->transform.position() - Vec3{1, 2, 0}), 0, 1e-5);
}

TEST_F(Polygons, BrokenTuningIsReportedWhenTheSceneLoads) {
    writeAsset("prefabs/bullets/dot.json", R"({"name": "dot", "components": [
        {"type": "BulletMove"}]})");
    writeAsset("prefabs/bullets/beam.json", R"({"name": "beam", "components": [
        {"type": "SpriteRenderer"}, {"type": "LaserMove", "startScaleX": 1, "finalScaleX": 1,
        "length": 10}]})");
    struct Case {
        const char* component;
        const char* field;  // "" when the tuning is fine
    };
    const Case cases[] = {
        {R"({"type": "SquareDnmk", "bullet": {"prefab": "bullets/dot"}, "shotNum": 0})",
         "SquareDnmk.shotNum"},
        {R"({"type": "SquareDnmk", "bullet": {"prefab": "bullets/dot"}, "shotNum": 4,
             "firstWait": -1})",
         "SquareDnmk.firstWait"},
        // 1.4 shrinks to 0 by the eighth cycle, well within the stage at these waits.
        {R"({"type": "seisankakukeiDnmk", "bullet": {"prefab": "bullets/dot"},
             "laser": {"prefab": "bullets/beam"}, "length": 1.4, "shotDelay": 0.01})",
         "seisankakukeiDnmk.length"},
        {R"({"type": "seisankakukeiDnmk", "bullet": {"prefab": "bullets/dot"},
             "laser": {"prefab": "bullets/beam"}, "length": 25, "shotBlank": 20})",
         "seisankakukeiDnmk.length"},
        {R"({"type": "seisankakukeiDnmk", "bullet": {"prefab": "bullets/dot"},
             "laser": {"prefab": "bullets/dot"}, "length": 1.4, "shotBlank": 10})",
         "seisankakukeiDnmk.laser"},
        {R"({"type": "seisankakukeiDnmk", "bullet": {"prefab": "bullets/dot"},
             "laser": {"prefab": "bullets/beam"}, "length": 1.4, "shotBlank": 10})",
         ""},
        {R"({"type": "TriCir", "bullet": {"prefab": "bullets/dot"}, "radius": [1, 2],
             "angles": [0], "speed": 5, "shotDelay": 1})",
         "TriCir.angles"},
        {R"({"type": "TriCir", "bullet": {"prefab": "bullets/dot"}, "radius": [1],
             "angles": [0], "speed": 3, "shotDelay": 0.01})",
         "TriCir.speed"},
    };
    for (const Case& c : cases) {
        const std::string m =
            loadError(R"({"type": "Enemy"}, {"type": "BulletPool"}, )" + std::string(c.component));
        if (*c.field == 0) {
            EXPECT_EQ(m, "") << c.component;
        } else {
            EXPECT_NE(m.find("Bad.json: Stage/Emitter: " + std::string(c.field)), std::string::npos)
                << m;
        }
    }
}

}  // namespace
}  // namespace cf
