// The autopilot's choice of move, from threats it is shown, and its flights through the real
// binary: every shipped stage is cleared in normal mode with one of two seeds, and a quicker
// reaction flies another path.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/autopilot.h"
#include "app/binary_run.h"
#include "app/stage_prefabs.h"
#include "bullets/laser.h"
#include "game_support.h"
#include "platform/components/sprite_renderer.h"
#include "platform/core/engine.h"

namespace {

using cf::Threat;
using cf::Vec2;

// The closest the threat comes over half a second while the ship holds `move` (clamped to the
// screen, as the drag clamps it).
float closest(Vec2 ship, Vec2 move, const Threat& t, Vec2 low, Vec2 high) {
    float gap = 1e9f;
    for (int step = 0; step <= 25; ++step) {
        const float seconds = 0.02f * static_cast<float>(step);
        Vec2 s = ship + move * seconds;
        s = {std::clamp(s.x, low.x, high.x), std::clamp(s.y, low.y, high.y)};
        const Vec2 b = t.position + t.velocity * seconds;
        gap = std::min(gap, std::hypot(s.x - b.x, s.y - b.y) - t.reach);
    }
    return gap;
}

TEST(Autopilot, MovesOutOfTheWayOfWhatComes) {
    cf::Engine engine;
    cf::Autopilot pilot(engine);
    const Vec2 low{-2.8f, -5}, high{2.8f, 5};
    struct Case {
        const char* what;
        Vec2 ship;
        Threat threat;
    };
    const Case cases[] = {
        {"falling straight onto the ship", {0, -2}, {{0, 0}, {0, -6}, 0.1f}},
        {"crossing from the left", {0, -2}, {{-2, -2}, {6, 0}, 0.1f}},
        {"onto a ship in the corner", {-2.8f, -5}, {{-2.8f, -3}, {0, -5}, 0.15f}},
        {"a big slow one rising", {1, 3}, {{1, 2}, {0, 2}, 0.5f}},
    };
    for (const Case& c : cases) {
        ASSERT_LT(closest(c.ship, {0, 0}, c.threat, low, high), 0) << c.what << ": a hit if still";
        const Vec2 move = pilot.chooseMove(c.ship, {c.threat}, low, high);
        EXPECT_GT(closest(c.ship, move, c.threat, low, high), 0) << c.what;
    }
}

TEST(Autopilot, StandsStillWhenNothingThreatens) {
    cf::Engine engine;
    cf::Autopilot pilot(engine);
    // At home, with a bullet far away and leaving.
    const Vec2 home{0, -5 + 0.3f * 10};
    const Vec2 move = pilot.chooseMove(home, {{{2, 4}, {0, 3}, 0.1f}}, {-2.8f, -5}, {2.8f, 5});
    EXPECT_EQ(move, Vec2(0, 0));
}

// The skill options weaken or strengthen the pilot: its moves never pass its top speed, and a
// wide bullet falling fast is escaped at 8 units/s but not at 1.
TEST(Autopilot, MovesNoFasterThanItsSkillAllows) {
    cf::Engine engine;
    const Vec2 low{-2.8f, -5}, high{2.8f, 5};
    const Vec2 ship{0, -2};
    const Threat wide{{0, -0.8f}, {0, -6}, 0.6f};
    for (float speed : {1.0f, 5.0f, 8.0f}) {
        cf::Autopilot pilot(engine, {speed, 9});
        const Vec2 move = pilot.chooseMove(ship, {wide}, low, high);
        EXPECT_LE(std::hypot(move.x, move.y), speed * 1.0001f) << speed;
        EXPECT_GT(std::hypot(move.x, move.y), 0) << speed << ": it tries";
        const bool escaped = closest(ship, move, wide, low, high) > 0;
        if (speed != 5.0f) {
            EXPECT_EQ(escaped, speed > 5.0f) << speed << ": out of the way in time";
        }
    }
}

class AutopilotLasers : public cf::testing::GameTest {};

// A beam is seen from its warning on, along its whole length on the screen, and no longer once
// it shrinks; a ship standing on a warning leaves it.
TEST_F(AutopilotLasers, SeesABeamFromItsWarningUntilItShrinks) {
    cf::GameObject* t = makeTemplate("laser");
    addTo<cf::SpriteRenderer>(*t)->sprite = cf::SpriteRef{"laser_red"};
    auto* l = addTo<cf::LaserMove>(*t);
    l->waitTime = 1;
    l->activeTime = 0.5f;
    l->startScaleX = l->finalScaleX = 1;
    l->length = 80;
    l->colliderX = 0.05f;
    l->colliderY = 0.18f;
    cf::GameObject* beam = engine->instantiate(*t, {0, 1, 0}, cf::quatFromZ(90));  // horizontal
    cf::Autopilot pilot(*engine);
    std::vector<Threat> seen;
    const Vec2 low{-2.8f, -5}, high{2.8f, 5};
    for (int frame = 1; frame <= 100; ++frame) {
        frames(1);
        pilot.look(seen);
        const auto* m = beam->getComponent<cf::LaserMove>();
        if (!m->warning() && !m->live()) {
            EXPECT_TRUE(seen.empty()) << "frame " << frame << ": shrinking or parked";
            continue;
        }
        ASSERT_FALSE(seen.empty()) << "frame " << frame;
        float left = 10, right = -10;
        for (const Threat& th : seen) {
            EXPECT_NEAR(th.position.y, 1, 1e-4);
            EXPECT_NEAR(th.reach, 0.05f + 0.038f, 1e-5);
            left = std::min(left, th.position.x);
            right = std::max(right, th.position.x);
        }
        EXPECT_LT(left, low.x) << "across the whole screen";
        EXPECT_GT(right, high.x);
        if (frame == 10) {
            const Vec2 ship{0.5f, 1.02f};
            const Vec2 move = pilot.chooseMove(ship, seen, low, high);
            // Standing on the warning, it steps off the line within a third of a second.
            const Vec2 later = ship + move * 0.3f;
            for (const Threat& th : seen) {
                EXPECT_GT(std::hypot(later.x - th.position.x, later.y - th.position.y), th.reach);
            }
        }
    }
}

class AutopilotReaction : public cf::testing::BinaryRun<> {
protected:
    // The ship's place frame by frame on stage 1 with the autopilot at the skill `flags` give.
    std::vector<std::string> path(const std::string& flags) {
        const std::filesystem::path file = dir_ / "ship.csv";
        const cf::testing::RunResult r =
            run("--scene SampleScene --stage 1 --set prologue=3 --seconds 6 --seed 7 --bot " +
                flags + " --trace " + file.string() + " --trace-object Ship");
        EXPECT_EQ(r.code, 0) << r.err;
        std::ifstream in(file);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
};

// The reaction delay matters both ways: reacting at once, the ship flies another path than at
// the default delay, from the same start.
TEST_F(AutopilotReaction, AFasterReactionChangesThePath) {
    const std::vector<std::string> usual = path(""), quick = path("--bot-reaction 0");
    ASSERT_EQ(usual.size(), 361u);
    ASSERT_EQ(quick.size(), usual.size());
    EXPECT_EQ(quick[1], usual[1]);
    EXPECT_TRUE(quick != usual) << "the same path reacting at once as 9 frames late";
}

class AutopilotStages : public cf::testing::BinaryRun<::testing::TestWithParam<int>> {};

// The countdown runs out before the fifth hit with the first seed, or else the second.
TEST_P(AutopilotStages, ClearsNormalModeWithOneOfTwoSeeds) {
    std::string tried;
    for (int seed : {1, 2}) {
        nlohmann::json d = runDump("--scene SampleScene --stage " + std::to_string(GetParam()) +
                                   " --bot --seconds 31 --seed " + std::to_string(seed));
        if (d["globals"]["gameState"] == 2) return;
        tried +=
            " seed " + std::to_string(seed) + ": gameState " + d["globals"]["gameState"].dump();
    }
    ADD_FAILURE() << "stage " << GetParam() << " not cleared;" << tried;
}

INSTANTIATE_TEST_SUITE_P(ShippedStages, AutopilotStages,
                         ::testing::ValuesIn(cf::testing::builtStages()));

}  // namespace
