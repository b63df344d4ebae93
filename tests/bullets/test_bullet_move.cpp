// Motion programmes: the straight default, acceleration windows, turns, phase timing, the bounds
// one step late, AtaiChange and RotateChange, the shared trigger, and the template checks.

#include <gtest/gtest.h>

#include "bullets/bullet_move.h"
#include "bullets/bullet_pool.h"
#include "game_support.h"

namespace cf {
namespace {

// Fires single bullets from a pool of one kind, steps them and checks place, heading and speed
// against values worked out by hand. A test first edits the template through move, then calls
// fire, which resets the pool so that the copy is made anew from the template as it stands. The
// pool forgets earlier copies but they still exist, so some tests switch the old one off before
// the next. The last test leaves the pool aside: it writes scene files with faulty components and
// expects loading to refuse them.
class Motion : public testing::GameTest {
protected:
    Motion() {
        GameObject* owner = engine->createObject("Enemy");
        pool = owner->addComponent<BulletPool>();
        pool->poolBulletList.resize(1);
        pool->poolObj.resize(1);
        shot = makeTemplate("shot");
        move = addTo<BulletMove>(*shot);
        Ship::staPosition = {100, 100, 0};  // out of reach
    }
    GameObject* fire(Vec3 at = {0, 0, 0}, float angle = 0) {
        pool->ResetPool(shot, 0);
        return pool->GetObject(0, at, quatFromZ(angle));
    }
    static BulletMove& of(GameObject* o) { return *o->getComponent<BulletMove>(); }

