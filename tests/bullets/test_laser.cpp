// The laser: its timetable frame by frame (no hit in the warning or the shrink, hits while live,
// parked at (5, 0, 0) and inactive at the end), its upright and turned hit tests, and a second
// cycle when a pool hands it out again.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "bullets/bullet_pool.h"
#include "bullets/laser.h"
#include "game_support.h"
#include "platform/components/sprite_renderer.h"
#include "stage/player.h"

namespace cf {
namespace {

class Lasers : public testing::GameTest {
protected:
    Lasers() {
        ship = engine->createObject("Ship");
        ship->setTag("Player");
        ship->addComponent<Player>();
        effect = engine->createObject("HitEffect", ship);
        effect->setActive(false);
        GameObject* p = engine->createObject("Pool");
        pool = engine->addComponent<BulletPool>(*p);
        pool->poolBulletList.assign(1, {});
        pool->poolObj.assign(1, nullptr);
    }
    GameObject* laserTemplate(float waitTime, float activeTime) {
        GameObject* t = makeTemplate("laser");
        auto* sr = addTo<SpriteRenderer>(*t);
        sr->sprite = SpriteRef{"laser_red"};
        auto* l = addTo<LaserMove>(*t);
        l->waitTime = waitTime;
        l->activeTime = activeTime;
        l->startScaleX = 0.3f;
        l->finalScaleX = 1;
        l->length = 40;
        l->colliderX = 0.1f;
        l->colliderY = 0.1f;  // half-length 4 + the margin
        l->color = {1, 0.4f, 0.5f, 0.7f};
        return t;
    }
    // A frame in which the ship, standing where it was put, was hit.
    bool hitThisFrame() {
        effect->setActive(false);
        frames(1);
        return effect->activeSelf();
    }

