// Replays through the real binary: a recorded run verifies, a changed input fails at the frame
// where it shows, and damaged or foreign files are refused with a clear message and exit 2.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/binary_run.h"
#include "app/replay.h"
#include "bullets/bullet_move.h"
#include "game_support.h"

namespace fs = std::filesystem;

namespace {

std::string readText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeText(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

class ReplayRun : public cf::testing::BinaryRun<> {
protected:
    // A Tutorial run flown by the autopilot, 5 seconds, recorded once per test.
    fs::path recordTutorial() {
        const fs::path file = dir_ / "tutorial.replay";
        cf::testing::RunResult r =
            run("--scene Tutorial --seconds 5 --seed 11 --bot --record " + file.string());
        EXPECT_EQ(r.code, 0) << r.err;
        return file;
    }
    cf::testing::RunResult verify(const fs::path& file) {
        return run("--verify-replay " + file.string());
    }
};

TEST_F(ReplayRun, ARecordedRunVerifies) {
    const fs::path file = recordTutorial();
    const cf::Replay replay = cf::Replay::readFile(file);
    EXPECT_EQ(replay.frames.size(), 300u);
    EXPECT_EQ(replay.checks.size(), 5u);
    cf::testing::RunResult r = verify(file);
    EXPECT_EQ(r.code, 0) << r.err;
}

// A replay begins from the store it recorded, whatever the folder it plays in already holds.
TEST_F(ReplayRun, PlaysFromItsOwnStoreWhateverTheFolderHolds) {
    const fs::path file = recordTutorial();
    const std::string replay = "--replay " + file.string();
    fs::remove_all(dir_ / "data");
    const nlohmann::json clean = runDump(replay);
    ASSERT_EQ(run("--frames 1 --set ClearedStage=11 --set Hint=9").code, 0);
    const nlohmann::json held = runDump(replay);
    EXPECT_EQ(held["store"], clean["store"]);
    EXPECT_FALSE(held["store"].contains("ClearedStage"));
    EXPECT_EQ(held["objects"], clean["objects"]);
}

// A pause is input like a touch: a run paused for a while and resumed verifies, and the same
// run without the pause does not.
TEST_F(ReplayRun, APausedRunVerifiesWithItsPause) {
    writeText(dir_ / "paused.jsonl", R"({"frame": 30, "x": 250, "y": 700, "down": true})"
                                     "\n"
                                     R"({"frame": 40, "pause": "key"})"
                                     "\n"
                                     R"({"frame": 100, "pause": "key"})"
                                     "\n"
                                     R"({"frame": 130, "x": 150, "y": 650, "down": true})"
                                     "\n");
    const fs::path file = dir_ / "paused.replay";
    cf::testing::RunResult r = run("--scene Tutorial --seconds 5 --seed 3 --input " +
                                   (dir_ / "paused.jsonl").string() + " --record " + file.string());
    ASSERT_EQ(r.code, 0) << r.err;
    r = verify(file);
    EXPECT_EQ(r.code, 0) << r.err;

    std::string text = readText(file);
    const std::string paused = "\n40 ";
    const size_t at = text.find(paused);
    ASSERT_NE(at, std::string::npos);
    // Frame 40's flags: held (1) and the pause key (16).
    const size_t flags = text.find(' ', text.find(' ', at + 1) + 1) + 1;
    ASSERT_EQ(text.substr(flags, 3), "17 ");
    text.replace(flags, 2, "1");
    writeText(file, text);
    r = verify(file);
    EXPECT_EQ(r.code, 1) << r.err;
}

// Keys steer like a drag: a run flown by the keys verifies, and the same run with one frame's
// keys taken out does not.
TEST_F(ReplayRun, AKeyboardRunVerifiesWithItsKeys) {
    writeText(dir_ / "keys.jsonl", R"({"frame": 20, "key": "left", "down": true})"
                                   "\n"
                                   R"({"frame": 80, "key": "left", "down": false})"
                                   "\n"
                                   R"({"frame": 90, "key": "up", "down": true})"
                                   "\n");
    const fs::path file = dir_ / "keys.replay";
    cf::testing::RunResult r = run("--scene Tutorial --seconds 3 --seed 5 --input " +
                                   (dir_ / "keys.jsonl").string() + " --record " + file.string());
    ASSERT_EQ(r.code, 0) << r.err;
    r = verify(file);
    EXPECT_EQ(r.code, 0) << r.err;

    std::string text = readText(file);
    // Frame 100 holds Up: the ship's steer is its sixth and seventh values.
    const size_t at = text.find("\n100 ");
    ASSERT_NE(at, std::string::npos);
    const size_t eol = text.find('\n', at + 1);
    std::istringstream in(text.substr(at + 1, eol - at - 1));
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    ASSERT_EQ(words.size(), 9u) << "a frame with keys has nine values";
    EXPECT_EQ(std::stof(words[6]), 1.0f) << "Up held";
    text.replace(at + 1, eol - at - 1,
                 words[0] + ' ' + words[1] + ' ' + words[2] + ' ' + words[3] + ' ' + words[4]);
    writeText(file, text);
    r = verify(file);
    EXPECT_EQ(r.code, 1) << r.err;
}

// One value changed in the input: verification fails at the first check where it shows, and
// says what differs there.
TEST_F(ReplayRun, AChangedInputFailsAtTheFrameWhereItShows) {
    const fs::path file = recordTutorial();
    const std::string good = readText(file);
    struct Case {
        const char* what;
        std::string frame;
        int field;  // 1 the time step, 3 the pointer's x
        std::string value;
        const char* message;
    };
    const Case cases[] = {
        // A longer frame moves the clock on for good: the next check sees the countdown.
        {"one time step", "70", 1, "0.026666666666666666", "frame 120 differs"},
        // The drag follows the pointer at once, so a pointer moved on a check frame shows there.
        {"the pointer on a check frame", "180", 3, "", "frame 180 differs"},
    };
    for (const Case& c : cases) {
        std::string text = good;
        const size_t line = text.find("\n" + c.frame + " ");
        ASSERT_NE(line, std::string::npos);
        const size_t eol = text.find('\n', line + 1);
        std::istringstream in(text.substr(line + 1, eol - line - 1));
        std::vector<std::string> words(5);
        for (std::string& w : words) in >> w;
        ASSERT_EQ(words[2], "1") << "held, neither pressed nor released";
        words[c.field] =
            c.value.empty() ? std::to_string(std::stof(words[3]) < 250 ? 400 : 100) : c.value;
        text.replace(line + 1, eol - line - 1,
                     words[0] + ' ' + words[1] + ' ' + words[2] + ' ' + words[3] + ' ' + words[4]);
        writeText(file, text);
        cf::testing::RunResult r = verify(file);
        EXPECT_EQ(r.code, 1) << c.what;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.what << ": " << r.err;
    }
}

TEST_F(ReplayRun, DamagedOrForeignFilesAreRefused) {
    const fs::path file = recordTutorial();
    const std::string good = readText(file);
    auto edit = [](std::string t, const std::string& from, const std::string& to) {
        const size_t at = t.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return t.replace(at, from.size(), to);
    };
    auto withLine = [&](const std::string& from, const std::string& to) {
        return edit(good, from, to);
    };
    // The frame count as a damaged file might claim it, far beyond what any recording holds.
    const size_t count = good.find("\nframes ");
    const std::string vastCount = good.substr(0, count) + "\nframes 1000000000000000" +
                                  good.substr(good.find('\n', count + 1));
    struct Case {
        const char* what;
        std::string text;
        const char* message;
    };
    const Case cases[] = {
        {"a frame count beyond any recording", vastCount, "more than 432000 frames"},
        {"a frame count beyond the file", edit(good, "\nframes 300", "\nframes 400000"),
         "a frame of input has five values"},
        {"a clock far ahead of its fixed steps",
         withLine("clock 0 0 0 0 0", "clock 0 0 1000000 0 0"), "do not fit its time"},
        {"a clock of a billion seconds", withLine("clock 0 0 0 0 0", "clock 0 0 0 1e9 0"),
         "clock times run from 0 to"},
        {"a clock of no number", withLine("clock 0 0 0 0 0", "clock 0 0 inf 0 0"),
         "clock times run from 0 to"},
        {"a stored key that is not UTF-8", withLine("\ntouch 0\n", "\ntouch 0\nstore \xff 1\n"),
         "a stored key is not UTF-8"},
        {"truncated", good.substr(0, good.size() / 2), "ends early (truncated?)"},
        {"no end line", good.substr(0, good.rfind("end")), "the closing \"end\" is missing"},
        {"another format", withLine("curvefire replay 1", "curvefire replay 9"),
         "replay format 9; this build reads format 1"},
        {"not a replay", "hello\n", "not a replay file"},
        {"a header without its format", withLine("curvefire replay 1", "curvefire replay "),
         "a value is missing"},
        {"a frame missing", withLine("\n7 ", "\n8 "), "expected frame 7"},
        {"a damaged number", withLine("\n9 0.016666666666666666 ", "\n9 0.01x "),
         "is not a valid number"},
        {"a scene this build lacks", withLine("scene Tutorial", "scene Nowhere"),
         "scene \"Nowhere\" does not exist"},
        // Past the last stage: every index up to 24 may be built.
        {"a stage this build lacks",
         edit(withLine("scene Tutorial", "scene SampleScene"), "global enemyNumber 0",
              "global enemyNumber 25"),
         "stage 25 does not exist"},
    };
    for (const Case& c : cases) {
        writeText(file, c.text);
        cf::testing::RunResult r = verify(file);
        EXPECT_EQ(r.code, 2) << c.what;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.what << ": " << r.err;
    }
}

// Without --data-dir a replay runs on a scratch store: the player's folder is never made.
TEST_F(ReplayRun, AReplayLeavesThePlayersFolderAlone) {
    const fs::path file = recordTutorial();
    const fs::path home = dir_ / "xdg";
    const std::string cmd = "XDG_DATA_HOME=" + home.string() + " " + CURVEFIRE_BINARY +
                            " --verify-replay " + file.string() + " >/dev/null 2>&1";
    EXPECT_EQ(WEXITSTATUS(std::system(cmd.c_str())), 0);
    EXPECT_FALSE(fs::exists(home / "curvefire"));
}

// The check value's bullet hash sees where the bullets are, not only how many: the same places
// in another order agree, one bullet moved (its x and y swapped) at an equal count does not.
class ReplayCheck : public cf::testing::GameTest {};

TEST_F(ReplayCheck, BulletHashSeesAMovedBulletAtAnEqualCount) {
    cf::GameObject* shot = makeTemplate("shot");
    addTo<cf::BulletMove>(*shot);
    const cf::Quat upright(1, 0, 0, 0);
    cf::GameObject* a = engine->instantiate(*shot, {1, 2, 0}, upright);
    cf::GameObject* b = engine->instantiate(*shot, {-1, 0.5f, 0}, upright);
    const cf::StateCheck recorded = cf::checkState(*engine, 60);
    ASSERT_EQ(recorded.bullets, 2u);

    a->transform.setPosition({-1, 0.5f, 0});
    b->transform.setPosition({1, 2, 0});
    EXPECT_EQ(recorded.differences(cf::checkState(*engine, 60)), "");

    b->transform.setPosition({2, 1, 0});
    const cf::StateCheck moved = cf::checkState(*engine, 60);
    EXPECT_EQ(moved.bullets, recorded.bullets);
    EXPECT_EQ(recorded.differences(moved), "bullet positions differ");
}

}  // namespace
