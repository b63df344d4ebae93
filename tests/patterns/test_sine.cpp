// Sine patterns: the swing and its breathing amplitude, the wall's bursts, the sweeps that end
// with the view (and the emitter that deactivates itself at the end), the crossing pairs, and
// tuning that breaks the patterns' constraints caught when the scene loads.

#include <gtest/gtest.h>

#include <cmath>

#include "bullets/bullet_move.h"
#include "bullets/bullet_pool.h"
#include "bullets/modifiers.h"
#include "game_support.h"
#include "patterns/pattern_fixture.h"
#include "patterns/sine.h"
#include "platform/core/camera.h"
#include "platform/core/scene_loader.h"
#include "stage/enemy.h"

namespace cf {
namespace {

// These tests configure a sine pattern on a template, spawn it beside a tagged camera and ship,
// and step frames of 0.02 s to count and measure the bullets in its pool. The constructor sets up
// the scene, enemy() leaves its template in the shared pending pointer, and spawn() instantiates
// that template, so tuning belongs between the two calls. The sweeps are judged against the ship's
// position and the camera's edges, and ending a pattern is tested by clearing the static
// Enemy::canEnemyMove. The last test instead loads components from JSON and expects the loader to
// name the offending field.
class Sines : public testing::PatternLoadTest {
protected:
    // The ship stands off centre on both axes, so a sweep that ignored its column or its height
    // would show up in the checks.
    Sines() {
        GameObject* cam = engine->createObject("Main Camera");
        cam->setTag("MainCamera");
        cam->transform.setPosition({0, 0, -10});
        camera = engine->addComponent<Camera>(*cam);
        ship = engine->createObject("Ship");
        ship->setTag("Player");
        ship->transform.setPosition({0.3f, -2, 0});
    }
    // Pass sinAim for SinAim's bullets, with vertical matching the emitter's isVertical; the load
    // test at the end shows a mismatch being rejected.
    GameObject* stillShot(bool sinAim = false, bool vertical = false) {
        GameObject* t = makeTemplate("shot");
        addTo<BulletMove>(*t)->speed = {0};
        if (sinAim) {
            auto* w = addTo<SinAimBullet>(*t);
            w->isVertical = vertical;
            w->waitTime = 100;  // the row stays straight
        }
        return t;
    }
    // The pattern on a fresh enemy template; spawn() makes the enemy.
    template <class P>
    P* enemy() {
        // The returned component belongs to the template, not to the enemy that will run. Values
        // are set on it before spawn(), and running state is read through getComponent on the
        // spawned object.
        GameObject* t = makeTemplate("Enemy");
        addTo<Enemy>(*t);
        addTo<BulletPool>(*t);
        pending = t;
        return addTo<P>(*t);
    }
    GameObject* spawn() { return engine->instantiate(*pending); }
    static int active(const std::vector<GameObject*>& list) {
        int n = 0;
        for (GameObject* o : list) n += o->activeSelf();
        return n;
    }
    Camera* camera = nullptr;
    GameObject* ship = nullptr;
    // The template made last. spawn() dereferences it, so enemy() has to come first, and a second
    // enemy() replaces it.
    GameObject* pending = nullptr;
};

TEST_F(Sines, SinMoveSwingsAlongTheTopWithAFixedOrBreathingAmplitude) {
    struct Case {
        int type;
        float keisu, nnSpeed, xAtQuarter;
    };
    // Breathing with keisu 1 starts at nn = 2, a whole period: closed for ever.
    for (Case c : {Case{0, 1.5f, 0, 1.5f}, Case{1, 1, 0, 0}, Case{0, 2, 5, 2}}) {
        GameObject* t = makeTemplate("Swing");
        auto* m = addTo<SinMove>(*t);
        m->speed = 1;
        m->keisuType = c.type;
        m->keisu = c.keisu;
        m->nnSpeed = c.nnSpeed;
        GameObject* e = engine->instantiate(*t, {1, 1, 0}, quatFromZ(0));
        frames(1);  // n = 0: on the top line at the centre, wherever it was placed
        EXPECT_NEAR(glm::length(e->transform.position() - Vec3(0, 4.9f, 0)), 0, 1e-5);
        frames(45);  // n = 0.9: a quarter swing
        EXPECT_NEAR(e->transform.position().x, c.xAtQuarter, 1e-3);
        frames(45);  // n = 1.8: back across the centre
        EXPECT_NEAR(e->transform.position().x, 0, 1e-3);
        engine->destroy(e);
    }
    GameObject* t = makeTemplate("Breath");
    auto* m = addTo<SinMove>(*t);
    m->keisuType = 1;
    m->keisu = 2;
    // The amplitude is a triangle wave over nn with period 2 * keisu, here 4: it climbs from 0 to
    // 2 and falls back to 0. So 5 reads like 1, 8.5 like 0.5, and -1 mirrors to 1. Keisu is called
    // straight on the template, with no frame run.
    const float nn[] = {0, 1, 2, 3, 4, 5, -1, 8.5f};
    const float amplitude[] = {0, 1, 2, 1, 0, 1, 1, 0.5f};
    for (size_t i = 0; i < 8; ++i) EXPECT_NEAR(m->Keisu(nn[i]), amplitude[i], 1e-5) << nn[i];
}

TEST_F(Sines, SinWaveDropsOneBulletStraightDownEachDelay) {
    auto* w = enemy<SinWave>();
    w->bullet = stillShot();
    w->shotDelay = 0.1f;
    GameObject* e = spawn();
    BulletPool* pool = e->getComponent<BulletPool>();
    frames(2);
    EXPECT_EQ(active(pool->poolBulletList[0]), 0) << "one frame after the routine starts";
    frames(1);
    EXPECT_EQ(active(pool->poolBulletList[0]), 1);
    EXPECT_NEAR(pool->poolBulletList[0][0]->transform.angleZ(), 180, 1e-3);
    // The delay of 0.1 s is five frames, so 50 more frames add ten bullets to the first one.
    frames(50);
    EXPECT_EQ(active(pool->poolBulletList[0]), 11);
}

TEST_F(Sines, SinWallBurstsHoldNPlusOneVolleysWithAnExtraPairOffTheThirds) {
    struct Case {
        int randomMin;
        int kind0, kind1;
    };
    // N = 3: volleys 0..3 with kind-1 counts 1, 2, 2, 1.
    for (Case c : {Case{0, 1, 1}, Case{3, 4, 6}, Case{-1, 0, 0}}) {
        auto* w = enemy<SinWall>();
        w->bullet = {stillShot(), stillShot()};
        w->shotDelay = 0.1f;
        w->shotBlank = 1;
        w->randomMin = c.randomMin;
        // A range of 1 leaves a single possible draw, so N equals randomMin and the counts are
        // exact.
        w->randomRange = 1;
        GameObject* e = spawn();
        BulletPool* pool = e->getComponent<BulletPool>();
        frames(75);  // 1.5 s: the first burst is over, the second not begun
        EXPECT_EQ(active(pool->poolBulletList[0]), c.kind0) << "N = " << c.randomMin;
        EXPECT_EQ(active(pool->poolBulletList[1]), c.kind1) << "N = " << c.randomMin;
        // The bullets are put away along with their enemy, so the next case starts with an empty
        // scene.
        for (auto& list : pool->poolBulletList) {
            for (GameObject* b : list) b->setActive(false);
        }
        engine->destroy(e);
        frames(1);
    }
}

TEST_F(Sines, SinAimLaysARowAcrossTheViewAtTheShipsHeightAndEndsByDeactivating) {
    auto* a = enemy<SinAim>();
    a->bullet = stillShot(true);
    a->speed = -0.1f;  // 5 units a second
    a->shotDelay = 0.1f;
    a->shotBlank = 0.5f;
    GameObject* e = spawn();
    BulletPool* pool = e->getComponent<BulletPool>();
    frames(45);
    EXPECT_EQ(active(pool->poolBulletList[0]), 0) << "waits a second first";
    frames(75);  // one sweep across 5.6 units, from 1 s, and into the pause after it
    const auto& row = pool->poolBulletList[0];
    // With no bullet retired, the list holds the sweep in firing order and its size is the number
    // fired.
    ASSERT_EQ(static_cast<size_t>(active(row)), row.size());
    const float edge = camera->halfWidth();
    ASSERT_GT(row.size(), 8u);
    EXPECT_NEAR(row.front()->transform.position().x, 2.8f, 1e-4);
    // Starts to the right of the whole row, so the first bullet already replaces it.
    float last = 10;
    for (GameObject* b : row) {
        EXPECT_FLOAT_EQ(b->transform.position().y, -2);
        EXPECT_GE(b->transform.position().x, -edge) << "fired out of view";
        last = std::min(last, b->transform.position().x);
    }
    // Bullets lie 5 units a second * 0.1 s = 0.5 apart. One more step past the leftmost bullet has
    // to fall outside the view, or the sweep stopped early.
    EXPECT_LT(last - 0.5f, -edge) << "the row ends with the view, not before";
    // row is a reference to the live list, so this saved size is also the index of the next
    // sweep's first bullet.
    const size_t firstSweep = row.size();

    // The next sweep takes the ship's new height; after the end the emitter puts itself away.
    ship->transform.setPosition({0, 1, 0});
    frames(40);
    ASSERT_GT(row.size(), firstSweep);
    EXPECT_FLOAT_EQ(row[firstSweep]->transform.position().y, 1);
    // Clearing the flag does not stop the routine at once, so 200 frames are allowed before the
    // emitter is expected to be inactive.
    Enemy::canEnemyMove = false;
    frames(200);
    EXPECT_FALSE(e->activeSelf());
    const size_t fired = row.size();
    frames(100);
    EXPECT_EQ(row.size(), fired);
}

TEST_F(Sines, SinAimsFirstSweepWaitsItsFirstWait) {
    auto* a = enemy<SinAim>();
    a->bullet = stillShot(true);
    a->firstWait = 1.5f;
    GameObject* e = spawn();
    BulletPool* pool = e->getComponent<BulletPool>();
    // Together the two checks bracket the wait: 1.5 s is 75 frames, nothing may be out after 74,
    // and one bullet must be out by 80.
    frames(74);  // 1.48 s
    EXPECT_EQ(active(pool->poolBulletList[0]), 0);
    frames(6);  // the routine starts a frame or two after the spawn
    EXPECT_EQ(active(pool->poolBulletList[0]), 1);
}

TEST_F(Sines, VerticalSweepsRescaleSpeedAndDelayOnce) {
    auto* a = enemy<SinAim>();
    a->isVertical = true;
    a->bullet = stillShot(true, true);
    a->speed = -0.09f;
    a->shotDelay = 0.16f;
    GameObject* e = spawn();
    frames(3);
    SinAim* live = e->getComponent<SinAim>();
    // The speed is multiplied by 16 / 9 and the delay by 9 / 16: -0.09 becomes -0.16 and 0.16
    // becomes 0.09. Their product is unchanged, so the bullets keep the same spacing.
    EXPECT_FLOAT_EQ(live->speed, -0.16f);
    EXPECT_FLOAT_EQ(live->shotDelay, 0.09f);
    frames(60);  // placed at the ship's column on the top line, then moving down
    EXPECT_FLOAT_EQ(e->transform.position().x, 0.3f);
    EXPECT_LT(e->transform.position().y, 4.9f);
    // Checked again a second or so later, because a rescale repeated on another pass would have
    // given about -0.284.
    EXPECT_FLOAT_EQ(live->speed, -0.16f);
}

TEST_F(Sines, IsVisibleIncludesTheEdgesOfTheView) {
    auto* a = enemy<SinAim>();
    a->bullet = stillShot(true);
    GameObject* e = spawn();
    frames(1);
    SinAim* live = e->getComponent<SinAim>();
    const float w = camera->halfWidth();
    struct Case {
        Vec3 posi;
        bool visible;
    };
    // The edges lie at 5 up and down and at the camera's half width to the sides. The last case
    // sits on two edges at once, a corner.
    const Case cases[] = {
        {{0, 5, 0}, true},          {{0, -5, 0}, true},          {{0, 5.01f, 0}, false},
        {{0, -5.01f, 0}, false},    {{w, 0, 0}, true},           {{-w, 0, 0}, true},
        {{w + 0.01f, 0, 0}, false}, {{-w - 0.01f, 0, 0}, false}, {{w, 5, 0}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(live->IsVisible(c.posi), c.visible) << c.posi.x << ", " << c.posi.y;
    }
}

TEST_F(Sines, SinCrossDnmkTurnsPairsApartBy17DegreesAndClosesTheLines) {
    auto* x = enemy<SinCrossDnmk>();
    x->bullet = stillShot();
    x->speed = -0.2f;  // 10 units a second: about seven pairs a sweep
    // At 10 units a second, 0.08 s puts pairs 0.8 apart, which is where seven across 5.6 units
    // comes from.
    x->shotDelay = 0.08f;
    x->shotBlank = 0.2f;
    x->width = 1;
    x->widthDecrease = 0.25f;
    GameObject* e = spawn();
    BulletPool* pool = e->getComponent<BulletPool>();
    frames(50 + 3 * 50);
    const auto& list = pool->poolBulletList[0];
    ASSERT_EQ(list.size() % 2, 0u);
    // Starts at -1 so that the first pair, whose turn is 0, opens sweep 0.
    int sweep = -1;
    int k = 0;
    // Bullets are laid two at a time, the lower one first, so i and i + 1 belong to the same pair.
    for (size_t i = 0; i + 1 < list.size(); i += 2) {
        const Transform& lower = list[i]->transform;
        const Transform& upper = list[i + 1]->transform;
        // Each sweep starts again from a turn of 0.
        if (std::fabs(lower.angleZ()) < 1e-3 || std::fabs(lower.angleZ() - 360) < 1e-3) {
            ++sweep;
            k = 0;
        }
        // The half gap between the two lines shrinks by widthDecrease a sweep: 1, then 0.75, then
        // 0.5.
        const float width = 1 - 0.25f * static_cast<float>(sweep);
        // 17k reaches a multiple of 360 again only at k = 360, far beyond the pairs in one sweep,
        // so a zero turn reliably marks a new sweep. For k = 2 the lower bullet stands at 34 and
        // the upper one at 326.
        const float turn = std::fmod(17.0f * static_cast<float>(k), 360.0f);
        EXPECT_NEAR(std::fmod(lower.angleZ() - turn + 360.0f, 360.0f), 0, 1e-2);
        EXPECT_NEAR(std::fmod(upper.angleZ() + turn, 360.0f), 0, 1e-2);
        const float px = lower.position().x;
        ASSERT_FLOAT_EQ(upper.position().x, px);
        // The factor 180 * kDegToRad is pi, so this is 0.25 * sin(pi * x) around the ship's height
        // of -2. At x = 0.5 the wave is -1.75, and with a width of 1 the lines stand at -2.75 and
        // -0.75.
        const float wave = 0.25f * std::sin(180 * (px * kDegToRad)) - 2;
        EXPECT_NEAR(lower.position().y, wave - width, 1e-4) << "sweep " << sweep << " pair " << k;
        EXPECT_NEAR(upper.position().y, wave + width, 1e-4) << "sweep " << sweep << " pair " << k;
        ++k;
    }
    EXPECT_GE(sweep, 2) << "three sweeps seen";
}

// --- tuning caught at load -------------------------------------------------------------------

TEST_F(Sines, BrokenTuningIsReportedWhenTheSceneLoads) {
    // A prefab whose bullet is vertical, which makes it the wrong kind for the horizontal SinAim
    // case below. The other two cases use it just to have a bullet, and fail on their own number.
    writeAsset("prefabs/bullets/column.json", R"({"name": "column", "components": [
        {"type": "BulletMove"}, {"type": "SinAimBullet", "isVertical": true}]})");
    struct Case {
        const char* component;
        // The "Component.field" text the load error is expected to carry.
        const char* field;
    };
    const Case cases[] = {
        {R"({"type": "SinWall", "bullet": [{"prefab": "bullets/column"},
             {"prefab": "bullets/column"}], "randomRange": 0})",
         "SinWall.randomRange"},
        {R"({"type": "SinAim", "isVertical": false, "bullet": {"prefab": "bullets/column"}})",
         "SinAim.bullet"},
        {R"({"type": "SinCrossDnmk", "bullet": {"prefab": "bullets/column"}, "speed": 0,
             "shotDelay": 0.1})",
         "SinCrossDnmk.speed"},
    };
    for (const Case& c : cases) expectRejected(c.component, c.field);
}

}  // namespace
}  // namespace cf
