// Rose curves: the emitter's path, Rose1's rows and their two-frame release through the shared
// trigger, and ChangeableRose's ratio A / B and its six-bullet volleys.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

#include "bullets/bullet_move.h"
#include "bullets/bullet_pool.h"
#include "bullets/modifiers.h"
#include "game_support.h"
#include "patterns/coefficients.h"
#include "patterns/rose.h"
#include "stage/enemy.h"

namespace cf {
namespace {

// These tests build an enemy template in code, add a rose component, spawn it and step the engine
// frame by frame, reading state back from the live copy's transform and BulletPool. Bullets are
// made with zero speed, so one read many frames later still shows where and at what angle it was
// laid. BulletMove::trigger and the two ChangeableCoefficient values are static and shared between
// objects, so the tests set or watch them around the spawn. Bullets are matched to volleys by
// their index in the pool's lists, which works as long as the bullets stay active and the lists
// just grow.
float turnBetween(float before, float after) {
    // Adding 540 (360 + 180) before fmod keeps its argument positive for differences above -540
    // and centres the result, giving a signed turn from -180 up to but not including 180. From 350
    // to 10: -340 + 540 = 200, less 180 is 20. Equal angles give 540 mod 360 = 180, less 180 is 0.
    return std::fmod(after - before + 540.0f, 360.0f) - 180.0f;
}

class Roses : public testing::GameTest {
protected:
    // Pass true when the test needs the bullet to react to the shared trigger; without
    // TriggerSpeed the row just lies where it was laid.
    GameObject* stillShot(bool withTrigger) {
        GameObject* t = makeTemplate("petal");
        auto* m = addTo<BulletMove>(*t);
        m->speed = {0};
        m->MinSpeed = {-1};
        m->MaxSpeed = {2};
        if (withTrigger) addTo<TriggerSpeed>(*t);
        return t;
    }
    // The caller still has to add the pattern component, and must tune it before instantiate,
    // since the spawned enemy is a separate object.
    GameObject* enemyTemplate() {
        GameObject* t = makeTemplate("Rose");
        addTo<Enemy>(*t);
        addTo<BulletPool>(*t);
        addTo<RoseMove>(*t);
        return t;
    }
    static int activeCount(const std::vector<GameObject*>& list) {
        int n = 0;
        for (GameObject* o : list) n += o->activeSelf();
        return n;
    }
};

TEST_F(Roses, DefaultRoseIsTheCircleOfDiameterOneThroughTheOriginIn180Frames) {
    GameObject* t = makeTemplate("Emitter");
    addTo<RoseMove>(*t);
    GameObject* e = engine->instantiate(*t);
    RoseMove* rm = e->getComponent<RoseMove>();
    frames(1);
    const float first = rm->ReturnAngle();
    // Positions keyed by whole degrees. This works because the angle starts at 0, checked after
    // the loop, and grows by one a frame, so the keys run from 0 to 180.
    std::map<int, Vec2> at;
    for (int k = 0; k <= 180; ++k) {
        const Vec3 p = e->transform.position();
        ASSERT_NEAR(p.z, -1, 1e-6);
        // r = sin θ is a circle of radius 0.5 about (0, 0.5). At 45 degrees r is 0.707, so the
        // point is (0.707 * 0.707, 0.707 * 0.707) = (0.5, 0.5), one of the points checked below.
        ASSERT_NEAR(glm::length(Vec2(p.x, p.y - 0.5f)), 0.5f, 1e-5) << "frame " << k;
        ASSERT_FLOAT_EQ(rm->ReturnAngle(), first + static_cast<float>(k));  // one degree a frame
        at[static_cast<int>(rm->ReturnAngle())] = Vec2(p);
        frames(1);
    }
    ASSERT_EQ(first, 0);
    EXPECT_NEAR(glm::length(at[45] - Vec2(0.5f, 0.5f)), 0, 1e-5);
    EXPECT_NEAR(glm::length(at[90] - Vec2(0, 1)), 0, 1e-5);
    EXPECT_NEAR(glm::length(at[135] - Vec2(-0.5f, 0.5f)), 0, 1e-5);
    EXPECT_NEAR(glm::length(at[180]), 0, 1e-5) << "closed";
}

TEST_F(Roses, Rose1LaysExactlyTimeMaxThenRaisesTheTriggerForTwoFrames) {
    // A timeMax of 0 lays nothing and must still raise the trigger; 1 is the shortest real row.
    for (int timeMax : {0, 1, 7}) {
        GameObject* t = enemyTemplate();
        auto* rose = addTo<Rose1>(*t);
        rose->bullet = stillShot(true);
        rose->timeMax = timeMax;
        GameObject* e = engine->instantiate(*t);
        BulletPool* pool = e->getComponent<BulletPool>();
        std::vector<int> laid;     // bullets out after each frame
        std::vector<bool> raised;  // the trigger after each frame
        for (int f = 0; f < 60; ++f) {
            frames(1);
            // The outer list can still be empty in the first frames, so it is tested before index
            // 0 is read.
            laid.push_back(pool->poolBulletList.empty() ? 0 : activeCount(pool->poolBulletList[0]));
            raised.push_back(BulletMove::trigger);
        }
        // One more bullet on each of timeMax consecutive frames, then none until the release.
        size_t firstLay = 0;
        while (firstLay < laid.size() && laid[firstLay] == 0) ++firstLay;
        size_t up = 0;
        while (up < raised.size() && !raised[up]) ++up;
        // An ASSERT, because raised[up + 1] and raised[up + 2] are read below and would run off
        // the end if the trigger never rose or rose too late.
        ASSERT_LT(up + 2, raised.size()) << "timeMax " << timeMax;
        EXPECT_EQ(laid[up], timeMax);
        if (timeMax > 0) {
            for (int c = 0; c < timeMax; ++c) {
                EXPECT_EQ(laid[firstLay + static_cast<size_t>(c)], c + 1) << "timeMax " << timeMax;
            }
            // 0.5 s of pause (25 frames here) from the last laying frame.
            EXPECT_NEAR(static_cast<double>(up - (firstLay + timeMax - 1)), 25, 1.5);
        }
        EXPECT_TRUE(raised[up + 1]) << "up for two frames";
        EXPECT_FALSE(raised[up + 2]);
        // The first row was released; a second one may be lying in wait by now.
        for (int c = 0; c < timeMax; ++c) {
            GameObject* b = pool->poolBulletList[0][static_cast<size_t>(c)];
            EXPECT_FLOAT_EQ(b->getComponent<BulletMove>()->element[2], 0.1f) << "released";
        }
        // The row is put away before the next timeMax so that it does not carry over. The loop
        // reads the pool after destroy, so it has to stay ahead of the next frame.
        engine->destroy(e);
        for (GameObject* b : pool->poolBulletList[0]) b->setActive(false);
        frames(1);
    }
}

TEST_F(Roses, Rose1BulletsHeadAlongTheReversePolarDirection) {
    GameObject* t = enemyTemplate();
    auto* rose = addTo<Rose1>(*t);
    rose->bullet = stillShot(false);
    // At one bullet a frame, 150 frames end before the row of 170 is full, so θ stays below 180
    // and no second row mixes in.
    rose->timeMax = 170;
    GameObject* e = engine->instantiate(*t);
    frames(150);
    const auto& row = e->getComponent<BulletPool>()->poolBulletList[0];
    ASSERT_GT(row.size(), 100u);
    for (GameObject* b : row) {
        const Vec3 p = b->transform.position();
        const float r = glm::length(Vec2(p));
        // Close to the centre p / r is ill-conditioned, and at r = 0 it would divide by zero.
        if (r < 0.05f) continue;
        // r = sin θ is positive for θ below 180: heading towards the centre.
        EXPECT_NEAR(glm::dot(Vec2(b->transform.up()), Vec2(p) / r), -1, 1e-3);
    }
}

TEST_F(Roses, TheTriggerIsLoweredByAnyBulletEnabled) {
    GameObject* t = enemyTemplate();
    auto* rose = addTo<Rose1>(*t);
    rose->bullet = stillShot(true);
    rose->timeMax = 3;
    engine->instantiate(*t);
    GameObject* other = makeTemplate("other");
    addTo<BulletMove>(*other);
    // Stops on the first raised frame. No frame runs between here and the last check, so the
    // trigger cannot have dropped by its own two-frame timing.
    for (int f = 0; f < 60 && !BulletMove::trigger; ++f) frames(1);
    ASSERT_TRUE(BulletMove::trigger);
    engine->instantiate(*other, {0, -2, 0}, quatFromZ(0));
    EXPECT_FALSE(BulletMove::trigger);
}

TEST_F(Roses, ChangeableRoseTakesTheRatioInFloatingPoint) {
    struct Case {
        int a, b;
        float keisu;
    };
    // Integer division would turn 2 / 5 and 1 / 3 into 0; 10 / 1 comes out the same either way.
    for (Case c : {Case{2, 5, 0.4f}, Case{10, 1, 10.0f}, Case{1, 3, 1.0f / 3.0f}}) {
        ChangeableCoefficient::KeisuA = c.a;
        ChangeableCoefficient::KeisuB = c.b;
        GameObject* t = enemyTemplate();
        auto* rose = addTo<ChangeableRose>(*t);
        rose->bullet = {stillShot(false), stillShot(false)};
        GameObject* e = engine->instantiate(*t);
        frames(1);
        EXPECT_FLOAT_EQ(e->getComponent<RoseMove>()->keisu, c.keisu) << c.a << "/" << c.b;
        ChangeableCoefficient::KeisuA = 7;  // read only when it starts
        frames(1);
        EXPECT_FLOAT_EQ(e->getComponent<RoseMove>()->keisu, c.keisu);
        engine->destroy(e);
        frames(1);
    }
}

TEST_F(Roses, ChangeableRoseFiresAnAimedStarAndOneFallingBullet) {
    GameObject* ship = engine->createObject("Ship");
    ship->setTag("Player");
    ship->transform.setPosition({0.5f, -3, 0});
    GameObject* t = enemyTemplate();
    t->getComponent<RoseMove>()->size = 2;
    auto* rose = addTo<ChangeableRose>(*t);
    rose->bullet = {stillShot(false), stillShot(false)};
    rose->shotDelay = 0.02f;  // a volley every step
    GameObject* e = engine->instantiate(*t);
    BulletPool* pool = e->getComponent<BulletPool>();
    // Long enough to give over 300 volleys, because the range checks at the end need both extremes
    // of the random offsets to have been drawn.
    frames(400);
    const auto& star = pool->poolBulletList[0];
    const auto& fall = pool->poolBulletList[1];
    ASSERT_GT(fall.size(), 300u);
    ASSERT_EQ(star.size(), 5 * fall.size()) << "six bullets a volley";
    std::set<int> offsets, falls;
    for (size_t v = 0; v < fall.size(); ++v) {
        const Vec3 p = fall[v]->transform.position();  // the emitter's place for this volley
        const float r = fall[v]->transform.angleZ();
        ASSERT_NEAR(r, std::round(r), 1e-3);
        falls.insert(static_cast<int>(std::lround(r)));
        const Vec3 d = p - ship->transform.position();
        // d points from the ship to the emitter, and adding 90 gives the angle whose up direction
        // points back at the ship. With the emitter straight above, atan2(1, 0) is 90 and the aim
        // is 180, straight down.
        const float aim = std::atan2(d.y, d.x) * kRadToDeg + 90;
        const float first = star[5 * v]->transform.angleZ();
        const float o = turnBetween(aim, first);
        ASSERT_NEAR(o, std::round(o), 2e-2) << "a whole offset";
        offsets.insert(static_cast<int>(std::lround(o)));
        // Volley v owns star[5v] to star[5v + 4], and its arms stand 360 / 5 = 72 degrees apart,
        // counted from the first.
        for (size_t j = 0; j < 5; ++j) {
            const Transform& arm = star[5 * v + j]->transform;
            EXPECT_NEAR(turnBetween(first + 72.0f * static_cast<float>(j), arm.angleZ()), 0, 1e-2);
            // 0.12 from the emitter along the arm's own right direction.
            EXPECT_NEAR(glm::length(arm.position() - (p + arm.right() * 0.12f)), 0, 1e-4);
        }
    }
    // The sets are ordered, so begin and rbegin are the smallest and largest offset seen.
    EXPECT_EQ(*offsets.begin(), -7);
    EXPECT_EQ(*offsets.rbegin(), 6) << "never 7";
    EXPECT_EQ(*falls.begin(), 175);
    EXPECT_EQ(*falls.rbegin(), 184) << "never 185";
}

}  // namespace
}  // namespace cf
