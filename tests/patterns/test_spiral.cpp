// Spirals: the Fermat cycle (five seconds of firing, the pause, the jump back with the trail
// wiped and restored three frames on) and the logarithmic sweep that stops firing at 30 s.

#include <gtest/gtest.h>

#include <cmath>

#include "patterns/pattern_fixture.h"
#include "patterns/spiral.h"
#include "patterns/spiral_curve.h"
#include "platform/components/trail_renderer.h"
#include "platform/core/time.h"

namespace cf {
namespace {

class Spirals : public testing::PatternTest {
protected:
    // Far below the play field: no bullet reaches it.
    Spirals() : PatternTest(kShipOutOfReach) {}
};

TEST_F(Spirals, FermatWindsOutForFiveSecondsPausesAndJumpsBackWithItsTrailWiped) {
    enemyTemplate();
    addTo<TrailRenderer>(*pending)->time = 2;
    auto* p = addTo<FermatVortex>(*pending);
    p->keisu = 40;
    p->angleKeisu = 2;
    p->bullet = stillShot();
    p->shotDelay = 0.3f;  // fifteen frames
    p->shotBlank = 1;
    p->trailTime = 4;
    GameObject* e = spawn();
    FermatVortex* f = e->getComponent<FermatVortex>();
    TrailRenderer* trail = e->getComponent<TrailRenderer>();
    std::vector<double> jumps;  // when `time` went back to 0
    std::vector<double> fired;  // when each bullet left
    std::vector<int> wipedFor;  // frames the trail stood at length 0, per jump
    float last = f->time;
    size_t seen = 0;
    for (int frame = 0; frame < 900; ++frame) {
        frames(1);
        if (f->time < last) {
            jumps.push_back(Time::time());
            EXPECT_NEAR(glm::length(e->transform.position()), 0, 1e-6) << "back on the origin";
            EXPECT_TRUE(trail->points().empty()) << "the old arm wiped";
            wipedFor.push_back(0);
        }
        if (!wipedFor.empty() && trail->time == 0) ++wipedFor.back();
        last = f->time;
        for (; seen < kind(0).size(); ++seen) {
            const GameObject* b = kind(0)[seen];
            fired.push_back(Time::time());
            const Vec3 q = b->transform.position();
            if (glm::length(q) < 1e-6) {
                EXPECT_NEAR(b->transform.angleZ(), 90, 1e-3) << "on the origin: heading left";
            } else {
                EXPECT_NEAR(glm::dot(heading(b), -glm::normalize(Vec2(q))), 1, 1e-4);
            }
            // On the spiral of the current cycle.
            EXPECT_NEAR(glm::length(Vec2(q) - curve::fermat(f->time - 0.02f, 40, 2)), 0, 1e-4);
        }
    }
    ASSERT_GE(jumps.size(), 2u);
    // A cycle from a jump: three frames (time counts on, to 0.06), a bullet at each check while
    // time is below 5 (0.06, 0.36, …, 4.86), the check at 5.16 that ends the stretch, 1 s of pause.
    EXPECT_NEAR(jumps[1] - jumps[0], 5.16 + 1, 1e-3);
    size_t inSecond = 0;
    for (double t : fired) inSecond += t > jumps[0] && t < jumps[1];
    EXPECT_EQ(inSecond, 17u);
    for (int w : wipedFor) EXPECT_EQ(w, 3) << "wiped for three frames";
    EXPECT_EQ(trail->time, 4) << "restored to trailTime";
}

TEST_F(Spirals, TheLogarithmicSweepGoesOutAndBackAndFiresForThirtySeconds) {
    auto* p = enemy<logarithmicVortex>();
    p->bullet = stillShot();
    p->shotDelay = 0.5f;
    p->keisu = 20;
    p->sisu = 0.1f;
    p->angleKeisu = 1;
    GameObject* e = spawn();
    Enemy* enemy = e->getComponent<Enemy>();
    double lastShot = 0;
    size_t seen = 0;
    float farthest = 0;
    double farthestAt = 0;
    for (int frame = 0; frame < 40 * 50; ++frame) {
        frames(1);
        const float r = glm::length(Vec2(e->transform.position()));
        if (r > farthest) {
            farthest = r;
            farthestAt = Time::time();
        }
        for (; seen < kind(0).size(); ++seen) {
            lastShot = Time::time();
            const Vec2 q(kind(0)[seen]->transform.position());
            EXPECT_NEAR(glm::dot(heading(kind(0)[seen]), -glm::normalize(q)), 1, 1e-4);
        }
    }
    EXPECT_NEAR(farthestAt, 15, 0.05) << "the far end of the sweep";
    EXPECT_NEAR(farthest, 20 * std::exp(1.5f) * kDegToRad, 1e-3);
    EXPECT_LT(lastShot, 30.05);
    EXPECT_GT(lastShot, 29.4);
    EXPECT_TRUE(enemy->ien.done()) << "the routine ended by itself";
    EXPECT_GT(glm::length(e->transform.position()), 0) << "and the emitter goes on moving";
}

TEST_F(Spirals, TheLogarithmicSweepHoldsItsFirstBulletForItsOpeningWait) {
    auto* p = enemy<logarithmicVortex>();
    p->bullet = stillShot();
    p->shotDelay = 0.1f;
    p->keisu = 20;
    p->sisu = 0.1f;
    p->angleKeisu = 1;
    p->firstWait = 0.5f;
    spawn();
    double firstShot = -1;
    for (int frame = 0; frame < 60 && firstShot < 0; ++frame) {
        frames(1);
        if (!kind(0).empty()) firstShot = Time::time();
    }
    // Counted from the pattern's start, which follows the spawn by a frame or two.
    EXPECT_GE(firstShot, 0.5);
    EXPECT_LT(firstShot, 0.56);
}

}  // namespace
}  // namespace cf
