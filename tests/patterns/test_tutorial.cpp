// The tutorial's rings: the first at once, four more bullets each time, evenly spaced and turned
// by a whole random angle, and the end right after a ring once the enemy may not move.

#include <gtest/gtest.h>

#include <algorithm>

#include "bullets/bullet_move.h"
#include "bullets/bullet_pool.h"
#include "game_support.h"
#include "patterns/tutorial.h"
#include "stage/enemy.h"

namespace cf {
namespace {

class Rings : public testing::GameTest {
protected:
    GameObject* enemy(int num, float delay = 2) {
        GameObject* shot = makeTemplate("ring");
        addTo<BulletMove>(*shot);
        GameObject* t = makeTemplate("Tutorial");
        addTo<Enemy>(*t);
        addTo<BulletPool>(*t);
        auto* d = addTo<TutorialDnmk>(*t);
        d->bullet = {makeTemplate("unused"), shot};  // only the last kind is fired
        d->num = num;
        d->shotDelay = delay;
        GameObject* e = engine->instantiate(*t);
        pool = e->getComponent<BulletPool>();
        return e;
    }
    std::vector<GameObject*> active() const {
        std::vector<GameObject*> out;
        for (GameObject* o : pool->poolBulletList[1]) {
            if (o->activeSelf()) out.push_back(o);
        }
        return out;
    }
    BulletPool* pool = nullptr;
};

TEST_F(Rings, EachRingHoldsFourMoreEvenlySpacedAndTurnedByAWholeAngle) {
    enemy(4);
    frames(2);  // the enemy starts first and waits one frame for the pattern
    EXPECT_TRUE(pool->poolBulletList[0].empty());
    for (int ring = 0; ring < 3; ++ring) {
        const int n = 4 + 4 * ring;
        // The ring just fired still stands at (0, 2); the list keeps the firing order.
        std::vector<float> angles;
        for (GameObject* o : active()) {
            if (o->transform.position() == Vec3(0, 2, 0)) angles.push_back(o->transform.angleZ());
        }
        ASSERT_EQ(static_cast<int>(angles.size()), n) << "ring " << ring;
        float first = angles[0];
        EXPECT_NEAR(first, std::round(first), 1e-3) << "the turn is a whole number of degrees";
        for (int i = 0; i < n; ++i) {
            float expected = std::fmod(first + 360.0f / n * i, 360.0f);
            float diff = std::fabs(angles[static_cast<size_t>(i)] - expected);
            EXPECT_LT(std::min(diff, 360 - diff), 1e-2) << "ring " << ring << " bullet " << i;
        }
        frames(100);
    }
}

TEST_F(Rings, WithNoTurnFourBulletsHeadUpLeftDownAndRight) {
    // Find a seed whose first draw is 0, so the ring is not turned.
    uint64_t seed = 0;
    for (;; ++seed) {
        Random r(seed);
        if (r.range(0, 360) == 0) break;
    }
    Random::gameplay().seed(seed);
    enemy(4);
    frames(2);
    std::vector<float> angles;
    for (GameObject* o : active()) angles.push_back(o->transform.angleZ());
    ASSERT_EQ(angles.size(), 4u);
    EXPECT_NEAR(angles[0], 0, 1e-3);
    EXPECT_NEAR(angles[1], 90, 1e-3);
    EXPECT_NEAR(angles[2], 180, 1e-3);
    EXPECT_NEAR(angles[3], 270, 1e-3);
}

TEST_F(Rings, AnEmptyFirstRingThenFour) {
    enemy(0);
    frames(2);
    EXPECT_TRUE(active().empty());
    frames(100);
    EXPECT_EQ(active().size(), 4u);
}

TEST_F(Rings, EndsRightAfterARingOnceTheEnemyMayNotMove) {
    GameObject* e = enemy(4);
    frames(2);
    Enemy::canEnemyMove = false;
    frames(100);  // the pause ends: one more ring, then the routine ends
    EXPECT_EQ(pool->poolBulletList[1].size(), 12u);
    EXPECT_TRUE(e->getComponent<Enemy>()->ien.done());
    frames(300);
    EXPECT_EQ(pool->poolBulletList[1].size(), 12u);
}

}  // namespace
}  // namespace cf
