// The curve stages through the real binary: each plays its 30 seconds to the end with its
// bullets out, and none logs a problem on the way. View mode, so that the idle ship's hits do not
// end the run early: an aimed pattern always finds a ship that never moves. In the test's own
// process, every stage's pattern stops firing at the end of play.

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <nlohmann/json.hpp>

#include <map>
#include <set>

#include "app/binary_run.h"
#include "app/playthrough.h"
#include "app/stage_prefabs.h"
#include "bullets/bullet_move.h"
#include "platform/scratch_dir.h"
#include "patterns/astroid_exponential_road.h"
#include "stage/enemy.h"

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

// Every pattern routine stops at the end of play: once the countdown has run out (view mode,
// canEnemyMove false) and a sweep under way has finished with its pause (2.2 s at most, the
// crossing sines), no stage fires another bullet in the next 6 seconds. Roads are the exception,
// by design: their emitter is not governed by the enemy.
class PatternEnd : public ::testing::TestWithParam<int> {
protected:
    static std::set<const cf::BulletMove*> flying(cf::Engine& engine) {
        std::set<const cf::BulletMove*> out;
        engine.forEach<cf::BulletMove>([&](const cf::BulletMove& b) {
            const cf::GameObject& o = b.gameObject();
            if (o.activeInHierarchy() && !o.getComponent<cf::RoadCreater>()) out.insert(&b);
        });
        return out;
    }
    cf::testing::ScratchDir data;
};

TEST_P(PatternEnd, NoBulletIsFiredOncePlayHasEnded) {
    cf::RunOptions options;
    options.headless = true;
    options.dataDir = data.path();
    options.scene = "ViewModeStage";
    options.stage = GetParam();
    options.view = true;
    options.sets = {{"prologue", 3}};
    cf::testing::Playthrough play(options);
    ASSERT_TRUE(play.waitFor(
        "the end of play", [] { return !cf::Enemy::canEnemyMove; }, 31 * 60));
    EXPECT_GE(play.engine().time(), 29.9);
    play.frames(180);
    std::set<const cf::BulletMove*> before = flying(play.engine());
    for (int frame = 1; frame <= 6 * 60; ++frame) {
        play.frames(1);
        const std::set<const cf::BulletMove*> now = flying(play.engine());
        for (const cf::BulletMove* b : now) {
            ASSERT_TRUE(before.count(b)) << "a bullet fired " << 180 + frame
                                         << " frames after the end: " << b->gameObject().name;
        }
        before = now;
    }
}

INSTANTIATE_TEST_SUITE_P(CurveStages, PatternEnd, ::testing::ValuesIn(cf::testing::builtStages()));

// The chord stage fires faster at 10 s and again at 20 s. A wait ends at the first frame past
// it, so intervals that differ by less than a frame would fire at one pace: each third of the
// stage must fire more bullets a second than the one before, by a whole frame's worth.
TEST(ChordStage, QuickensTwiceInWholeFrames) {
    int stage = -1;
    for (int s : cf::testing::builtStages()) {
        const json prefab = cf::testing::stagePrefab(s);
        for (const json& c : prefab["components"]) {
            if (c["type"] == "Trochoid3Dnmk") stage = s;
        }
    }
    ASSERT_GE(stage, 0) << "no stage fires chords";
    cf::testing::ScratchDir data;
    cf::RunOptions options;
    options.headless = true;
    options.dataDir = data.path();
    options.scene = "ViewModeStage";
    options.stage = stage;
    options.view = true;
    options.sets = {{"prologue", 3}};
    cf::testing::Playthrough play(options);
    // A bullet is new when it was not flying a frame ago, or when the pool has handed it out
    // again within the frame: then it jumped from where it left the screen.
    std::map<const cf::BulletMove*, cf::Vec3> before;
    // Bullets fired in seconds 2 to 9, 12 to 19 and 22 to 29: clear of each change.
    std::array<int, 3> fired{};
    for (int frame = 1; frame <= 30 * 60; ++frame) {
        play.frames(1);
        std::map<const cf::BulletMove*, cf::Vec3> now;
        play.engine().forEach<cf::BulletMove>([&](const cf::BulletMove& b) {
            const cf::GameObject& o = b.gameObject();
            if (o.activeInHierarchy()) now[&b] = o.transform.position();
        });
        const int second = frame / 60;
        if (second % 10 >= 2 && second % 10 < 9) {
            for (const auto& [b, at] : now) {
                const auto was = before.find(b);
                fired[second / 10] += was == before.end() || glm::distance(at, was->second) > 0.5f;
            }
        }
        before = std::move(now);
    }
    // Frames per bullet in each third; each must be at least one frame shorter.
    const double frames = 7 * 60;
    for (int third = 1; third < 3; ++third) {
        ASSERT_GT(fired[third - 1], 0);
        ASSERT_GT(fired[third], 0);
        EXPECT_LE(frames / fired[third], frames / fired[third - 1] - 0.9)
            << "third " << third << ": " << fired[third - 1] << " then " << fired[third];
    }
}

}  // namespace
