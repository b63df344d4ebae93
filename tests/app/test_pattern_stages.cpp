// The curve stages through the real binary: each plays its 30 seconds to the end with its
// bullets out, and none logs a problem on the way. View mode, so that the idle ship's hits do not
// end the run early: an aimed pattern always finds a ship that never moves.

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "app/binary_run.h"
#include "app/stage_prefabs.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

class PatternStages : public cf::testing::BinaryRun<::testing::TestWithParam<int>> {};

TEST_P(PatternStages, PlaysToTheEndWithItsBulletsOut) {
    const int stage = GetParam();
    json d =
        runDump("--scene ViewModeStage --view --stage " + std::to_string(stage) + " --seconds 31");
    EXPECT_EQ(d["globals"]["gameState"], -1);
    EXPECT_EQ(d["globals"]["canEnemyMove"], false) << "the countdown ran out";
    EXPECT_EQ(d["log"], json::array()) << "no warning, no error";
    bool clearShown = false;
    for (const json& o : d["objects"]) clearShown |= o["path"] == "Canvas/ClearView" && o["active"];
    EXPECT_TRUE(clearShown);
    // The manager made the stage's enemy once (a pattern may carry more Enemies below it, and
    // a dividing bullet carries its own).
    const std::string enemy = cf::testing::stagePrefab(stage)["name"];
    int enemies = 0;
    int bullets = 0;
    for (const json& o : d["objects"]) {
        enemies += o["path"] == enemy;
        for (const json& c : o["components"]) {
            bullets += c["type"] == "BulletMove" && o["active"] == true;
        }
    }
    EXPECT_EQ(enemies, 1);
    EXPECT_GT(bullets, 0) << "the last volleys are still in flight";
}

INSTANTIATE_TEST_SUITE_P(CurveStages, PatternStages,
                         ::testing::ValuesIn(cf::testing::builtStages()));

}  // namespace
