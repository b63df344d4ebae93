// The continue of a lost hard-mode stage through the real binary: while the advert panel covers
// the screen the stage stands still, and the reward and the resume come after Close, so the
// player is never hit behind the panel.

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "app/binary_run.h"

using nlohmann::json;

namespace {

class AdvertCover : public cf::testing::BinaryRun<> {
protected:
    // Stage 9 in hard mode: the idle ship is hit about 2 s in; Continue is tapped at frame 905,
    // the panel's countdown (5 s) has run out by frame 1220, Close is tapped at frame 1300.
    json runTo(int frames) {
        const std::string taps = (dir_ / "taps.jsonl").string();
        std::ofstream out(taps);
        for (auto [frame, y] : {std::pair{905, 458}, std::pair{1300, 736}}) {
            out << json{{"frame", frame}, {"x", 250}, {"y", y}, {"down", true}}.dump() << '\n'
                << json{{"frame", frame + 2}, {"x", 250}, {"y", y}, {"down", false}}.dump() << '\n';
        }
        out.close();
        return runDump("--scene SampleScene --stage 9 --hard --seed 7 --frames " +
                       std::to_string(frames) + " --input " + taps);
    }
    static bool panelUp(const json& dump) {
        for (const json& o : dump["objects"]) {
            if (o["path"] == "AdvertPanel") return true;
        }
        return false;
    }
};

TEST_F(AdvertCover, TheStageWaitsBehindThePanelAndResumesAfterClose) {
    const json lost = runTo(900);
    ASSERT_EQ(lost["globals"]["gameState"], 1) << "the idle ship is no longer hit by frame 900";
    ASSERT_FALSE(panelUp(lost));

    // Long after the countdown: the reward is held, nothing has moved.
    const json waiting = runTo(1299);
    EXPECT_TRUE(panelUp(waiting));
    EXPECT_EQ(waiting["globals"]["gameState"], 1);
    EXPECT_EQ(waiting["timeScale"], 0);
    EXPECT_EQ(waiting["time"], lost["time"]);
    EXPECT_EQ(waiting["fixedSteps"], lost["fixedSteps"]);

    // Closed at 1300: play resumes then, and has run for just the frames since.
    const json resumed = runTo(1360);
    EXPECT_FALSE(panelUp(resumed));
    EXPECT_EQ(resumed["globals"]["gameState"], 0);
    EXPECT_EQ(resumed["timeScale"], 1);
    EXPECT_NEAR(resumed["time"].get<double>() - lost["time"].get<double>(), 59.0 / 60, 0.02);
}

}  // namespace
