// The whole game as a new player meets it, headless with scripted taps on the shipped scenes:
// title, opening story, tutorial, second story part, stage select with its guide, stage 0, the
// next stage with its panel, a retry, back to the stage select; then a second launch. The stored
// keys are checked at each step.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/binary_run.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Screen points (pixels of the 500 × 888 screen, origin top left) of what the flow presses.
struct Point {
    int x, y;
};
constexpr Point kAnywhere{250, 500};
constexpr Point kGuideOk{250, 617};       // canvas (0, -250)
constexpr Point kStageZero{250, 675};     // world (0, -3.9) under the camera at -1.3
constexpr Point kStart{83, 767};          // canvas (-240, 174) from the bottom
constexpr Point kNextOrFinish{250, 416};  // canvas (0, 40) of the clear view
constexpr Point kClearRetry{250, 513};    // canvas (0, -100)
constexpr Point kLostSelect{250, 673};    // canvas (0, -330) of the stopped-game panel

class Script {
public:
    void tap(int frame, Point p) {
        add(frame, p, true);
        add(frame + 2, p, false);
    }
    // Taps every 12 frames: enough to complete and pass every line of a story part.
    void taps(int frame, int count, Point p) {
        for (int i = 0; i < count; ++i) tap(frame + 12 * i, p);
    }
    void drag(int frame, Point from, Point to, int steps) {
        for (int i = 0; i <= steps; ++i) {
            add(frame + i,
                {from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps}, true);
        }
        add(frame + steps + 1, to, false);
    }
    void write(const fs::path& file) const {
        std::ofstream out(file);
        for (const json& e : events_) out << e.dump() << '\n';
    }

private:
    void add(int frame, Point p, bool down) {
        events_.push_back({{"frame", frame}, {"x", p.x}, {"y", p.y}, {"down", down}});
    }
    std::vector<json> events_;
};

class MenuFlow : public cf::testing::BinaryRun<> {
protected:
    void SetUp() override {
        BinaryRun::SetUp();
        // The first launch takes its language from the system: English here.
        ::unsetenv("LANGUAGE");
        ::setenv("LC_ALL", "en_US.UTF-8", 1);
    }
    void TearDown() override {
        ::unsetenv("LC_ALL");
        BinaryRun::TearDown();
    }
    // The state after `frames` frames of the script from a fresh data folder.
    json fresh(const Script& script, int frames) {
        fs::remove_all(dir_ / "data");
        return again(script, frames);
    }
    // The same on the data folder as the last run left it.
    json again(const Script& script, int frames) {
        script.write(dir_ / "input.jsonl");
        return runDump("--input " + (dir_ / "input.jsonl").string() + " --frames " +
                       std::to_string(frames));
    }
    static const json* object(const json& dump, const std::string& path) {
        for (const json& o : dump["objects"]) {
            if (o["path"] == path) return &o;
        }
        return nullptr;
    }
    static bool active(const json& dump, const std::string& path) {
        const json* o = object(dump, path);
        return o && (*o)["activeInHierarchy"] == true;
    }
    static int stored(const json& dump, const char* key) {
        return dump["store"].contains(key) ? dump["store"][key].get<int>() : -100;
    }
    static json field(const json& dump, const std::string& path, const char* type,
                      const char* name) {
        const json* o = object(dump, path);
        if (!o) return nullptr;
        for (const json& c : (*o)["components"]) {
            if (c["type"] == type) return c["fields"][name];
        }
        return nullptr;
    }
};

