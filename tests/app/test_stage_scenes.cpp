// The shipped stage scenes through the real binary: the tutorial plays rings and clears, view
// mode stores nothing, an unbuilt stage warns, and the stage scenes keep one layout.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "app/binary_run.h"
#include "app/stage_prefabs.h"
#include "stage/progress.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

const fs::path kScenes = fs::path(CURVEFIRE_ASSET_DIR) / "scenes";
// What a stale scene's failure says to do.
constexpr const char* kRemake =
    "\nthe stage scenes are older than the prefab folder or the stage count: make them again "
    "with tools/make_stage_scenes.py (and the menus with tools/make_menu_scenes.py)";

class StageScenes : public cf::testing::BinaryRun<> {
protected:
    const fs::path kFirstDrag =
        fs::path(__FILE__).parent_path() / "fixtures" / "tutorial_first_drag.jsonl";
    static const json* object(const json& dump, const std::string& path) {
        for (const json& o : dump["objects"]) {
            if (o["path"] == path) return &o;
        }
        return nullptr;
    }
    static int activeBullets(const json& dump) {
        int n = 0;
        for (const json& o : dump["objects"]) {
            n += o["name"].get<std::string>().rfind("round_cyan", 0) == 0 && o["active"] == true;
        }
        return n;
    }
    static json readScene(const std::string& name) {
        std::ifstream in(kScenes / (name + ".json"));
        return json::parse(in);
    }
};

TEST_F(StageScenes, TutorialFiresGrowingRingsAndClears) {
    // The tutorial waits for the first drag: a nudge of the ship at once.
    const std::string play = "--scene Tutorial --input " + kFirstDrag.string();
    EXPECT_EQ(activeBullets(runDump(play + " --frames 3")), 8);
    // The second ring at 2 s holds four more; none of the first has left yet.
    EXPECT_EQ(activeBullets(runDump(play + " --seconds 2.1")), 8 + 12);

    json d = runDump(play + " --seconds 31");
    EXPECT_EQ(d["globals"]["gameState"], 2);
    EXPECT_EQ(d["globals"]["canEnemyMove"], false);
    EXPECT_EQ(d["store"]["ClearedStage"], 0);
    const json* countdown = object(d, "Canvas/Countdown");
    ASSERT_NE(countdown, nullptr);
    EXPECT_EQ((*countdown)["components"][0]["fields"]["text"], "0");
    const json* clear = object(d, "Canvas/ClearView");
    ASSERT_NE(clear, nullptr);
    EXPECT_EQ((*clear)["active"], true);
}

TEST_F(StageScenes, TutorialWaitsForTheFirstDrag) {
    // Left alone, nothing runs but the first ring's release; the prompt says what to do.
    json idle = runDump("--scene Tutorial --seconds 10");
    EXPECT_EQ(idle["timeScale"], 0);
    EXPECT_LT(idle["time"].get<double>(), 0.02);
    EXPECT_EQ((*object(idle, "Canvas/Countdown"))["components"][0]["fields"]["text"], "30");
    EXPECT_EQ((*object(idle, "Canvas/HowToPlay/Prompt"))["active"], true);
    // The nudge starts the countdown and takes the prompt away.
    json played = runDump("--scene Tutorial --seconds 10 --input " + kFirstDrag.string());
    EXPECT_EQ(played["timeScale"], 1);
    EXPECT_GT(played["time"].get<double>(), 9.9);
    EXPECT_EQ((*object(played, "Canvas/HowToPlay/Prompt"))["active"], false);
    // A view has nothing to wait for.
    EXPECT_GT(runDump("--scene Tutorial --view --seconds 10")["time"].get<double>(), 9.9);
}

TEST_F(StageScenes, ViewModeStoresNothing) {
    json d = runDump("--scene Tutorial --view --seconds 31");
    EXPECT_EQ(d["globals"]["gameState"], -1);
    EXPECT_FALSE(d["store"].contains("ClearedStage"));
    EXPECT_EQ((*object(d, "Canvas/ClearView"))["active"], true);
}

TEST_F(StageScenes, UnbuiltStageWarnsAndPlaysNoEnemy) {
    const std::vector<int> built = cf::testing::builtStages();
    int unbuilt = 0;
    while (std::find(built.begin(), built.end(), unbuilt) != built.end()) ++unbuilt;
    if (unbuilt >= 25) GTEST_SKIP() << "every stage is built";
    for (const char* scene : {"SampleScene", "ViewModeStage"}) {
        json d = runDump(std::string("--scene ") + scene + " --stage " + std::to_string(unbuilt) +
                         " --frames 10");
        EXPECT_EQ(d["log"], json::array({"warning: 見つからねぇ"})) << scene;
        for (const json& o : d["objects"]) {
            for (const json& c : o["components"]) EXPECT_NE(c["type"], "Enemy") << scene;
        }
        EXPECT_EQ(d["globals"]["gameState"], 0) << scene;
    }
}