    BulletPool* pool;
    GameObject* shot;
    BulletMove* move;  // the template's
};

TEST_F(Motion, DefaultFliesStraightUpAndLeavesOneStepAfterCrossingTheEdge) {
    GameObject* b = fire();
    int crossed = -1;
    // At 0.02 a step the edge at 5 is reached after about 250 steps; the limit of 400 makes a
    // bullet that never leaves fail below instead of looping for ever.
    for (int n = 1; n <= 400 && b->activeSelf(); ++n) {
        frames(1);
        if (!b->activeSelf()) {
            // The bounds test saw the place before this step's move: already beyond 5.
            ASSERT_GE(crossed, 0);
            EXPECT_EQ(n, crossed + 1);
            break;
        }
        EXPECT_NEAR(b->transform.position().y, 0.02 * n, 1e-4 * n) << n;
        EXPECT_EQ(b->transform.position().x, 0);
        EXPECT_EQ(of(b).element[0], 1);  // the default window (0, 0) never accelerates
        if (crossed < 0 && b->transform.position().y > 5) crossed = n;
    }
    EXPECT_FALSE(b->activeSelf());
    EXPECT_EQ(b->transform.position(), Vec3(0, -10, 0));
    EXPECT_NEAR(b->transform.angleZ(), 0, 1e-6);
}

TEST_F(Motion, AccelerationRisesOrFallsToTheWindowEdgeAndStops) {
    // The window is tested before the addition and the result is not clamped, so the speed ends
    // past the edge. From 1 by 0.5 with a maximum of 1.8: 1.5 is still inside, 2.0 is not, and it
    // stays at 2.0.
    struct Case {
        float speed, kasokudo, min, max;
        std::vector<float> expected;  // element[0] after each step
    } cases[] = {
        {1, 0.5f, 0, 1.8f, {1.5f, 2.0f, 2.0f, 2.0f}},
        {2, -0.5f, 0.6f, 3, {1.5f, 1.0f, 0.5f, 0.5f, 0.5f}},
        // Exactly at an edge the window is shut, whichever way the acceleration points.
        {1, 0.5f, 1, 3, {1, 1, 1}},
        {3, -0.5f, 1, 3, {3, 3, 3}},
    };
    for (const Case& c : cases) {
        move->speed = {c.speed};
        move->kasokudo = {c.kasokudo};
        move->MinSpeed = {c.min};
        move->MaxSpeed = {c.max};
        GameObject* b = fire();
        float travelled = 0, before = c.speed;
        for (float e : c.expected) {
            frames(1);
            travelled += before / 50;  // moved at the speed from before the addition
            EXPECT_FLOAT_EQ(of(b).element[0], e);
            EXPECT_NEAR(b->transform.position().y, travelled, 1e-5);
            before = e;
        }
        b->setActive(false);
    }
}

TEST_F(Motion, TurnRateIsTenthsOfADegreePerStepAndTheMoveFollowsTheTurn) {
    move->rotate = {30};
    GameObject* b = fire();
    frames(1);
    EXPECT_NEAR(b->transform.angleZ(), 3, 1e-4);
    // Had the move come before the turn, x would still be 0; after it, x is about -0.001, well
    // outside the tolerance.
    float a = 3 * kDegToRad;
    EXPECT_NEAR(b->transform.position().x, -std::sin(a) * 0.02f, 1e-6);
    EXPECT_NEAR(b->transform.position().y, std::cos(a) * 0.02f, 1e-6);
    frames(99);
    EXPECT_NEAR(b->transform.angleZ(), 300, 1e-2);

    // -900 is -90 degrees a step, which angleZ gives as 270. The heading then points along +x, so
    // the whole first move of 0.02 is in x.
    move->rotate = {-900};
    b = fire({0, 0, 0}, 0);
    frames(1);
    EXPECT_NEAR(b->transform.angleZ(), 270, 1e-3);  // clockwise a quarter turn
    EXPECT_NEAR(b->transform.position().x, 0.02, 1e-6);
}

TEST_F(Motion, PhasesFollowTheirTimesAndAReusedBulletStartsAgain) {
    move->speed = {1, 2};
    move->rotate = {0, 0};
    move->kasokudo = {0, 0};
    move->MaxSpeed = {0, 0};
    move->MinSpeed = {0, 0};
    // 25 steps of 0.02 s, then 50. The bullet covers 0.5 + 2 = 2.5 in that time, so it is time
    // that ends it and not the bounds at 5.
    move->time = {0.5f, 1};
    GameObject* b = fire();
    // Each round ends by handing out the same copy without a pool reset; time or phase left over
    // from round one would shift the change of speed in round two.
    for (int round = 0; round < 2; ++round) {
        frames(24);
        EXPECT_EQ(of(b).element[0], 1);
        frames(1);  // 0.5 s
        EXPECT_EQ(of(b).element[0], 2);
        frames(49);
        EXPECT_TRUE(b->activeSelf());
        frames(1);  // 1.5 s: the last phase ends
        EXPECT_FALSE(b->activeSelf());
        // Handed out again: phase 0 with its full length.
        ASSERT_EQ(pool->GetObject(0, {0, 0, 0}, Quat(1, 0, 0, 0)), b);
    }
}

TEST_F(Motion, AtaiChangeAfterGetObjectOverridesOnlyTheCurrentPhase) {
    move->speed = {1, 0.5f};
    move->rotate = {0, 0};
    move->kasokudo = {0, 0};
    move->MaxSpeed = {0, 0};
    move->MinSpeed = {0, 0};
    move->time = {0.1f, 1};
    GameObject* b = fire();
    of(b).AtaiChange(0, 3);
    frames(1);
    EXPECT_NEAR(b->transform.position().y, 0.06, 1e-6);
    // Six steps in all, one more than the 0.1 s of phase 0, so the speed now comes from speed[1]
    // and the 3 is gone.
    frames(5);
    EXPECT_EQ(of(b).element[0], 0.5f);
}

TEST_F(Motion, RotateChangeTurnsCounterClockwise) {
    for (auto [turn, x] : {std::pair{90.0f, -1.0f}, std::pair{-90.0f, 1.0f}}) {
        GameObject* b = fire();
        of(b).RotateChange(turn);
        // Up (0, 1) turned 90 degrees counter-clockwise is (-1, 0). No frame runs in between, so
        // the turn must act at once.
        EXPECT_NEAR(b->transform.up().x, x, 1e-6);
        EXPECT_NEAR(b->transform.up().y, 0, 1e-6);
        b->setActive(false);
    }
}

TEST_F(Motion, EnablingAnyBulletClearsTheTrigger) {
    BulletMove::trigger = true;
    fire();
    EXPECT_FALSE(BulletMove::trigger);
}

std::string twentySixNulls() {
    // The first null has no comma and the other 25 bring their own, so the entries fit between
    // brackets as valid JSON.
    std::string nulls = "null";
    for (int i = 1; i < 26; ++i) nulls += ", null";
    return nulls;
}

TEST_F(Motion, BrokenTemplatesAreRejectedWhenTheSceneLoads) {
    struct Case {
        std::string component;
        std::string field;  // as the message names it
    } cases[] = {
        {R"({"type": "BulletMove", "speed": []})", "BulletMove.speed"},
        {R"({"type": "BulletMove", "speed": [1, 2], "rotate": [0, 0], "kasokudo": [0, 0],
             "MaxSpeed": [0], "MinSpeed": [0, 0], "time": [1, 1]})",
         "BulletMove.MaxSpeed"},
        {R"({"type": "BulletMove", "speed": [1, 2], "rotate": [0, 0], "kasokudo": [0, 0],
             "MaxSpeed": [0, 0], "MinSpeed": [0, 0], "time": [1]})",
         "BulletMove.time"},
        {R"({"type": "TutorialDnmk", "bullet": [null]})", "TutorialDnmk.bullet"},
        {R"({"type": "TutorialDnmk", "bullet": []})", "TutorialDnmk.bullet"},
        {R"({"type": "EnemyManager", "enemies": [)" + twentySixNulls() + "]}",
         "EnemyManager.enemies"},
    };
    for (const Case& c : cases) {
        writeAsset("scenes/Broken.json", R"({"name": "Broken", "objects": [
            {"name": "Holder", "children": [{"name": "Thing", "components": [)" +
                                             c.component + "]}]}]}");
        try {
            engine->openScene("Broken");
            // Reached only when the scene loads; this failure does not stop the loop, so the other
            // cases still run.
            ADD_FAILURE() << "accepted: " << c.component;
        } catch (const DataError& e) {
            std::string m = e.what();
            EXPECT_NE(m.find("Broken.json"), std::string::npos) << m;
            EXPECT_NE(m.find("Holder/Thing"), std::string::npos) << m;
            EXPECT_NE(m.find(c.field), std::string::npos) << m;
        }
    }
}

}  // namespace
}  // namespace cf