TEST_F(MenuFlow, FromTheTitleToTheStagesAndBackAgain) {
    Script s;
    s.tap(10, kAnywhere);         // title: brighten, hold, darken, load (about 240 frames)
    s.taps(300, 26, kAnywhere);   // the opening's eleven lines
    s.tap(2500, kNextOrFinish);   // the tutorial is cleared at about 2360: its finish
    s.taps(2600, 24, kAnywhere);  // the second part's ten lines
    s.tap(3000, kGuideOk);        // the stage select's one-time guide
    s.tap(3020, kStageZero);
    s.tap(3040, kStart);
    // Stage 0 spares a ship parked in the bottom-left corner.
    s.drag(3080, {250, 700}, {20, 880}, 30);
    s.tap(4950, kNextOrFinish);  // cleared at about 4870: the next stage
    s.tap(6850, kClearRetry);    // stage 1 cleared by an idle ship: retry it
    // The retry is lost on purpose: the ship is parked in the middle of the rose.
    s.drag(6920, {250, 700}, {250, 300}, 30);
    s.tap(8750, kLostSelect);  // lost: back to the stage select

    json d = fresh(s, 200);
    EXPECT_EQ(d["scene"], "StartMenu");
    EXPECT_EQ(stored(d, "Lang"), 0);
    EXPECT_EQ(stored(d, "prologue"), -100);

    d = fresh(s, 280);
    EXPECT_EQ(d["scene"], "prologue");
    EXPECT_EQ(field(d, "Canvas/Line", "LineBreakText", "text"),
              "The night the sky closed, every star went out but one.");

    d = fresh(s, 620);
    EXPECT_EQ(d["scene"], "Tutorial");
    EXPECT_EQ(stored(d, "prologue"), 1);

    d = fresh(s, 2503);  // the finish pressed, the fade still running
    EXPECT_EQ(d["scene"], "Tutorial");
    EXPECT_EQ(stored(d, "prologue"), 2);

    d = fresh(s, 2900);
    EXPECT_EQ(d["scene"], "StageSelect");
    EXPECT_EQ(stored(d, "prologue"), 3);
    EXPECT_TRUE(active(d, "Canvas/Guide"));
    EXPECT_FALSE(active(d, "Canvas/HardSwitch"));  // before the ending

    d = fresh(s, 3030);
    EXPECT_EQ(stored(d, "GuideStageSelect"), 1);
    EXPECT_FALSE(active(d, "Canvas/Guide"));
    EXPECT_EQ(d["globals"]["enemyNumber"], 0);

    d = fresh(s, 4900);
    EXPECT_EQ(d["scene"], "SampleScene");
    EXPECT_EQ(d["globals"]["gameState"], 2);
    EXPECT_EQ(stored(d, "ClearedStage"), 0);
    EXPECT_TRUE(active(d, "Canvas/ClearView"));
    EXPECT_EQ(field(d, "Canvas/ClearView", "AudioSource", "isPlaying"), true);  // the clear sound

    d = fresh(s, 4990);  // stage 1, its panel on screen from the first frame
    EXPECT_EQ(d["scene"], "SampleScene");
    EXPECT_EQ(d["globals"]["enemyNumber"], 1);
    EXPECT_EQ(d["globals"]["isAfterNext"], false);
    EXPECT_TRUE(active(d, "Canvas/AfterNext"));
    EXPECT_EQ(field(d, "Canvas/AfterNext", "Text", "text"), "Stage 1");
    EXPECT_NE(std::find(d["log"].begin(), d["log"].end(), "info: 1"), d["log"].end());

    d = fresh(s, 6900);
    EXPECT_EQ(d["scene"], "SampleScene");
    EXPECT_EQ(stored(d, "ClearedStage"), 1);
    EXPECT_EQ(d["globals"]["enemyNumber"], 1);
    EXPECT_EQ(d["globals"]["gameState"], 0);

    d = fresh(s, 8740);
    ASSERT_EQ(d["globals"]["gameState"], 1) << "the retry was expected to be lost";

    d = fresh(s, 8800);
    EXPECT_EQ(d["scene"], "StageSelect");
    EXPECT_EQ(stored(d, "ClearedStage"), 1);
    EXPECT_EQ(stored(d, "prologue"), 3);

    // A second launch on the same data: the title leads straight to the stage select, with the
    // camera at its launch height and the items painted from the stored progress.
    Script second;
    second.tap(10, kAnywhere);
    d = again(second, 300);
    EXPECT_EQ(d["scene"], "StageSelect");
    EXPECT_FLOAT_EQ(d["globals"]["lastPosiY"].get<float>(), -1.3f);
    const json* camera = object(d, "Main Camera");
    ASSERT_NE(camera, nullptr);
    EXPECT_FLOAT_EQ((*camera)["position"][1].get<float>(), -1.3f);
    EXPECT_EQ(object(d, "Canvas/Guide"), nullptr);
    for (int k = 0; k < 12; ++k) {
        char name[16];
        std::snprintf(name, sizeof name, "Stage%02d", k);
        const char* look = k <= 1 ? "badge_cleared" : k == 2 ? "badge_playable" : "badge_locked";
        EXPECT_EQ(field(d, name, "SpriteRenderer", "sprite"), json({{"sprite", look}})) << name;
    }
}

}  // namespace
