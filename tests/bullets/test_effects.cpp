// The effect pool, the particles' flight in real time, and the trail wiped at reuse.

#include <gtest/gtest.h>

#include "bullets/effects.h"
#include "game_support.h"
#include "platform/components/animation.h"
#include "platform/core/time.h"
#include "platform/components/trail_renderer.h"

namespace cf {
namespace {

// Checks pooled effects from request to release, and a trail that must not streak when its object
// is reused. SetUp opens a scene with an EffectPool and builds a template whose half-second
// animation calls EffectMove.OnAnimationEnd, after which a copy is off, parked at (-4, 0, 0) and
// free for the next request. CreatePool has to come before GetObject, since it tells the pool what
// to copy. The trail test opens a scene of its own and uses neither the pool nor the template.
class Effects : public testing::GameTest {
protected:
    void SetUp() override {
        openScene("Fx", R"({"name": "Fx", "objects": [
            {"name": "Emitter", "components": [{"type": "EffectPool"}]}]})");
        pool = engine->find("Emitter")->getComponent<EffectPool>();
        spark = makeTemplate("spark");
        // Differs from the parking place, so a copy that merely kept the template's position would
        // fail the check for (-4, 0, 0).
        spark->transform.setLocalPosition({1, 2, 0});
        addTo<EffectMove>(*spark);
        Animation* anim = addTo<Animation>(*spark);
        anim->length = 0.5f;
        anim->useUnscaledTime = true;
        anim->onEnd = "EffectMove.OnAnimationEnd";
    }
    EffectPool* pool = nullptr;
    GameObject* spark = nullptr;
};

TEST_F(Effects, PoolPreparesParkedCopiesGrowsOnDemandAndReusesFreedOnes) {
    pool->CreatePool(spark, 10);
    ASSERT_EQ(pool->poolEffectList.size(), 10u);
    for (GameObject* o : pool->poolEffectList) {
        EXPECT_FALSE(o->activeSelf());
        EXPECT_EQ(o->transform.position(), Vec3(-4, 0, 0));
    }
    EXPECT_EQ(pool->poolEffectList[9]->name, "spark10");
    // No frame runs between the requests, so nothing is freed: ten take the prepared copies and
    // the last two add spark11 and spark12.
    for (int i = 0; i < 12; ++i) pool->GetObject({0, -3, 0});
    ASSERT_EQ(pool->poolEffectList.size(), 12u);
    EXPECT_EQ(pool->poolEffectList[11]->name, "spark12");
    for (GameObject* o : pool->poolEffectList) EXPECT_TRUE(o->activeSelf());

    // Half a second is 25 frames of 0.02 s; one more leaves room for the end to be handled.
    frames(26);  // the animations end after half a second
    for (GameObject* o : pool->poolEffectList) {
        EXPECT_FALSE(o->activeSelf());
        EXPECT_EQ(o->transform.position(), Vec3(-4, 0, 0));
    }
    GameObject* again = pool->GetObject({1, 1, 0});
    EXPECT_EQ(again, pool->poolEffectList[0]);
    EXPECT_EQ(pool->poolEffectList.size(), 12u);

    // None made beforehand: the first request makes one.
    pool->CreatePool(spark, 0);
    // The second CreatePool dropped the twelve earlier copies from the list instead of adding to
    // them.
    EXPECT_TRUE(pool->poolEffectList.empty());
    pool->GetObject({0, 0, 0});
    EXPECT_EQ(pool->poolEffectList.size(), 1u);
}

TEST_F(Effects, ParticlesFlyInRealTimeWhileTheGameIsStopped) {
    pool->CreatePool(spark, 1);
    GameObject* p = pool->GetObject({0, 0, 0});
    // 90 degrees is straight up here, as angles count from +x, so 0.5 units per second for 0.2 s
    // gives y = 0.1.
    p->getComponent<EffectMove>()->setFlight(0.5f, 90);
    // With the scale at 0, a flight on game time would stay at the origin.
    Time::setTimeScale(0);
    frames(10);  // 0.2 s of real time
    EXPECT_NEAR(p->transform.position().x, 0, 1e-5);
    EXPECT_NEAR(p->transform.position().y, 0.1, 1e-5);

    // Drawn flights keep to their ranges: 0.5 to 1 units per second, whole degrees.
    for (int i = 0; i < 50; ++i) {
        // Switching off and on draws a new flight, replacing the one set above.
        p->setActive(false);
        p->setActive(true);
        const Json d = TypeRegistry::infoOf<EffectMove>()->field("speed")->save(
            *p->getComponent<EffectMove>());
        EXPECT_GE(d.get<float>(), 0.5f);
        EXPECT_LE(d.get<float>(), 1.0f);
    }
}

TEST_F(Effects, TrailIsWipedWhenTheObjectIsReusedAndDrawsAgainTwoFramesLater) {
    openScene("Trail", R"({"name": "Trail", "objects": [
        {"name": "Bullet", "position": [0, 0], "components": [
            {"type": "TrailRenderer", "time": 0.5, "minVertexDistance": 0},
            {"type": "TailContro"}]}]})");
    GameObject* bullet = engine->find("Bullet");
    auto* trail = bullet->getComponent<TrailRenderer>();
    // Ten frames take 0.2 s, less than the trail's 0.5 s, so the points from y = 0 to 0.9 are
    // still there when the object is switched off.
    for (int i = 0; i < 10; ++i) {
        bullet->transform.setPosition({0, 0.1f * i, 0});
        frames(1);
    }
    ASSERT_GT(trail->points().size(), 3u);
    bullet->setActive(false);
    // Old points all lie at y = 0 or above and the new place is at -4, so any point above -3 is a
    // leftover or a streak joining the two.
    bullet->transform.setPosition({2, -4, 0});
    bullet->setActive(true);
    // The length is already 0 before a frame has run; it must be back at 0.5 after the second.
    EXPECT_EQ(trail->time, 0);
    for (int i = 0; i < 2; ++i) {
        frames(1);
        for (const auto& pt : trail->points()) EXPECT_LT(pt.position.y, -3) << "a streak";
    }
    EXPECT_FLOAT_EQ(trail->time, 0.5f);
    bullet->transform.setPosition({2, -3.8f, 0});
    frames(1);
    EXPECT_FALSE(trail->points().empty());
    for (const auto& pt : trail->points()) EXPECT_LT(pt.position.y, -3);
}

}  // namespace
}  // namespace cf
