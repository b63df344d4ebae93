// A pause freezes the stage whole through the real binary: stage 12's sine-slide bullets move by
// frame-counted waits, so they are the first to slip if anything but game time stops. A dump
// taken during the pause matches one taken as it began, and a run with a pause of any length
// matches the same run without it, but for the clocks of real time and the panel itself.

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "app/binary_run.h"

using nlohmann::json;

namespace {

class PauseFreeze : public cf::testing::BinaryRun<> {
protected:
    static constexpr int kPauseAt = 300;

    // Stage 12 with a drag held from game frame 250 to 600, so the ship is moving when the pause
    // comes; the pause key at kPauseAt and again `length` frames later (0: no pause). The
    // drag's later moves come `length` frames later too, as a player's would.
    json runTo(int frames, int length) {
        const std::string input = (dir_ / "input.jsonl").string();
        std::ofstream out(input);
        auto at = [&](int f) { return f < kPauseAt ? f : f + length; };
        out << json{{"frame", 250}, {"x", 250}, {"y", 700}, {"down", true}}.dump() << '\n';
        for (int f = 252; f < 600; f += 7) {
            out << json{{"frame", at(f)},
                        {"x", 250 + (f % 90) - 45},
                        {"y", 700 - (f % 40)},
                        {"down", true}}
                       .dump()
                << '\n';
        }
        out << json{{"frame", at(600)}, {"x", 250}, {"y", 700}, {"down", false}}.dump() << '\n';
        if (length > 0) {
            out << json{{"frame", kPauseAt}, {"pause", "key"}}.dump() << '\n'
                << json{{"frame", kPauseAt + length}, {"pause", "key"}}.dump() << '\n';
        }
        out.close();
        return runDump("--scene SampleScene --stage 12 --seed 5 --frames " +
                       std::to_string(frames) + " --input " + input);
    }

    // What the game is: the clocks of real time, the statistics, the log's pause lines and the
    // pause panel (shown once, so its buttons have started) taken out.
    static json game(json dump) {
        for (const char* clock : {"frame", "stats", "log"}) dump.erase(clock);
        json kept = json::array();
        for (json& o : dump["objects"]) {
            if (o["path"].get<std::string>().rfind("Canvas/PausePanel", 0) != 0) kept.push_back(o);
        }
        dump["objects"] = kept;
        return dump;
    }
};

TEST_F(PauseFreeze, NothingMovesWhilePaused) {
    const json begun = game(runTo(kPauseAt + 1, 900));
    const json late = game(runTo(kPauseAt + 899, 900));
    EXPECT_EQ(begun, late);
    EXPECT_EQ(late["timeScale"], 0);
}

TEST_F(PauseFreeze, TheGameGoesOnFromExactlyWhereItStood) {
    // Bullets on the screen and the ship moving, so that a slip would show.
    const json plain = runTo(700, 0);
    ASSERT_GT(plain["objects"].size(), 50u);
    for (int length : {1, 37, 900}) {
        EXPECT_EQ(game(plain), game(runTo(700 + length, length))) << "a pause of " << length;
    }
}

}  // namespace