    GameObject* ship;
    GameObject* effect;
    BulletPool* pool;
};

// dt 0.02, the laser handed out before frame 1: its cycle starts in frame 1 (time 0.02), the
// beam goes live after the update of frame 51 and stops after the update of frame 76; 20
// shrinking frames follow and frame 96 parks it.
TEST_F(Lasers, WarnsThenHitsThenShrinksThenParks) {
    pool->ResetPool(laserTemplate(1, 0.5f), 0);
    ship->transform.setPosition({0.05f, 3, 0});  // on the upright beam's line, far along it
    GameObject* l = pool->GetObject(0, {0, 0, 0}, quatFromZ(0));
    auto* sr = l->getComponent<SpriteRenderer>();
    EXPECT_EQ(sr->sprite.name, LaserMove::kWarningPicture);
    EXPECT_EQ(sr->color, (Color{1, 0.4f, 0.5f, 0.7f}));
    EXPECT_FLOAT_EQ(l->transform.localScale().x, 0.3f);
    const LaserMove* m = l->getComponent<LaserMove>();
    std::vector<int> hitFrames, warningFrames;
    int frame = 1;
    for (; frame <= 200 && l->activeSelf(); ++frame) {
        if (hitThisFrame()) hitFrames.push_back(frame);
        if (m->warning()) warningFrames.push_back(frame);
        if (frame == 60) {
            EXPECT_EQ(sr->sprite.name, "laser_red") << "the live beam";
            EXPECT_EQ(sr->color, (Color{1, 1, 1, 1}));
            EXPECT_FLOAT_EQ(l->transform.localScale().x, 1);
        }
        if (frame == 85) {
            EXPECT_LT(l->transform.localScale().x, 1) << "shrinking";
        }
    }
    ASSERT_EQ(hitFrames.size(), 25u) << "every live frame hits, and only those";
    EXPECT_EQ(hitFrames.front(), 52) << "none in the first second";
    EXPECT_EQ(hitFrames.back(), 76);
    ASSERT_EQ(warningFrames.size(), 50u) << "shown as a warning until it goes live, not after";
    EXPECT_EQ(warningFrames.back(), 50);
    EXPECT_EQ(frame - 1, 96) << "20 shrinking frames, then parked";
    EXPECT_FALSE(l->activeSelf());
    EXPECT_EQ(l->transform.position(), Vec3(5, 0, 0));
    EXPECT_FLOAT_EQ(l->transform.angleZ(), 0);
}

TEST_F(Lasers, UprightAndTurnedHitTests) {
    pool->ResetPool(laserTemplate(0, 10), 0);
    struct Case {
        float angle;
        Vec3 ship;
        bool hit;
    };
    // Half-width 0.1 + 0.038, half-length 0.1 × 40 + 0.038, about (1, 1).
    const Case cases[] = {
        {0, {1.13f, 1, 0}, true},       // 0.13 to the side
        {0, {1.14f, 1, 0}, false},      // 0.14 to the side
        {0, {0.87f, 40, 0}, true},      // any height: the length is not tested upright
        {180, {1.13f, -9, 0}, true},    // upright the other way
        {90, {1, 1.13f, 0}, true},      // 0.13 above the turned axis
        {90, {-2.9f, 0.87f, 0}, true},  // 0.13 below, 3.9 along it
        {90, {1, 1.14f, 0}, false},
        {90, {-3.1f, 1, 0}, false},  // beyond the half-length
        {270, {5, 1.1f, 0}, true},
        {30, {1 - 2 * 0.5f + 0.12f * 0.866f, 1 + 2 * 0.866f + 0.12f * 0.5f, 0}, true},
        {30, {1 - 2 * 0.5f + 0.15f * 0.866f, 1 + 2 * 0.866f + 0.15f * 0.5f, 0}, false},
    };
    for (const Case& c : cases) {
        GameObject* l = pool->GetObject(0, {1, 1, 0}, quatFromZ(c.angle));
        frames(2);  // started and live
        LaserMove* m = l->getComponent<LaserMove>();
        ASSERT_TRUE(m->live());
        EXPECT_EQ(m->covers(c.ship), c.hit) << c.angle << ": " << c.ship.x << ", " << c.ship.y;
        // The rectangle it shows to what reads the screen gives the same answer.
        const LaserMove::Beam b = m->beam();
        const Vec3 d = c.ship - b.centre;
        const float along = std::fabs(glm::dot(d, b.along));
        const float across = std::fabs(d.x * b.along.y - d.y * b.along.x);
        EXPECT_EQ(across < b.halfWidth + 1e-6f && along <= b.halfLength, c.hit) << c.angle;
        l->setActive(false);
        pool->ResetPool(laserTemplate(0, 10), 0);
    }
}

TEST_F(Lasers, AReusedLaserWarnsAgainWithTheTemplatesLook) {
    pool->ResetPool(laserTemplate(0.2f, 0.2f), 0);
    GameObject* first = pool->GetObject(0, {0, 0, 0}, quatFromZ(90));
    frames(45);  // 10 + 10 + 20 frames and the first one: parked
    ASSERT_FALSE(first->activeSelf());
    GameObject* again = pool->GetObject(0, {-1, 2, 0}, quatFromZ(0));
    ASSERT_EQ(again, first) << "the pool hands the parked laser out again";
    EXPECT_EQ(again->getComponent<SpriteRenderer>()->sprite.name, LaserMove::kWarningPicture);
    EXPECT_FLOAT_EQ(again->transform.localScale().x, 0.3f);
    EXPECT_FALSE(again->getComponent<LaserMove>()->live());
    ship->transform.setPosition({-1, 0, 0});
    int hits = 0;
    for (int f = 0; f < 40; ++f) hits += hitThisFrame();
    EXPECT_EQ(hits, 10) << "a second cycle, at the new place";
    EXPECT_FALSE(again->activeSelf());
}

TEST_F(Lasers, ValidatorNamesTheBrokenField) {
    struct Row {
        const char* what;
        void (*tune)(LaserMove&);
        const char* field;
    };
    const Row rows[] = {
        {"negative warning", [](LaserMove& l) { l.waitTime = -1; }, "waitTime"},
        {"no width", [](LaserMove& l) { l.finalScaleX = 0; }, "finalScaleX"},
        {"no length", [](LaserMove& l) { l.length = 0; }, "length"},
    };
    for (const Row& r : rows) {
        GameObject* t = laserTemplate(1, 1);
        r.tune(*t->getComponent<LaserMove>());
        Validator v;
        t->getComponent<LaserMove>()->validate(v);
        ASSERT_EQ(v.problems().size(), 1u) << r.what;
        EXPECT_EQ(v.problems()[0].field, r.field) << r.what;
    }
    Validator fine;
    laserTemplate(1, 1)->getComponent<LaserMove>()->validate(fine);
    EXPECT_TRUE(fine.problems().empty());
}

}  // namespace
}  // namespace cf
