// The story's ending is earned, played through the shipped scenes from a fresh data folder: a
// real clear of the last stage offers it by name and leads to it, and a player who leaves that
// clear by another button is taken to it on the next visit to the title; watching the last stage
// in view mode leads back to the stage select and stores nothing. The stage is played without
// its enemy (the shipped scene with every slot empty), so that the clear depends on no tuning.

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "app/playthrough.h"

namespace cf {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::Playthrough;
using testing::ScreenPoint;

constexpr ScreenPoint kAnywhere{250, 500};
constexpr ScreenPoint kNext{250, 416};    // canvas (0, 40) of the clear view
constexpr ScreenPoint kRetry{250, 513};   // canvas (0, -100)
constexpr ScreenPoint kSelect{250, 610};  // canvas (0, -240)
constexpr int kLastStage = 24;

class EndingFlow : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("curvefire-ending-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // The shipped stage scene (play or view) with no enemy in any slot.
    fs::path quietScene(const std::string& name) {
        std::ifstream in(fs::path(CURVEFIRE_ASSET_DIR) / "scenes" / (name + ".json"));
        json scene = json::parse(in);
        for (json& o : scene["objects"]) {
            if (o["name"] != "EnemyManager") continue;
            for (json& c : o["components"]) {
                if (c["type"] == "EnemyManager") c["enemies"] = json::array_t(25, nullptr);
            }
        }
        fs::path file = dir_ / (name + ".json");
        std::ofstream(file) << scene.dump();
        return file;
    }
    // The last stage opened as the stage select opens it, the second part of the story seen and
    // every earlier stage cleared.
    RunOptions lastStage(const std::string& scene, bool view) {
        RunOptions o;
        o.sceneFile = quietScene(scene);
        o.stage = kLastStage;
        o.view = view;
        o.sets = {{"prologue", 3}, {"ClearedStage", kLastStage - 1}};
        return o;
    }
    static std::string label(Playthrough& play, const std::string& button) {
        return play.field("Canvas/ClearView/" + button + "/Label", "Text", "text");
    }
    static ::testing::AssertionResult cleared(Playthrough& play) {
        return play.waitFor(
            "the clear view", [&] { return play.active("Canvas/ClearView"); }, 1900);
    }
    // The ending read to its last line; the title again, then the stage select with hard mode
    // offered.
    static void readTheEndingToHardMode(Playthrough& play) {
        EXPECT_EQ(play.field("Canvas/Story", "ScenarioDisplayer", "prologueProgression"), 3);
        ASSERT_TRUE(play.tapUntilScene("StartMenu", kAnywhere));
        EXPECT_EQ(play.stored("prologue"), 4);
        ASSERT_TRUE(play.tapUntilScene("StageSelect", kAnywhere));
        EXPECT_TRUE(play.active("Canvas/HardSwitch"));
    }

    fs::path dir_;
};

TEST_F(EndingFlow, ARealClearOffersTheEndingByNameAndLeadsToIt) {
    Playthrough play(dir_ / "data", lastStage("SampleScene", false));
    ASSERT_TRUE(cleared(play));
    EXPECT_EQ(play.stored("ClearedStage"), kLastStage);
    EXPECT_EQ(label(play, "NextButton"), "On with the story");
    EXPECT_EQ(play.field("Canvas/ClearView/Caption", "Text", "text"), "Stage clear");
    ASSERT_TRUE(play.tapUntilScene("prologue", kNext, 3));
    readTheEndingToHardMode(play);
}

TEST_F(EndingFlow, LeftByAnotherButtonTheEndingComesAtTheNextVisitToTheTitle) {
    for (ScreenPoint leave : {kRetry, kSelect}) {
        const fs::path data = dir_ / ("data" + std::to_string(leave.y));
        {
            Playthrough play(data, lastStage("SampleScene", false));
            ASSERT_TRUE(cleared(play));
            const bool retry = leave.y == kRetry.y;
            ASSERT_TRUE(play.tapUntilScene(retry ? "SampleScene" : "StageSelect", leave, 3));
            // The story still says the ending has not been seen.
            EXPECT_EQ(play.stored("prologue"), 3);
        }
        Playthrough again(data);
        ASSERT_TRUE(again.tapUntilScene("prologue", kAnywhere)) << leave.y;
        readTheEndingToHardMode(again);
    }
}

TEST_F(EndingFlow, ViewingTheLastStageEarnsNothing) {
    {
        Playthrough play(dir_ / "data", lastStage("ViewModeStage", true));
        ASSERT_TRUE(cleared(play));
        EXPECT_EQ(play.field("Canvas/ClearView/Caption", "Text", "text"), "View ended");
        EXPECT_EQ(play.field("Canvas/Countdown", "Text", "text"), "0");
        EXPECT_EQ(label(play, "NextButton"), "Next stage");
        ASSERT_TRUE(play.tapUntilScene("StageSelect", kNext, 3));
        EXPECT_EQ(play.stored("prologue"), 3);
        EXPECT_EQ(play.stored("ClearedStage"), kLastStage - 1);
    }
    // Nor does the title take a viewer to the ending, at the next launch.
    Playthrough again(dir_ / "data");
    ASSERT_TRUE(again.tapUntilScene("StageSelect", kAnywhere));
    EXPECT_FALSE(again.active("Canvas/HardSwitch"));
}

}  // namespace
}  // namespace cf
