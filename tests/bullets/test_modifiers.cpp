// Bullet modifiers: the aim at the ship, the once-per-activation rules, the trigger's turns and
// acceleration, and the sine slide's target, its 101 moves and the trip off screen.

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "bullets/bullet_move.h"
#include "bullets/modifiers.h"
#include "game_support.h"

namespace cf {
namespace {

// A turn read from two angles in [0, 360), as the signed difference in (−180, 180].
float turnBetween(float before, float after) {
    float d = std::fmod(after - before + 540.0f, 360.0f) - 180.0f;
    return d == -180.0f ? 180.0f : d;
}

class Modifiers : public testing::GameTest {
protected:
    Modifiers() {
        ship = engine->createObject("Ship");
        ship->setTag("Player");
    }
    // A still bullet (speed 0) unless a modifier moves it.
    GameObject* shot(float speed = 0) {
        GameObject* t = makeTemplate("shot");
        addTo<BulletMove>(*t)->speed = {speed};
        return t;
    }
    GameObject* fire(GameObject& t, Vec3 at, float angle) {
        return engine->instantiate(t, at, quatFromZ(angle));
    }
    // What the pool does to hand a copy out again: place it, then activate it.
    static void refire(GameObject& o, Vec3 at, float angle) {
        o.setActive(false);
        o.transform.setPosition(at);
        o.transform.setRotation(quatFromZ(angle));
        o.setActive(true);
    }
    GameObject* ship = nullptr;
};

TEST_F(Modifiers, AimingBulletHeadsAtTheShipOncePerActivation) {
    struct Case {
        Vec3 bullet, ship;
        float heading;
    };
    const Case cases[] = {{{0, 2, 0}, {0, -3, 0}, 180},  // down
                          {{0, 0, 0}, {1, 0, 0}, 270},   // right
                          {{1, 1, 0}, {0, 0, 0}, 135}};  // down and to the left
    GameObject* t = shot();
    auto* aim = addTo<AimingBullet>(*t);
    aim->time = 0.1f;
    aim->speed = 3;
    GameObject* b = nullptr;
    for (const Case& c : cases) {
        ship->transform.setPosition(c.ship);
        if (!b) {
            b = fire(*t, c.bullet, 30);
        } else {
            refire(*b, c.bullet, 30);  // the routine starts afresh with the new activation
        }
        frames(4);  // 0.08 s: not yet
        EXPECT_NEAR(b->transform.angleZ(), 30, 1e-3);
        frames(2);
        EXPECT_NEAR(turnBetween(c.heading, b->transform.angleZ()), 0, 1e-3)
            << "from " << c.bullet.x << "," << c.bullet.y;
        EXPECT_FLOAT_EQ(b->getComponent<BulletMove>()->element[0], 3);
        // It acted once: the ship moving away later does not turn it again.
        ship->transform.setPosition(c.ship + Vec3{2, 2, 0});
        frames(10);
        EXPECT_NEAR(turnBetween(c.heading, b->transform.angleZ()), 0, 1e-3);
    }
}

TEST_F(Modifiers, AsteroidBulletTurnsByAWholeAngleOncePerActivation) {
    GameObject* t = shot();
    addTo<AsteroidBullet>(*t)->time = {0.2f};
    GameObject* b = fire(*t, {0, 0, 0}, 0);
    for (int activation = 0; activation < 3; ++activation) {
        frames(8);
        EXPECT_NEAR(b->transform.angleZ(), 0, 1e-3) << "turned before its delay";
        frames(4);
        const float a = b->transform.angleZ();
        EXPECT_NEAR(a, std::round(a), 1e-3);
        frames(30);
        EXPECT_NEAR(b->transform.angleZ(), a, 1e-3) << "turned twice in one activation";
        refire(*b, {0, 0, 0}, 0);
    }
}

TEST_F(Modifiers, RandomDownRefBouncesOncePerActivation) {
    GameObject* t = shot(5);  // 0.1 a step
    auto* ref = addTo<RandomDownRef>(*t);
    ref->angleRange = 0;  // an exact reversal
    ref->refPosiY = -1;
    GameObject* b = fire(*t, {0, 0, 0}, 180);
    BulletMove* bm = b->getComponent<BulletMove>();
    frames(11);  // crosses y = -1 heading down
    EXPECT_NEAR(b->transform.angleZ(), 0, 1e-3) << "reversed";
    frames(5);
    EXPECT_GT(b->transform.position().y, -1.05f);
    // Sent down across the line again in the same activation: no second bounce.
    bm->RotateChange(180);
    frames(15);
    EXPECT_NEAR(b->transform.angleZ(), 180, 1e-3);
    EXPECT_LT(b->transform.position().y, -1.3f);
    // A new activation re-arms it.
    refire(*b, {0, 0, 0}, 180);
    frames(11);
    EXPECT_NEAR(b->transform.angleZ(), 0, 1e-3);
}

TEST_F(Modifiers, DownRefTurnsEveryStepBelowTheBottomLine) {
    GameObject* t = shot(2.5f);  // 0.05 a step
    addTo<DownRef>(*t)->angle = 180;
    GameObject* b = fire(*t, {0, -4.7f, 0}, 180);
    frames(4);  // -4.9 reached in the fourth step: turned back up there
    EXPECT_NEAR(b->transform.angleZ(), 0, 1e-3);
    frames(20);
    EXPECT_TRUE(b->activeSelf());
    EXPECT_GT(b->transform.position().y, -4.0f);
}

TEST_F(Modifiers, TriggerSpeedTurnsFromMinusThreeToTwoAndSetsTheAcceleration) {
    GameObject* t = makeTemplate("row");
    auto* move = addTo<BulletMove>(*t);
    move->speed = {0};
    move->MinSpeed = {-1};
    move->MaxSpeed = {2};
    addTo<TriggerSpeed>(*t);
    GameObject* b = fire(*t, {0, 0, 0}, 0);
    BulletMove* bm = b->getComponent<BulletMove>();

    frames(10);  // trigger down: nothing happens
    EXPECT_NEAR(b->transform.angleZ(), 0, 1e-3);
    EXPECT_EQ(bm->element[2], 0);

    BulletMove::trigger = true;
    std::set<int> seen;
    double sum = 0;
    const int steps = 3000;
    for (int i = 0; i < steps; ++i) {
        const float before = b->transform.angleZ();
        b->transform.setPosition({0, 0, 0});  // keep it inside its bounds
        frames(1);
        const float turn = turnBetween(before, b->transform.angleZ());
        ASSERT_NEAR(turn, std::round(turn), 1e-2);
        seen.insert(static_cast<int>(std::lround(turn)));
        sum += turn;
    }
    EXPECT_EQ(seen, (std::set<int>{-3, -2, -1, 0, 1, 2})) << "never +3";
    EXPECT_NEAR(sum / steps, -0.5, 0.15);
    EXPECT_FLOAT_EQ(bm->element[2], 0.1f);
    // The acceleration works inside the window: 0.1 a step up to just past 2.
    EXPECT_NEAR(bm->element[0], 2.0f, 0.11f);
}

TEST_F(Modifiers, SinAimBulletSlidesOntoTheWaveInOneHundredAndOneMoves) {
    struct Case {
        bool vertical;
        Vec3 start, target;
    };
    const float off = 0.75f * std::sin(0.75f * 120 * kDegToRad);  // 0.75 at a quarter wave
    const Case cases[] = {{false, {0.75f, 1, 0}, {0.75f, 1 + off, 0}},
                          {true, {1, 0.75f, 0}, {1 + off, 0.75f, 0}},
                          {false, {1.5f, -2, 0}, {1.5f, -2, 0}}};  // a node: no slide
    EXPECT_NEAR(off, 0.75f, 1e-5);
    for (const Case& c : cases) {
        GameObject* t = shot();
        auto* wave = addTo<SinAimBullet>(*t);
        wave->isVertical = c.vertical;
        wave->waitTime = 0;
        wave->deleteTime = 0;
        GameObject* b = fire(*t, c.start, 0);
        EXPECT_NEAR(glm::length(b->getComponent<SinAimBullet>()->Expantion() - c.target), 0, 1e-4);
        frames(1);  // move 1, factor 0
        EXPECT_NEAR(glm::length(b->transform.position() - c.start), 0, 1e-6);
        frames(1);  // move 2, factor 0.01
        EXPECT_NEAR(glm::length(b->transform.position() - (c.start + (c.target - c.start) * 0.01f)),
                    0, 1e-5);
        frames(100);  // moves 3 to 101, then the loop ends
        EXPECT_NEAR(glm::length(b->transform.position() - c.target), 0, 1e-4);
        frames(1);  // deleteTime 0: off screen at once
        EXPECT_EQ(b->transform.position(), Vec3(5, 0, 0));
        frames(1);
        EXPECT_FALSE(b->activeSelf()) << "its BulletMove hands it back";
    }
}

}  // namespace
}  // namespace cf
