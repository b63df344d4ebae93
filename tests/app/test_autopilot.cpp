// The autopilot's choice of move, from threats it is shown, and its flights through the real
// binary: every shipped stage is cleared in normal mode with one of two seeds.

#include <gtest/gtest.h>

#include <cmath>

#include "app/autopilot.h"
#include "app/binary_run.h"
#include "app/stage_prefabs.h"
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
