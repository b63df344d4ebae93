// Parabolas: the emitter's pass from −3 and the three end-of-range rules, the evolute's pairs
// along the path's normal, the turning three-way volleys, and nothing fired out of view.

#include <gtest/gtest.h>

#include <cmath>

#include "patterns/parabola.h"
#include "patterns/pattern_fixture.h"

namespace cf {
namespace {

class Parabolas : public testing::PatternTest {
protected:
    // Far below the play field: no bullet reaches it.
    Parabolas() : PatternTest(kShipOutOfReach) {}

    Parabola* path(int type, float XRange, float speed, Vec3 choten = {0, 0, 0}, float k = 0) {
        auto* p = addTo<Parabola>(*pending);
        p->type = type;
        p->XRange = XRange;
        p->speed = speed;
        p->choten = choten;
        p->katamuki = k;
        return p;
    }
};

TEST_F(Parabolas, TypeZeroRestartsFromTheLeftEndInTheSameDirection) {
    enemyTemplate();
    path(0, 3, 0.5f);
    GameObject* e = spawn();
    std::vector<float> xs;
    for (int f = 0; f < 28; ++f) {
        frames(1);
        xs.push_back(e->transform.position().x);
    }
    for (int f = 0; f < 28; ++f) {
        const int k = f % 13;  // −3, −2.5, …, 3, then −3 again on the 14th step
        EXPECT_NEAR(xs[static_cast<size_t>(f)], -3 + 0.5f * static_cast<float>(k), 1e-5) << f;
    }
}

TEST_F(Parabolas, TypeOneRunsBackAlongThePointReflection) {
    enemyTemplate();
    path(1, 2, 0.5f, {0.5f, 1, 0}, 0.25f);
    GameObject* e = spawn();
    Parabola* p = e->getComponent<Parabola>();
    // XRange below 3: the first step already leaves the range.
    frames(1);
    EXPECT_NEAR(e->transform.position().x, -3 + 0.5f, 1e-5) << "placed from n = −3";
    EXPECT_EQ(p->choten, Vec3(-0.5f, -1, 0));
    EXPECT_FLOAT_EQ(p->katamuki, -0.25f);
    EXPECT_FLOAT_EQ(p->speed, -0.5f);
    // The pass back starts at n = XRange on the reflected curve y + 1 = −k (x + 0.5)².
    std::vector<Vec3> back;
    for (int f = 0; f < 9; ++f) {
        frames(1);
        back.push_back(e->transform.position());
    }
    for (size_t f = 0; f < back.size(); ++f) {
        const float n = 2 - 0.5f * static_cast<float>(f);
        EXPECT_NEAR(back[f].x, n - 0.5f, 1e-5) << f;
        EXPECT_NEAR(back[f].y, -0.25f * n * n - 1, 1e-5) << f;
    }
    // Second reversal: the starting curve again, from n = −XRange.
    EXPECT_EQ(p->choten, Vec3(0.5f, 1, 0));
    EXPECT_FLOAT_EQ(p->katamuki, 0.25f);
    EXPECT_FLOAT_EQ(p->speed, 0.5f);
    frames(1);
    EXPECT_NEAR(e->transform.position().x, -2 + 0.5f, 1e-5);
}

TEST_F(Parabolas, TypeTwoRunsBackAlongAFreshRandomParabola) {
    enemyTemplate();
    Parabola* t = path(2, 1, 0.25f, {0, 3, 7}, 0.5f);
    t->chotenMin = {-1, 0, 0};
    t->chotenMax = {1, 2, 0};
    t->ARange = 0;
    GameObject* e = spawn();
    Parabola* p = e->getComponent<Parabola>();
    for (int reversal = 1; reversal <= 6; ++reversal) {
        const float before = p->speed;
        while (p->speed == before) frames(1);
        EXPECT_GE(p->choten.x, -1);
        EXPECT_LE(p->choten.x, 1);
        EXPECT_GE(p->choten.y, 0);
        EXPECT_LE(p->choten.y, 2);
        EXPECT_EQ(p->choten.z, 7) << "z is kept";
        EXPECT_EQ(p->katamuki, 0) << "ARange 0: a straight line through the vertex";
        frames(1);
        const float n = e->transform.position().x - p->choten.x;
        EXPECT_NEAR(n, reversal % 2 ? 1 : -1, 1e-5) << "the right end after odd reversals";
        EXPECT_NEAR(e->transform.position().y, p->choten.y, 1e-6);
    }
}

TEST_F(Parabolas, EvolutePairsLeaveAlongTheNormalFromTheChordsMidpoint) {
    struct Case {
        const char* what;
        float k;
    };
    for (const Case& c : {Case{"a straight rightward path", 0}, Case{"an arch", -0.4f}}) {
        enemyTemplate();
        path(0, 3, 0.02f, {0, 1, 0}, c.k);
        auto* p = addTo<ParabolaEvolute>(*pending);
        p->bullet = stillShot();
        p->shotDelay = 0.1f;
        GameObject* e = spawn();
        frames(200);
        const auto& shots = kind(0);
        ASSERT_GT(shots.size(), 20u) << c.what;
        for (size_t i = 0; i + 1 < shots.size(); i += 2) {
            const GameObject* a = shots[i];
            const GameObject* b = shots[i + 1];
            EXPECT_EQ(a->transform.position(), b->transform.position()) << "one pair, one place";
            EXPECT_NEAR(glm::dot(heading(a), heading(b)), -1, 1e-4) << "one to each side";
            // The chord is one step of the rightward path, its midpoint half a step on: the
            // bullet lies on the curve between the two samples, and heads across it.
            const Vec3 q = a->transform.position();
            const float slope = 2 * c.k * q.x;
            const Vec2 tangent = glm::normalize(Vec2(1, slope));
            EXPECT_NEAR(glm::dot(heading(a), tangent), 0, 2e-3) << c.what << " at " << q.x;
            EXPECT_NEAR(q.y, 1 + c.k * q.x * q.x, 1e-3) << c.what;
            if (c.k == 0) {
                EXPECT_NEAR(a->transform.angleZ(), 0, 1e-3) << "up first";
                EXPECT_NEAR(b->transform.angleZ(), 180, 1e-3) << "then down";
            }
        }
        engine->destroy(e);
        frames(1);
    }
}

TEST_F(Parabolas, VolleysOfThreeTurnFurtherEveryVolley) {
    for (float angleSpeed : {0.0f, 17.0f}) {
        enemyTemplate();
        path(0, 2, 0.01f, {0, 1, 0});
        auto* p = addTo<ParabolaVol>(*pending);
        p->bullet = stillShot();
        p->shotDelay = 0.1f;
        p->angleSpeed = angleSpeed;
        GameObject* e = spawn();
        frames(150);
        const auto& shots = kind(0);
        ASSERT_GT(shots.size(), 60u);
        for (size_t v = 0; 3 * v + 2 < shots.size(); ++v) {
            for (size_t i = 0; i < 3; ++i) {
                const float want = std::fmod(angleSpeed * static_cast<float>(v) + 120.0f * i, 360);
                EXPECT_NEAR(shots[3 * v + i]->transform.angleZ(), want, 1e-2)
                    << "volley " << v << " bullet " << i;
            }
        }
        engine->destroy(e);
        frames(1);
    }
}

TEST_F(Parabolas, NothingIsFiredOutOfViewAndThePatternEndsThereOnceThePlayIsOver) {
    enemyTemplate();
    path(0, 3, 0.01f, {0, 9, 0});  // above the top of the screen all along
    addTo<ParabolaEvolute>(*pending)->bullet = stillShot();
    GameObject* e = spawn();
    frames(100);
    EXPECT_TRUE(kind(0).empty());
    Enemy* enemy = e->getComponent<Enemy>();
    EXPECT_TRUE(enemy->ien.running());
    Enemy::canEnemyMove = false;
    frames(2);
    EXPECT_TRUE(enemy->ien.done());
}

}  // namespace
}  // namespace cf
