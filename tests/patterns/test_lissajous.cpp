// Lissajous figures: the emitter's place on the figure, fixed to the clock since launch; the
// turrets placed 0.05 s after the start and every `placeDelay` after that; the rings' whole-degree
// spacing from a random offset; tuning outside the turrets' limits caught when the scene loads.

#include <gtest/gtest.h>

#include <cmath>

#include "pattern_fixture.h"
#include "patterns/lissajous.h"
#include "patterns/lissajous_curve.h"
#include "platform/core/time.h"

namespace cf {
namespace {

class Lissajous : public testing::PatternTest {
protected:
    GameObject* turret(int wayNumber, float shotDelay) {
        GameObject* t = makeTemplate("turret");
        auto* s = addTo<LissajousShooter>(*t);
        s->wayNumber = wayNumber;
        s->shotDelay = shotDelay;
        return t;
    }
    int turrets() {
        int n = 0;
        engine->forEach<LissajousShooter>(
            [&](LissajousShooter& s) { n += !s.gameObject().isTemplate(); });
        return n;
    }
};

TEST_F(Lissajous, TheFigureAndTheRingSpacing) {
    struct Case {
        float t;
        Vec3 at;
    };
    const Vec2 angle{3, 2}, size{2, 4};
    const float q = 3.14159265f / 6;  // a quarter period along x at rate 3
    for (Case c : {Case{0, {0, 4, 0}}, Case{q, {2, 4 * std::cos(2 * q), 0}},
                   Case{2 * q, {0, 4 * std::cos(4 * q), 0}}}) {
        EXPECT_NEAR(glm::length(curve::lissajous(c.t, 1, angle, size) - c.at), 0, 1e-5) << c.t;
    }
    EXPECT_NEAR(curve::lissajous(1, 0.5f, angle, size).x, 2 * std::sin(1.5f), 1e-6)
        << "timeKeisu scales both axes";
    struct Ring {
        int way, spacing;
    };
    for (Ring r : {Ring{7, 51}, Ring{360, 1}, Ring{1, 360}, Ring{0, 0}, Ring{361, 0}}) {
        EXPECT_EQ(curve::ringSpacing(r.way), r.spacing) << r.way;
    }
}

TEST_F(Lissajous, TurretsArePlacedOnTheFigureFromTheFirstTwentiethOfASecond) {
    auto* p = enemy<LissajouDnmk>();
    p->bullet = stillShot();
    p->shooter = turret(4, 100);
    p->placeDelay = 0.5f;
    p->timeKeisu = 1;
    p->angleKeisu = {3, 2};
    p->sizeKeisu = {2, 3};
    spawn();
    // dt 0.02: the routine starts in frame 2 (t = 0.04); its 0.05 s wait ends at the first
    // frame at or past t = 0.09, frame 5.
    frames(4);
    EXPECT_EQ(turrets(), 0);
    frames(1);
    EXPECT_EQ(turrets(), 1);
    GameObject* first = nullptr;
    engine->forEach<LissajousShooter>([&](LissajousShooter& s) {
        if (!s.gameObject().isTemplate()) first = &s.gameObject();
    });
    // Placed where the emitter stood, on the figure at the frame's time.
    const float t = static_cast<float>(Time::time());
    EXPECT_NEAR(glm::length(first->transform.position() -
                            curve::lissajous(t, 1, p->angleKeisu, p->sizeKeisu)),
                0, 0.15f);
    frames(24);
    EXPECT_EQ(turrets(), 1);
    frames(1);
    EXPECT_EQ(turrets(), 2) << "placeDelay later";
}

TEST_F(Lissajous, ARingIsSpacedInWholeDegreesFromARandomOffset) {
    for (int way : {7, 360, 3}) {
        auto* p = enemy<LissajouDnmk>();
        p->bullet = stillShot();
        p->shooter = turret(way, 100);
        p->placeDelay = 100;
        GameObject* e = spawn();
        frames(6);  // the turret is placed and has fired its first ring
        const auto& list = e->getComponent<BulletPool>()->poolBulletList[0];
        const auto ring = activeOnes(list);
        ASSERT_EQ(static_cast<int>(ring.size()), way);
        const int s = 360 / way;
        const float o = ring[0]->transform.angleZ();
        EXPECT_LE(o, s - 1 + 1e-3f);
        EXPECT_NEAR(o, std::round(o), 1e-3);
        for (int i = 0; i < way; ++i) {
            EXPECT_NEAR(ring[i]->transform.angleZ(), o + s * i, 1e-2) << way << " #" << i;
        }
        if (way == 7) {
            EXPECT_NEAR(ring[0]->transform.angleZ() + 360 - ring[6]->transform.angleZ(), 54, 1e-2)
                << "the gap from the last back to the first";
        }
        if (way == 360) {
            EXPECT_NEAR(o, 0, 1e-3) << "no room for an offset";
        }
        for (GameObject* b : list) b->setActive(false);
        engine->forEach<LissajousShooter>([&](LissajousShooter& s) {
            if (!s.gameObject().isTemplate()) engine->destroy(&s.gameObject());
        });
        engine->destroy(e);
        frames(1);
    }
}

TEST_F(Lissajous, BrokenTuningIsReportedWhenTheSceneLoads) {
    writeAsset("prefabs/bullets/dot.json", R"({"name": "dot", "components": [
        {"type": "BulletMove"}]})");
    struct Case {
        const char* turret;
        const char* placeDelay;
        const char* where;  // the file and object named, then the field
    };
    const Case cases[] = {
        {R"({"type": "LissajousShooter", "shotDelay": 1, "wayNumber": 0})", "1",
         "turret.json: turret: LissajousShooter.wayNumber"},
        {R"({"type": "LissajousShooter", "shotDelay": 1, "wayNumber": 361})", "1",
         "turret.json: turret: LissajousShooter.wayNumber"},
        {R"({"type": "LissajousShooter", "shotDelay": 0, "wayNumber": 6})", "1",
         "turret.json: turret: LissajousShooter.shotDelay"},
        {R"({"type": "LissajousShooter", "shotDelay": 1, "wayNumber": 6})", "0",
         "Bad.json: Stage/Emitter: LissajouDnmk.placeDelay"},
    };
    for (const Case& c : cases) {
        writeAsset("prefabs/bullets/turret.json",
                   std::string(R"({"name": "turret", "components": [)") + c.turret + "]}");
        const std::string m = loadError(
            std::string(R"({"type": "Enemy"}, {"type": "BulletPool"}, {"type": "LissajouDnmk",
                "shooter": {"prefab": "bullets/turret"}, "bullet": {"prefab": "bullets/dot"},
                "placeDelay": )") +
            c.placeDelay + "}");
        EXPECT_NE(m.find(c.where), std::string::npos) << m;
    }
}

}  // namespace
}  // namespace cf
