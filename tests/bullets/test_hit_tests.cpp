// The circle and rectangle hit tests, on and off their edges, at several headings.

#include <gtest/gtest.h>

#include "bullets/bullet_move.h"
#include "game_support.h"
#include "stage/player.h"
#include "stage/timer.h"

namespace cf {
namespace {

// Puts a bullet at the origin, places the ship around it and asks the bullet's own hit test,
// Hidann, whether they touch. The answer is read from the effect object below the ship, which an
// accepted hit switches on. The probes set Player::staPosition and leave the ship object where it
// is. The HitDistance test needs none of this and checks the distance formula alone.
class Hits : public testing::GameTest {
protected:
    Hits() {
        ship = engine->createObject("Ship");
        ship->setTag("Player");
        ship->addComponent<Player>();
        effect = engine->createObject("HitEffect", ship);
        effect->setActive(false);
    }
    // A bullet at the origin turned by angle, started so that its hit sizes are computed.
    BulletMove* bullet(bool rect, float x, float y, float angle) {
        GameObject* t = makeTemplate("b");
        auto* m = addTo<BulletMove>(*t);
        m->shikaku = rect;
        m->colliderX = x;
        m->colliderY = y;
        GameObject* b = engine->instantiate(*t, {0, 0, 0}, quatFromZ(angle));
        frames(1);
        // The frame also moved the bullet along its heading; with it back at the origin, the
        // ship's position is its offset from the bullet.
        b->transform.setPosition({0, 0, 0});
        return b->getComponent<BulletMove>();
    }
    bool hitsAt(BulletMove& b, Vec2 offset) {
        // Off first, or a hit from an earlier probe would be read as this one's.
        effect->setActive(false);
        Player::staPosition = {offset.x, offset.y, 0};
        b.Hidann();
        return effect->activeSelf();
    }

