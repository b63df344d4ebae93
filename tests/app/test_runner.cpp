// The headless runner as a player of the command line sees it: exit codes, the dump, repeatability.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>

#include "app/binary_run.h"

namespace fs = std::filesystem;

namespace {

// Starts the real runner with a string of flags and judges it from outside, by its exit code, its
// stderr and the JSON or CSV files it writes. Successful runs leave a dump or trace in dir_, which
// the test then reads back, while refused runs must give code 2 and a message. Expected numbers
// depend on the fixtures as well as the program, so a change to small.json can fail several tests
// here. The fixture folder is found through __FILE__, so the source tree must still be where it
// was compiled.
const fs::path kFixtures = fs::path(__FILE__).parent_path() / "fixtures";

// Adds nothing of its own: run, runPlain, readJson and dir_ are inherited, and the class gives the
// tests their suite name.
class RunnerTest : public cf::testing::BinaryRun<> {};

TEST_F(RunnerTest, DumpAfter120FramesHasTheFrameClockAndEveryObject) {
    fs::path out = dir_ / "out.json";
    cf::testing::RunResult r = run("--scene-file " + (kFixtures / "small.json").string() +
                                   " --frames 120 --dump " + out.string());
    // Stops the test here on failure, since the dump read next can't be relied on after a failed
    // run.
    ASSERT_EQ(r.code, 0) << r.err;
    auto d = readJson(out);
    EXPECT_EQ(d["frame"], 120);
    // With no --dt given, a frame lasts 1/60 s, so 120 frames make 2.0 s.
    EXPECT_NEAR(d["time"].get<double>(), 2.0, 1e-4);
    // Fixed steps run on their own clock of 0.02 s: 2.0 / 0.02 = 100. The margin of one allows for
    // rounding at the last step's boundary.
    EXPECT_NEAR(d["fixedSteps"].get<double>(), 100, 1);
    EXPECT_EQ(d["scene"], "Small");
    EXPECT_EQ(d["timeScale"], 1.0);
    // Must be an ASSERT, because the lines below index objects 0 and 2. They also rely on the dump
    // keeping a stable object order.
    ASSERT_EQ(d["objects"].size(), 3u);
    const auto& camera = d["objects"][0];
    EXPECT_EQ(camera["tag"], "MainCamera");
    EXPECT_EQ(camera["components"][0]["type"], "Camera");
    EXPECT_EQ(camera["components"][0]["fields"]["orthographicSize"], 5.0);
    const auto& arm = d["objects"][2];
    EXPECT_EQ(arm["path"], "Spinner/Arm");
    // The arm hangs off a parent turned by 90 degrees: its world place is above the parent.
    EXPECT_NEAR(arm["position"][0].get<double>(), 1.0, 1e-5);
    EXPECT_NEAR(arm["position"][1].get<double>(), 3.0, 1e-5);
    EXPECT_NEAR(arm["rotation"].get<double>(), 90.0, 1e-3);
    // Only the kind of each section is checked, so an empty one passes.
    EXPECT_TRUE(d["globals"].is_object());
    EXPECT_TRUE(d["store"].is_object());
    EXPECT_TRUE(d["log"].is_array());
}

TEST_F(RunnerTest, TwoRunsWithTheSameInputsGiveTheSameDump) {
    // The stream is a temporary, destroyed at the end of this statement, so the file is flushed
    // and closed before the runner opens it.
    std::ofstream(dir_ / "input.jsonl") << R"({"frame": 3, "x": 250, "y": 400, "down": true})"
                                        << "\n"
                                        << R"({"frame": 9, "x": 260, "y": 300, "down": false})"
                                        << "\n";
    // Both runs share every flag except the dump path, so a difference between the dumps can't
    // come from the arguments.
    std::string common = "--scene-file " + (kFixtures / "small.json").string() +
                         " --seconds 3 --seed 7 --set Volume=1 --input " +
                         (dir_ / "input.jsonl").string();
    ASSERT_EQ(run(common + " --dump " + (dir_ / "a.json").string()).code, 0);
    ASSERT_EQ(run(common + " --dump " + (dir_ / "b.json").string()).code, 0);
    // Everything but the measured CPU times and allocations repeats.
    auto unmeasured = [](nlohmann::json d) {
        for (const char* measured : {"stepMicros", "frameMicros", "allocationsAfterWarmUp"}) {
            // Erasing an absent key does nothing and reports nothing, so this check is what
            // notices a measured field that was renamed or dropped.
            EXPECT_TRUE(d["stats"].contains(measured)) << measured;
            d["stats"].erase(measured);
        }
        return d;
    };
    auto a = unmeasured(readJson(dir_ / "a.json"));
    EXPECT_EQ(a, unmeasured(readJson(dir_ / "b.json")));
    // 3 seconds at 60 frames a second is 180 frames.
    EXPECT_EQ(a["stats"]["frames"], 180);
    EXPECT_EQ(a["store"]["Volume"], 1);
    EXPECT_EQ(a["frame"], 180);
}

TEST_F(RunnerTest, TraceWritesOneRowPerFramePerObject) {
    fs::path trace = dir_ / "trace.csv";
    cf::testing::RunResult r = run("--scene-file " + (kFixtures / "small.json").string() +
                                   " --frames 5 --trace " + trace.string() + " --trace-object Arm");
    ASSERT_EQ(r.code, 0) << r.err;
    std::ifstream in(trace);
    std::string line;
    std::vector<std::string> lines;
    while (std::getline(in, line)) lines.push_back(line);
    // One header and five frame rows. The trace names a single object, so each frame adds one row.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], "frame,time,name,x,y,z");
    // Frames count from 1, so no row shows the state before the first frame.
    EXPECT_EQ(lines[1].substr(0, 2), "1,");
    // The same world place as in the dump test, (1, 3). The leading comma ties the match to a
    // whole name field.
    EXPECT_NE(lines[5].find(",Arm,1,3,0"), std::string::npos) << lines[5];
}

TEST_F(RunnerTest, BadInputIsAClearMessageAndExitCode2) {
    std::ofstream(dir_ / "bad_input.jsonl") << R"({"frame": 1, "x": 10})"
                                            << "\n";
    std::ofstream(dir_ / "bad_pause.jsonl") << R"({"frame": 1, "pause": "later"})"
                                            << "\n";
    // The message is matched as a substring of stderr, so an entry may hold just the telling part.
    // The arguments pass through a shell: '' becomes an empty argument, and printf's \377 a byte
    // that is never valid UTF-8. For the frame limit, 1e12 s at 0.0001 s a frame is 10^16 frames,
    // above 10^15.
    struct Case {
        std::string args;
        std::string message;
    } cases[] = {
        {"--bogus", "unknown flag \"--bogus\""},
        {"--frames ten", "--frames: \"ten\" is not a valid number"},
        {"--frames 5 --seconds 1", "not both"},
        {"--dt 0", "--dt must be from 0.0001 to 1"},
        // Values that parse but cannot run: the frame count of a second would overflow, or the
        // run would last for ever.
        {"--dt 1e-300", "--dt must be from 0.0001 to 1"},
        {"--dt 1e-9", "--dt must be from 0.0001 to 1"},
        {"--frames 18446744073709551615", "--frames: more than 10^15 frames is too long a run"},
        {"--close-after 10000000000000000", "--close-after: more than 10^15 frames"},
        {"--dt 0.0001 --seconds 1e12", "--seconds: more than 10^15 frames"},
        {"--set Volume", "is not KEY=VALUE"},
        {"--set Volume=loud", "is not a valid number"},
        {"--scene ../etc", "is not a scene name"},
        {"--scene NoSuchScene", "no scene \"NoSuchScene\"; the scenes are Gallery, SampleScene,"},
        {"--scene-file " + (kFixtures / "broken.json").string(),
         "broken.json: Main Camera: Camera.orthographicSize: expected a number"},
        {"--scene-file " + (kFixtures / "small.json").string() + " --input " +
             (dir_ / "bad_input.jsonl").string(),
         "bad_input.jsonl:1: missing \"y\""},
        {"--scene-file " + (kFixtures / "small.json").string() + " --input " +
             (dir_ / "bad_pause.jsonl").string(),
         "bad_pause.jsonl:1: \"pause\" must be \"key\" or \"background\""},
        {"--trace x.csv", "--trace and --trace-object go together"},
        {"--bot --input " + (dir_ / "bad_input.jsonl").string(), "--bot and --input both steer"},
        {"--bot-speed 3", "--bot-speed and --bot-reaction tune --bot: give it too"},
        {"--bot --bot-speed 0", "--bot-speed must be above 0"},
        {"--bot --bot-reaction -1", "--bot-reaction must be 0 to 600 frames"},
        {"--verify-replay r.replay --stage 3", "a replay brings its own scene"},
        {"--verify-replay " + (dir_ / "none.replay").string(), "none.replay: cannot be read"},
        {"--scene-file " + (kFixtures / "unknown_sprite.json").string(),
         "unknown_sprite.json: Ship: SpriteRenderer.sprite: no picture \"shipp\" in the atlas"},
        {"--renderer vulkan", "--renderer: \"vulkan\" is none of auto, accelerated, software"},
        {"--close-after soon", "--close-after: \"soon\" is not a valid number"},
        {"--seconds", "missing value for --seconds"},
        {"--data-dir --frames 3", "missing value for --data-dir"},
        {"--scene --stage 1", "missing value for --scene"},
        {"--stage -5 --hard", "--stage: -5 is not a stage (0 to 24)"},
        {"--stage 25", "--stage: 25 is not a stage (0 to 24)"},
        {"--stage 2147483647 --hard", "--stage: 2147483647 is not a stage"},
        {"--stage 99999999999", "--stage: \"99999999999\" is not a valid number"},
        {"--seconds 1e300", "--seconds: "},
        {"--data-dir ''", "--data-dir: the folder name is empty"},
        {"--input " + dir_.string(), "--input: \"" + dir_.string() + "\" is a folder, not a file"},
        {"--scene-file " + dir_.string(), "--scene-file: \"" + dir_.string() + "\" is a folder"},
        {"--set \"$(printf 'Lang\\377=1')\"", "--set: the key is not UTF-8"},
        {"--set Lang=1 --data-dir " + (dir_ / "blocker" / "data").string(),
         "--set: the store in " + (dir_ / "blocker" / "data").string() + " could not be saved"},
    };
    // A regular file in the place of a parent folder means blocker/data can't be created, so
    // saving the store fails. It must exist before the loop runs that case.
    std::ofstream(dir_ / "blocker") << "a file where a folder should be";
    for (const Case& c : cases) {
        cf::testing::RunResult r = run(c.args);
        // EXPECT rather than ASSERT, so one failing case doesn't hide the ones after it.
        EXPECT_EQ(r.code, 2) << c.args;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << "\n" << r.err;
    }
}

TEST_F(RunnerTest, WithoutADisplayTheWindowSaysSoInOneLine) {
    // Each -u takes one variable out of the runner's environment, so a desktop session or a preset
    // SDL driver on the test machine can't change the outcome.
    const std::string noDisplay = "-u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER";
    cf::testing::RunResult r =
        runPlain("--scene-file " + (kFixtures / "small.json").string(), noDisplay);
    EXPECT_EQ(r.code, 2);
    // Compares the whole of stderr, so even one extra line of diagnostics fails.
    EXPECT_EQ(r.err,
              "curvefire: no display (DISPLAY is not set); use --headless to run without a "
              "window\n");
    // Flags that need no window run headless without being told.
    r = runPlain("--scene-file " + (kFixtures / "small.json").string() + " --frames 3", noDisplay);
    EXPECT_EQ(r.code, 0) << r.err;
}

TEST_F(RunnerTest, VersionIsOneLine) {
    std::string out;
    EXPECT_EQ(runPlain("--version", "", &out).code, 0);
    // regex_match must cover the entire output: "curvefire 1.2.3" with its newline passes, but a
    // second line or a missing newline fails.
    EXPECT_TRUE(std::regex_match(out, std::regex("curvefire [0-9]+\\.[0-9]+\\.[0-9]+\n"))) << out;
}

}  // namespace
