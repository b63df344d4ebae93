// Trochoids: the emitter's path, the chord bullets and their quickening interval, the border
// pattern's bearings from the world origin and its radius from A and B, and the bullets turned
// by the curve's angle.

#include <gtest/gtest.h>

#include <cmath>

#include "patterns/coefficients.h"
#include "patterns/pattern_fixture.h"
#include "patterns/trochoid.h"
#include "platform/core/time.h"

namespace cf {
namespace {

// These tests spawn trochoid emitters far from any reachable ship and compare their positions,
// bullets and routines with the curve worked out independently in the test. The template goes into
// pending through enemyTemplate() or enemy(), mover() adds the curve to it, and spawn() creates
// the running copy, in that order. kind(n) gives the bullets of one kind in the order fired, and a
// running index into it picks out those that are new in a frame. For the border pattern, kind 0 is
// the inward bullets and kind 1 the outward ones.
class Trochoids : public testing::PatternTest {
protected:
    // Far below the play field: no bullet reaches it.
    Trochoids() : PatternTest(kShipOutOfReach) {}

    // Adds to the current pending template, so it has to follow enemyTemplate() and come before
    // spawn(). The border tests use the returned pointer to switch the mover off.
    TrochoidMove* mover(float teien, float douen, float drawRadi, float speed, bool gaiTro) {
        auto* m = addTo<TrochoidMove>(*pending);
        m->teien = teien;
        m->douen = douen;
        m->drawRadi = drawRadi;
        m->speed = speed;
        m->gaiTro = gaiTro;
        return m;
    }
};

TEST_F(Trochoids, TheEmitterRunsTheCurveCentredTwoRadiiLeftOfWhereItStarts) {
    struct Case {
        const char* what;
        float R, r, d;
        bool epi;
    };
    // With r = R rolling inside, a below is 0 and both angles drop out, leaving the fixed point
    // (d, 0) from the centre, here (1.1, 1) in the world.
    for (const Case& c :
         {Case{"epitrochoid", 1, 0.25f, 0.5f, true}, Case{"hypotrochoid", 2, 0.5f, 0.8f, false},
          Case{"inside, r = R: standing still", 1, 1, 0.6f, false}}) {
        enemyTemplate();
        mover(c.R, c.r, c.d, 3, c.epi);
        // The curve's centre is the start less 2R in x: for R = 1 the start is 2.5 and the centre
        // 0.5.
        GameObject* e = spawn({2 * c.R + 0.5f, 1, 0});  // centre (0.5, 1)
        TrochoidMove* tm = e->getComponent<TrochoidMove>();
        for (int k = 0; k < 240; ++k) {
            frames(1);
            // Placed at th = 3k, then th moved on by one step.
            const float t = 3.0f * static_cast<float>(k) * kDegToRad;
            // The distance between the two circles' centres, which also sets the pen's rate a / r.
            // For R = 1 and r = 0.25 outside it is 1.25, so the pen turns 5 times as fast as th.
            const float a = c.epi ? c.R + c.r : c.R - c.r;
            const float x = a * std::cos(t) + (c.epi ? -1 : 1) * c.d * std::cos(a / c.r * t);
            const float y = a * std::sin(t) - c.d * std::sin(a / c.r * t);
            const Vec3 p = e->transform.position();
            ASSERT_NEAR(p.x, 0.5f + x, 1e-4) << c.what << " step " << k;
            ASSERT_NEAR(p.y, 1 + y, 1e-4) << c.what << " step " << k;
            // One step ahead of the position just compared, because the emitter is placed first
            // and th advances afterwards.
            ASSERT_FLOAT_EQ(tm->GetAngle(), 3.0f * static_cast<float>(k + 1));
        }
        engine->destroy(e);
        frames(1);
    }
}

TEST_F(Trochoids, ChordBulletsLeaveFromTheMidpointAlongTheWayTheEmitterWent) {
    auto* p = enemy<Trochoid3Dnmk>();
    p->bullet = stillShot();
    p->shotDelay = 0.1f;  // five frames
    GameObject* e = spawn();
    // The test drives the emitter itself and keeps its track, since a bullet depends on where the
    // emitter stood five frames earlier as well as now.
    std::vector<Vec3> at;  // where the emitter stood when each frame's routines ran
    for (int f = 0; f < 60; ++f) {
        const float t = static_cast<float>(f) * 0.02f;
        // Standing still for the first half second, then along a parabola.
        const Vec3 posi = f < 25 ? Vec3{1, 1, 0} : Vec3{t - 0.5f, 2 * (t - 0.5f) * (t - 0.5f), 0};
        e->transform.setPosition(posi);
        at.push_back(posi);
        frames(1);
    }
    const auto& shots = kind(0);
    ASSERT_FALSE(shots.empty());
    int still = 0, moving = 0;
    for (const GameObject* b : shots) {
        const Vec3 c = b->transform.position();
        bool matched = false;
        // Starts at 5 because the chord reaches back five frames. A bullet is identified by its
        // place alone: from (0, 0) to (0.1, 0.02) it would sit at (0.05, 0.01).
        for (size_t f = 5; f < at.size() && !matched; ++f) {
            if (glm::length((at[f - 5] + at[f]) / 2.0f - c) > 1e-5) continue;
            matched = true;
            const Vec3 chord = at[f] - at[f - 5];
            // An exact comparison is enough, since both ends are the same constant while the
            // emitter stands still.
            if (glm::length(chord) == 0) {
                // No way to tell the heading: atan2(0, 0) = 0, turned by 90, heading left.
                EXPECT_NEAR(b->transform.angleZ(), 90, 1e-3);
                ++still;
            } else {
                EXPECT_NEAR(glm::dot(heading(b), glm::normalize(Vec2(chord))), 1, 1e-4);
                ++moving;
            }
        }
        EXPECT_TRUE(matched) << "a bullet off every chord, at " << c.x << ", " << c.y;
    }
    // Makes sure both branches above were really exercised.
    EXPECT_GT(still, 0);
    EXPECT_GT(moving, 0);
}

TEST_F(Trochoids, TheChordIntervalIsShortenedAtTenAndTwentySeconds) {
    auto* p = enemy<Trochoid3Dnmk>();
    p->bullet = stillShot();
    p->shotDelay = 0.5f;
    Trochoid3Dnmk* chords = spawn()->getComponent<Trochoid3Dnmk>();
    std::vector<double> fired;
    size_t seen = 0;
    while (fired.empty() || fired.back() < 26) {
        // Steps of 0.01 s instead of the usual 0.02, so that 0.35 and 0.28 can be told apart
        // within the tolerance.
        frames(1, 0.01);
        for (; seen < kind(0).size(); ++seen) fired.push_back(Time::time());
    }
    // Nothing at the start: the first bullet leaves one interval after it.
    const double start = fired.front() - 0.5;
    for (size_t i = 1; i < fired.size(); ++i) {
        const double a = fired[i - 1] - start, b = fired[i] - start;
        // The expected gap is 0.5 s, then 0.5 * 0.7 = 0.35, then 0.35 * 0.8 = 0.28. A gap that
        // spans the 10 s or 20 s mark may be of either length, so it gets -1 and is not checked.
        const double want = b < 10 ? 0.5 : (a > 10.01 && b < 20) ? 0.35 : a > 20.01 ? 0.28 : -1;
        if (want > 0) {
            EXPECT_NEAR(b - a, want, 0.015) << "from " << a;
        }
    }
    // The factors are applied to the field itself and once each: a repeated one would leave it
    // below 0.28.
    EXPECT_FLOAT_EQ(chords->shotDelay, 0.5f * 0.7f * 0.8f);
}

TEST_F(Trochoids, TheBorderTakesItsRadiusFromAAndBAndAimsFromTheWorldOrigin) {
    struct Case {
        int a, b;
        float douen;
    };
    for (const Case& c : {Case{2, 5, 0.95f}, Case{10, 10, 1.8f}}) {
        ChangeableCoefficient::KeisuA = c.a;
        ChangeableCoefficient::KeisuB = c.b;
        enemyTemplate();
        // The 0.5 given here for douen is a placeholder that TrochoidBorder overwrites from A and
        // B.
        TrochoidMove* m = mover(1, 0.5f, 0.4f, 2.5f, true);
        // The mover waits disabled until the border has set its radius and enables it on the first
        // frame, as the checks around frames(1) show.
        m->setEnabled(false);
        auto* p = addTo<TrochoidBorder>(*pending);
        p->bullet = {stillShot(), stillShot()};
        p->outShotDelay = 0.1f;
        p->inShotDelay = 0.04f;
        p->inShotBlank = 0.3f;
        p->shotTime = 4;
        // With the curve's centre away from the world origin, a bearing taken from the centre
        // would fail the direction checks below.
        GameObject* e = spawn({2.5f, 0.5f, 0});  // centre (0.5, 0.5): off the world origin
        TrochoidMove* tm = e->getComponent<TrochoidMove>();
        EXPECT_FALSE(tm->enabled());
        frames(1);
        EXPECT_TRUE(tm->enabled());
        EXPECT_FLOAT_EQ(tm->douen, c.douen) << c.a << ", " << c.b;
        frames(200);
        ASSERT_GT(kind(0).size(), 4u);
        ASSERT_GT(kind(1).size(), 4u);
        // Inward bullets start at the emitter, so the way back to the origin is -q.
        for (const GameObject* in : kind(0)) {
            const Vec2 q(in->transform.position());
            EXPECT_NEAR(glm::dot(heading(in), -glm::normalize(q)), 1, 1e-4) << "at the origin";
        }
        // Outward bullets start on a circle of radius 2.8 about the world origin, not at the
        // emitter, and point away from it.
        for (const GameObject* out : kind(1)) {
            const Vec2 q(out->transform.position());
            EXPECT_NEAR(glm::length(q), 2.8f, 1e-4) << "on the ring";
            EXPECT_NEAR(glm::dot(heading(out), glm::normalize(q)), 1, 1e-4) << "away from it";
        }
        engine->destroy(e);
        frames(1);
    }
}

TEST_F(Trochoids, OnTheOriginTheBorderBearingIsZero) {
    // A = 2, B = 5 make r = 0.95; rolling inside R = 0.95 with d = 0 holds the emitter on the
    // world origin.
    enemyTemplate();
    mover(0.95f, 1, 0, 1, false)->setEnabled(false);
    auto* p = addTo<TrochoidBorder>(*pending);
    p->bullet = {stillShot(), stillShot()};
    p->outShotDelay = 0.2f;
    p->inShotDelay = 0.1f;
    p->inShotBlank = 0.2f;
    p->shotTime = 2;
    // Starting at 2R = 1.9 puts the centre at x = 0. With R - r = 0 and d = 0 the position is
    // exactly the origin, which is why it can be compared with == below.
    GameObject* e = spawn({0.95f + 0.95f, 0, 0});
    // The first outward bullet at 0.5 s, the first inward one at 1 s.
    while (kind(1).empty()) frames(1);
    const double firstOut = Time::time();
    EXPECT_TRUE(kind(0).empty());
    while (kind(0).empty()) frames(1);
    EXPECT_NEAR(Time::time() - firstOut, 0.5, 1e-3);
    EXPECT_EQ(e->transform.position(), Vec3(0, 0, 0));
    // atan2(0, 0) is 0, so the inward bullet turns to 0 + 90 = 90. The outward one sits at bearing
    // 0 on the ring, (2.8, 0), and faces 0 - 90, read back as 270.
    EXPECT_NEAR(kind(0).front()->transform.angleZ(), 90, 1e-3) << "inward: heading left";
    const GameObject* out = kind(1).front();
    EXPECT_NEAR(glm::length(out->transform.position() - Vec3(2.8f, 0, 0)), 0, 1e-5);
    EXPECT_NEAR(out->transform.angleZ(), 270, 1e-3) << "outward: heading right";
}

TEST_F(Trochoids, BothBorderRoutinesEndWhenThePlayEnds) {
    enemyTemplate();
    mover(1, 0.5f, 0.4f, 2, true)->setEnabled(false);
    auto* p = addTo<TrochoidBorder>(*pending);
    p->bullet = {stillShot(), stillShot()};
    p->outShotDelay = 0.1f;
    p->inShotDelay = 0.05f;
    p->inShotBlank = 0.5f;
    p->shotTime = 3;
    GameObject* e = spawn();
    Enemy* enemy = e->getComponent<Enemy>();
    frames(100);
    // Both routines must still be alive here, or finding them done later would say nothing about
    // the flag.
    EXPECT_TRUE(enemy->ien.running());
    EXPECT_TRUE(enemy->ien2.running());
    Enemy::canEnemyMove = false;
    frames(60);  // a burst and a pause at most
    EXPECT_TRUE(enemy->ien.done()) << "OutShot";
    EXPECT_TRUE(enemy->ien2.done()) << "InShot";
    const size_t out = kind(1).size(), in = kind(0).size();
    // One more second shows that nothing is fired once the routines are done.
    frames(50);
    EXPECT_EQ(kind(1).size(), out);
    EXPECT_EQ(kind(0).size(), in);
}

TEST_F(Trochoids, StarAimerTurnsEachBulletByTheCurveAnglePlusItsOffset) {
    enemyTemplate();
    // Seven degrees a frame over 150 frames is 1050, enough for the angle to pass 360 more than
    // twice.
    mover(1, 0.3f, 0.5f, 7, true);  // th passes 360 within a second
    auto* p = addTo<StarAimer>(*pending);
    p->bullet = stillShot();
    p->shotDelay = 0.06f;
    p->shotAngle = 30;
    GameObject* e = spawn();
    TrochoidMove* tm = e->getComponent<TrochoidMove>();
    size_t seen = 0;
    for (int f = 0; f < 150; ++f) {
        frames(1);
        // A bullet is compared in the frame it appears, because th moves on 7 degrees a frame and
        // would no longer match afterwards.
        for (; seen < kind(0).size(); ++seen) {
            // The curve angle keeps growing while the bullet's is read within one turn: 343 + 30 =
            // 373 is expected as 13.
            const float want = std::fmod(tm->GetAngle() + 30, 360.0f);
            EXPECT_NEAR(kind(0)[seen]->transform.angleZ(), want, 2e-2) << "bullet " << seen;
        }
    }
    // Guards against a loop that compared few bullets or none.
    EXPECT_GT(seen, 20u);
    EXPECT_GT(tm->GetAngle(), 1000) << "never wrapped";
}

}  // namespace
}  // namespace cf