TEST_F(StageScenes, StageScenesShareOneLayout) {
    json play = readScene("SampleScene");
    json view = readScene("ViewModeStage");
    json tutorial = readScene("Tutorial");
    EXPECT_EQ(play["name"], "SampleScene");
    EXPECT_EQ(view["name"], "ViewModeStage");
    // View mode differs only in its name, which its own retry and next-stage buttons load.
    std::string viewText = view.dump();
    for (size_t at; (at = viewText.find("\"ViewModeStage\"")) != std::string::npos;) {
        viewText.replace(at, 15, "\"SampleScene\"");
    }
    EXPECT_EQ(play, json::parse(viewText));
    // The tutorial: its enemies, its own clear view, stopped-game and pause panels, its label,
    // and its captions in place of the next stage's panel.
    tutorial["name"] = play["name"];
    json& enemies = tutorial["objects"].back()["components"][0]["enemies"];
    ASSERT_EQ(enemies.size(), static_cast<size_t>(cf::progress::kStages)) << kRemake;
    for (const json& e : enemies) EXPECT_EQ(e, json({{"prefab", "stages/tutorial"}}));
    enemies = play["objects"].back()["components"][0]["enemies"];
    auto withoutOwnParts = [](json scene) {
        for (json& o : scene["objects"]) {
            if (o["name"] != "Canvas") continue;
            json kept = json::array();
            for (const json& c : o["children"]) {
                const std::string name = c["name"];
                if (name != "ClearView" && name != "GameOver" && name != "AfterNext" &&
                    name != "HowToPlay" && name != "PausePanel" && name != "Hud") {
                    kept.push_back(c);
                }
            }
            o["children"] = kept;
        }
        return scene;
    };
    EXPECT_EQ(withoutOwnParts(play), withoutOwnParts(tutorial));
}

// The scenes are made from the prefab folder: a stage's slot holds its prefab exactly when the
// folder has one (a new prefab without the scenes made again fails here).
TEST_F(StageScenes, StageSlotsFollowThePrefabFolder) {
    const json play = readScene("SampleScene");
    const json& enemies = play["objects"].back()["components"][0]["enemies"];
    const std::vector<int> built = cf::testing::builtStages();
    ASSERT_FALSE(built.empty());
    ASSERT_EQ(enemies.size(), static_cast<size_t>(cf::progress::kStages)) << kRemake;
    for (int s = 0; s < static_cast<int>(enemies.size()); ++s) {
        const json& slot = enemies[static_cast<size_t>(s)];
        if (std::find(built.begin(), built.end(), s) == built.end()) {
            EXPECT_TRUE(slot.is_null()) << "stage " << s << kRemake;
            continue;
        }
        ASSERT_TRUE(slot.is_object()) << "stage " << s << kRemake;
        const std::string prefab = slot["prefab"];
        const std::string number = (s < 10 ? "0" : "") + std::to_string(s);
        EXPECT_EQ(prefab.rfind("stages/" + number + "_", 0), 0u) << prefab << kRemake;
        EXPECT_TRUE(fs::exists(fs::path(CURVEFIRE_ASSET_DIR) / "prefabs" / (prefab + ".json")))
            << prefab;
    }
}

// The ship is dragged into the tutorial's first ring, the continue is tapped once the panel
// shows, the advert plays out and is closed; later the ship, still in the rings, is hit again.
TEST_F(StageScenes, HardModeContinueThroughARewardedAdvert) {
    fs::path input = dir_ / "input.jsonl";
    std::ofstream(input) << R"({"frame": 1, "x": 250, "y": 710, "down": true}
{"frame": 2, "x": 250, "y": 500, "down": true}
{"frame": 3, "x": 250, "y": 300, "down": true}
{"frame": 4, "x": 250, "y": 300, "down": false}
{"frame": 120, "x": 250, "y": 458, "down": true}
{"frame": 121, "x": 250, "y": 458, "down": false}
{"frame": 450, "x": 250, "y": 735, "down": true}
{"frame": 451, "x": 250, "y": 735, "down": false}
)";
    const std::string args = "--scene Tutorial --hard --input " + input.string() + " --frames ";
    auto field = [](const json& d, const std::string& path, size_t c, const std::string& f) {
        return (*object(d, path))["components"][c]["fields"][f];
    };
    json stopped = runDump(args + "119");
    EXPECT_EQ(stopped["timeScale"], 0);
    EXPECT_EQ(stopped["globals"]["gameState"], 1);
    EXPECT_EQ((*object(stopped, "Canvas/GameOver"))["active"], true);
    const float left = field(stopped, "Canvas/Countdown", 1, "time").get<float>();

    json playing = runDump(args + "300");
    EXPECT_NE(object(playing, "AdvertPanel"), nullptr);
    EXPECT_EQ(playing["timeScale"], 0);

    json resumed = runDump(args + "455");
    EXPECT_EQ(resumed["timeScale"], 1);
    EXPECT_EQ(resumed["globals"]["gameState"], 0);
    EXPECT_EQ(object(resumed, "AdvertPanel"), nullptr);
    EXPECT_EQ((*object(resumed, "Canvas/GameOver"))["active"], false);
    EXPECT_EQ(field(resumed, "Canvas/GameOver/ContinueButton", 1, "interactable"), false);
    const float now = field(resumed, "Canvas/Countdown", 1, "time").get<float>();
    EXPECT_LT(now, left);
    EXPECT_GT(now, left - 1.0f);  // only the frames since the reward have run

    json again = runDump(args + "700");
    EXPECT_EQ(again["globals"]["gameState"], 1);
    EXPECT_EQ(again["timeScale"], 0);
    EXPECT_EQ(field(again, "Ship/HitEffect", 0, "hidanCount"), 1);
}

}  // namespace