    GameObject* ship;
    GameObject* effect;
};

struct Probe {
    Vec2 offset;
    bool hit;
};

TEST_F(Hits, CircleHasTheMarginAndIsRoundInsideItsWindow) {
    BulletMove& b = *bullet(false, 0, 0.1f, 0);  // r = 0.138
    // (0.1, 0.1) is within 0.138 on each axis but 0.141 away, so it misses; (0.09, -0.09) is 0.127
    // away and hits. A distance of exactly r still counts.
    for (Probe p : {Probe{{0.13f, 0}, true}, Probe{{0, -0.15f}, false}, Probe{{0.1f, 0.1f}, false},
                    Probe{{0.09f, -0.09f}, true}, Probe{{0.138f, 0}, true}}) {
        EXPECT_EQ(hitsAt(b, p.offset), p.hit) << p.offset.x << ", " << p.offset.y;
    }
}

TEST_F(Hits, RectangleAtSeveralHeadings) {
    // Half sizes with the margin of 0.038: w = 0.088 and h = 0.238. At 90 degrees they change
    // places on the world axes, so at x = 0.2 a y of 0.08 hits and 0.09 misses.
    const float w = 0.05f + BulletMove::kMargin, h = 0.2f + BulletMove::kMargin;
    const float e = 1e-4f;
    struct Case {
        float angle;
        std::vector<Probe> probes;  // offsets in the world
    } cases[] = {
        {0,
         {{{0.08f, 0.2f}, true},
          {{0.09f, 0}, false},
          {{0, 0.24f}, false},
          {{w, h}, true},
          {{-w, -h}, true}}},
        {180, {{{0.08f, 0.2f}, true}, {{0.09f, 0}, false}}},
        {90,
         {{{0.2f, 0.08f}, true},
          {{0.2f, 0.09f}, false},
          {{0.24f, 0}, false},
          {{0, w}, false},
          {{0, w - e}, true}}},
        {270, {{{-0.2f, 0.08f}, true}, {{0.2f, -0.09f}, false}}},
    };
    for (const Case& c : cases) {
        BulletMove& b = *bullet(true, 0.05f, 0.2f, c.angle);
        for (const Probe& p : c.probes) {
            EXPECT_EQ(hitsAt(b, p.offset), p.hit)
                << "angle " << c.angle << " at " << p.offset.x << ", " << p.offset.y;
        }
    }
}

TEST_F(Hits, TurnedRectangleUsesOffsetsAcrossAndAlongTheHeading) {
    const float w = 0.05f + BulletMove::kMargin, h = 0.2f + BulletMove::kMargin;
    const float e = 1e-4f;
    for (float angle : {30.0f, 135.0f, 200.0f, 333.0f}) {
        BulletMove& b = *bullet(true, 0.05f, 0.2f, angle);
        const float a = angle * kDegToRad;
        const Vec2 up{-std::sin(a), std::cos(a)}, right{std::cos(a), std::sin(a)};
        auto at = [&](float across, float along) { return right * across + up * along; };
        struct Local {
            float across, along;
            bool hit;
        } probes[] = {{w - e, 0, true},
                      {w + e, 0, false},
                      {0, 0.1f, true},
                      {-(w - e), 0.1f, true},
                      {0.02f, 0.13f, true}};
        for (const Local& p : probes) {
            // For 0.02 across and 0.13 along at 30 degrees this is about (-0.048, 0.123), well
            // inside the window of 0.238 on each axis.
            Vec2 world = at(p.across, p.along);
            bool insideWindow = std::fabs(world.x) <= h && std::fabs(world.y) <= h;
            EXPECT_EQ(hitsAt(b, world), p.hit && insideWindow)
                << "angle " << angle << " across " << p.across << " along " << p.along;
        }
        // Along the heading the reach is h, but only within the square window on the world axes.
        Vec2 far = at(0, h - e);
        bool insideWindow = std::fabs(far.x) <= h && std::fabs(far.y) <= h;
        EXPECT_EQ(hitsAt(b, far), insideWindow) << angle;
        // At 30 degrees this is about (-0.119, 0.206), inside the window, so the miss has to come
        // from the limit along the heading.
        EXPECT_FALSE(hitsAt(b, at(0, h + e))) << angle;
    }
}

// The distance from the ship to the line through a bullet's centre, for the lines a heading
// gives and the exactly vertical one that rotations never give (its slope is infinite).
TEST(HitDistance, FromTheShipToTheLineThroughTheCentre) {
    // The line runs on past both points. In the second case the nearest place on it, (1, 7), lies
    // beyond the centre at y = 2, and the distance is still 1 - (-0.5) = 1.5.
    struct Case {
        Vec3 point, centre, ship;
        float distance;
    } cases[] = {
        {{1, 5, 0}, {1, 0, 0}, {3, 2, 0}, 2},          // vertical
        {{1, -1, 0}, {1, 2, 0}, {-0.5f, 7, 0}, 1.5f},  // vertical, pointing down
        {{4, 1, 0}, {0, 1, 0}, {2, -2, 0}, 3},         // horizontal
        {{1, 1, 0}, {0, 0, 0}, {0, 2, 0}, std::sqrt(2.0f)},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(BulletMove::Distance(c.point, c.centre, c.ship), c.distance)
            << c.point.x << ", " << c.point.y;
    }
}

TEST_F(Hits, WideRectangleReachesOnlyItsHalfLengthAcross) {
    BulletMove& b = *bullet(true, 0.5f, 0.1f, 0);  // w = 0.538, h = 0.138
    EXPECT_TRUE(hitsAt(b, {0.13f, 0}));
    // 0.2 is within w but beyond h, which bounds the window on both world axes, so the width past
    // 0.138 does not count.
    EXPECT_FALSE(hitsAt(b, {0.2f, 0}));
}

TEST_F(Hits, EveryStepOfAnOverlapCallsHidanButOnlyPlayAcceptsIt) {
    BulletMove& b = *bullet(false, 0, 0.1f, 0);
    for (GameState state : {GameState::Stopped, GameState::Cleared, GameState::ViewMode}) {
        Timer::gameState = state;
        EXPECT_FALSE(hitsAt(b, {0, 0})) << static_cast<int>(state);
    }
    // The same bullet, refused in three states, must still hit once play is on.
    Timer::gameState = GameState::Playing;
    EXPECT_TRUE(hitsAt(b, {0, 0}));
}

}  // namespace
}  // namespace cf
