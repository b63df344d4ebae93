// Ellipses: the emitter's turn, the seven laps (Shot along the normals, Shot1 by the parameter
// with its one more bullet a lap) that end by themselves, and the swinging rings of Shot2.

#include <gtest/gtest.h>

#include <cmath>

#include "patterns/ellipse.h"
#include "patterns/ellipse_curve.h"
#include "patterns/pattern_fixture.h"
#include "platform/core/time.h"

namespace cf {
namespace {

// Runs an emitter round an ellipse and checks where it stands, when it fires and which way its
// bullets head. Each test calls enemyTemplate(), hangs a DaenMove and, where bullets are wanted, a
// DaenEvolute on the pending object, and only then spawns it. After that it steps frames of 0.02 s
// and compares the live object and its bullets, read by kind, with values worked out from the
// ellipse.
class Ellipses : public testing::PatternTest {
protected:
    // Far below the play field: no bullet reaches it.
    Ellipses() : PatternTest(kShipOutOfReach) {}

    // The emitter goes speed degrees further each frame, on half-axes x and y about centre. The
    // pointer is to the component on pending; running state such as ReturnN() is read from the
    // spawned object.
    DaenMove* mover(float speed, float x, float y, Vec3 centre = {0, 0, 0}) {
        auto* m = addTo<DaenMove>(*pending);
        m->speed = speed;
        m->xKeisu = x;
        m->yKeisu = y;
        m->syokiPosi = centre;
        return m;
    }
    DaenEvolute* laps(bool twin) {
        auto* p = addTo<DaenEvolute>(*pending);
        p->bullet = {stillShot()};
        // The second template is kind 1, which the rings use; the bullets fired on the ellipse are
        // kind 0.
        if (twin) p->bullet.push_back(stillShot());
        // One delay for each of the seven laps.
        p->shotDelay = {0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f};
        p->shotDelay2 = 0.5f;
        p->shotBlank = 0.3f;
        p->isShotBulet = twin;
        return p;
    }
};

TEST_F(Ellipses, ATurnTakes360OverSpeedSteps) {
    enemyTemplate();
    mover(2, 2, 1);
    GameObject* e = spawn();
    DaenMove* m = e->getComponent<DaenMove>();
    frames(1);
    EXPECT_NEAR(glm::length(e->transform.position() - Vec3(2, 0, 0)), 0, 1e-6) << "rightmost";
    // Frame f places the emitter at n = 2 (f - 1), so frame 46 stands at 90.
    frames(45);  // n = 90 placed
    EXPECT_NEAR(glm::length(e->transform.position() - Vec3(0, 1, 0)), 0, 1e-5);
    frames(135);  // n = 360 placed: a turn in 180 steps
    EXPECT_NEAR(glm::length(e->transform.position() - Vec3(2, 0, 0)), 0, 1e-5);
    // n moves on after the emitter is placed: 360 was used in frame 181 and 362 is waiting for the
    // next.
    EXPECT_FLOAT_EQ(m->ReturnN(), 362) << "never wrapped";
}

// Bullets of each lap, split where the pause of shotBlank falls between two bullets.
std::vector<std::vector<double>> lapsOf(const std::vector<double>& fired, double pause) {
    // Starts with one empty lap, so an emitter that never fired gives one lap of size 0, not none.
    std::vector<std::vector<double>> out(1);
    for (size_t i = 0; i < fired.size(); ++i) {
        if (i > 0 && fired[i] - fired[i - 1] > pause) out.emplace_back();
        out.back().push_back(fired[i]);
    }
    return out;
}

TEST_F(Ellipses, SevenLapsThenTheRoutineEndsAndShot1FiresOneMoreEachLap) {
    struct Run {
        std::vector<size_t> perLap;
        bool ended = false;
    };
    auto run = [&](bool twin) {
        enemyTemplate();
        mover(3, 2, 1);  // a turn in 2.4 s: 12 intervals of 0.2
        laps(twin);
        GameObject* e = spawn();
        std::vector<double> fired;
        size_t seen = 0;
        // 25 s: seven turns of 2.4 s take 16.8 s, which leaves room for the pauses between them.
        for (int frame = 0; frame < 25 * 50; ++frame) {
            frames(1);
            // Entries past seen are new this frame, so the clock now is their firing time.
            for (; seen < kind(0).size(); ++seen) fired.push_back(Time::time());
        }
        Run r;
        // 0.45 lies well above the 0.2 s between two bullets of a lap, so frame rounding cannot
        // split one.
        for (const auto& lap : lapsOf(fired, 0.45)) r.perLap.push_back(lap.size());
        // Read before the emitter is destroyed below.
        r.ended = e->getComponent<Enemy>()->ien.done();
        engine->destroy(e);
        frames(1);
        return r;
    };
    const Run normal = run(false);
    const Run byParameter = run(true);
    ASSERT_EQ(normal.perLap.size(), 7u) << "seven laps";
    ASSERT_EQ(byParameter.perLap.size(), 7u);
    EXPECT_TRUE(normal.ended) << "with canEnemyMove still true";
    EXPECT_TRUE(byParameter.ended);
    for (size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(byParameter.perLap[i], normal.perLap[i] + 1)
            << "lap " << i << ": Shot1 also fires the bullet at the full turn";
    }
}

TEST_F(Ellipses, ShotHeadsEachBulletAlongTheNormalOfTheTwoToOneEllipse) {
    enemyTemplate();
    mover(2.5f, 2, 1);
    // Replaces the 0.2 s delays: 0.06 s is three frames, or 7.5 degrees of n, dense enough for
    // over 40 bullets in 200 frames.
    laps(false)->shotDelay = {0.06f, 0.06f, 0.06f, 0.06f, 0.06f, 0.06f, 0.06f};
    spawn();
    frames(200);
    ASSERT_GT(kind(0).size(), 40u);
    for (const GameObject* b : kind(0)) {
        const Vec3 p = b->transform.position();
        EXPECT_NEAR(p.x * p.x / 4 + p.y * p.y, 1, 1e-4) << "fired on the ellipse";
        // The gradient of x²/4 + y² is (x/2, 2y), which points along (x, 4y), outwards.
        const Vec2 normal = glm::normalize(Vec2(p.x, 4 * p.y));
        // The bullet heads inwards on the right half and outwards on the left: at (2, 0) and at
        // (-2, 0) alike it flies left.
        EXPECT_NEAR(glm::dot(heading(b), normal), p.x > 0 ? -1 : 1, 1e-3) << p.x << ", " << p.y;
    }
}

TEST_F(Ellipses, Shot1TurnsByTheParameterAndShot2SwingsItsRings) {
    enemyTemplate();
    mover(2, 1.5f, 0.5f, {0, 1, 0});
    laps(true);
    GameObject* e = spawn();
    DaenMove* m = e->getComponent<DaenMove>();
    size_t seen = 0;
    for (int frame = 0; frame < 600; ++frame) {
        frames(1);
        for (; seen < kind(0).size(); ++seen) {
            // Compared in the frame of firing, since n has moved on by the next one; it passes 360
            // during the run, hence the fmod.
            EXPECT_NEAR(kind(0)[seen]->transform.angleZ(), std::fmod(m->ReturnN(), 360.0f), 1e-2);
        }
    }
    const auto& rings = kind(1);
    ASSERT_GE(rings.size(), 8u * 18);
    for (size_t r = 0; r < 18; ++r) {
        // s climbs by 16 a ring from -67 at ring 0 to 61 at ring 8, is back at -67 at ring 16, and
        // ring 17 starts the second swing.
        const float s = -67 + 16 * curve::pingPong(static_cast<float>(r), 8);
        for (size_t j = 0; j < 8; ++j) {
            const GameObject* b = rings[8 * r + j];
            const float m45 = 45.0f * static_cast<float>(j);
            const Vec3 at{2 * std::cos(m45 * kDegToRad), 2 * std::sin(m45 * kDegToRad), 0};
            EXPECT_NEAR(glm::length(b->transform.position() - at), 0, 1e-5) << "about the origin";
            // Angle 0 is up, so m45 + 90 points from the bullet to the origin and s is the swing
            // away from that line.
            EXPECT_NEAR(b->transform.angleZ(), std::fmod(s + m45 + 90 + 360, 360.0f), 1e-2)
                << "ring " << r << " bullet " << j;
        }
    }
    // The first ring 67 degrees clockwise of the line to the origin, the ninth 61 counter-.
    const Vec2 inwards = -Vec2(rings[0]->transform.position()) / 2.0f;
    EXPECT_NEAR(glm::dot(heading(rings[0]), inwards), std::cos(67 * kDegToRad), 1e-4);
    // Index 64 = 8 * 8 is bullet 0 of the ninth ring.
    EXPECT_NEAR(rings[64]->transform.angleZ(), 61 + 90, 1e-2);
}

}  // namespace
}  // namespace cf
