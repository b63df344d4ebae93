// The window runs on the fixed logic clock: the same scripted input through the window's loop
// gives the same game whatever the display's refresh, and the same game as headless.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>

#include "app/binary_run.h"
#include "app/headless.h"
#include "app/window_runner.h"
#include "platform/base/log.h"
#include "platform/core/declare.h"
#include "platform/core/input.h"

namespace cf {
namespace {

namespace fs = std::filesystem;

// A display of the given refresh. With vsync a present waits for the next refresh; without, it
// only costs a little time. Sleeps end a little late, as real ones do.
class SimulatedDisplay final : public WindowDisplay {
public:
    SimulatedDisplay(double hz, bool vsync) : period_(1 / hz), vsync_(vsync) {}
    double now() override { return t_; }
    void present(WindowRenderer&) override {
        t_ = vsync_ ? (std::floor(t_ / period_) + 1) * period_ : t_ + 0.002;
    }
    void sleepUntil(double t) override { t_ = std::max(t_, t) + 0.0003; }

private:
    double t_ = 1000;
    double period_;
    bool vsync_;
};

class WindowClock : public cf::testing::BinaryRun<> {
protected:
    static constexpr uint64_t kFrames = 420;

    // The window keeps its atlas in the user's cache folder: here, a scratch one.
    void SetUp() override {
        cf::testing::BinaryRun<>::SetUp();
        setenv("XDG_CACHE_HOME", (dir_ / "cache").c_str(), 1);
    }

    RunOptions options(const std::string& name) {
        RunOptions o;
        o.scene = "SampleScene";
        o.stage = 12;
        o.seed = 7;
        o.dataDir = dir_ / ("data-" + name);
        o.dump = dir_ / (name + ".json");
        return o;
    }
    std::unique_ptr<InputSource> input() {
        // A drag across the ship's side of the screen and back.
        return std::make_unique<ScriptedInput>(
            std::vector<ScriptedInput::Event>{{30, {250, 700}, true},
                                              {90, {120, 640}, true},
                                              {200, {380, 720}, true},
                                              {320, {250, 760}, false}},
            888.0f);
    }
    void fresh() {
        GlobalRegistry::instance().resetAll();
        Log::clearLines();
    }
    // The run less what the window says about its own timing: its statistics and the log
    // lines of its renderer, start-up and frame times; and where each sound has got to, since a
    // clip is made on a worker of its own and starts when it is ready, whatever the game does.
    static nlohmann::json game(nlohmann::json dump) {
        dump.erase("stats");
        for (auto& object : dump["objects"]) {
            for (auto& c : object["components"]) {
                if (c["type"] == "AudioSource") {
                    c["fields"].erase("isPlaying");
                    c["fields"].erase("time");
                }
            }
        }
        nlohmann::json log = nlohmann::json::array();
        for (const auto& line : dump["log"]) {
            const std::string text = line;
            if (text.find(": window: ") == std::string::npos &&
                text.find(": art: atlas ") == std::string::npos) {
                log.push_back(line);
            }
        }
        dump["log"] = log;
        return dump;
    }
    nlohmann::json windowRun(double hz, bool vsync, uint64_t frames = kFrames,
                             const std::string& renderer = "auto") {
        fresh();
        std::string name = std::to_string(static_cast<int>(hz)) + (vsync ? "hz" : "hz-no-vsync");
        RunOptions o = options(name);
        o.renderer = renderer;
        SimulatedDisplay display(hz, vsync);
        WindowDrive drive{&display, input(), frames};
        EXPECT_EQ(runWindow(o, std::move(drive)), 0) << name;
        return readJson(*o.dump);
    }
};

TEST_F(WindowClock, EveryRefreshRateAndHeadlessPlayTheSameGame) {
    const nlohmann::json at60 = windowRun(60, true);
    ASSERT_EQ(at60["frame"], kFrames);
    ASSERT_EQ(at60["scene"], "SampleScene");
    for (auto [hz, vsync] : {std::pair{30.0, true}, {144.0, true}, {60.0, false}}) {
        EXPECT_EQ(game(windowRun(hz, vsync)).dump(1), game(at60).dump(1))
            << hz << " Hz, vsync " << vsync;
    }

    fresh();
    RunOptions o = options("headless");
    o.headless = true;
    o.frames = kFrames;
    fs::path script = dir_ / "input.jsonl";
    std::ofstream(script) << R"({"frame": 30, "x": 250, "y": 700, "down": true})"
                             "\n"
                          << R"({"frame": 90, "x": 120, "y": 640, "down": true})"
                             "\n"
                          << R"({"frame": 200, "x": 380, "y": 720, "down": true})"
                             "\n"
                          << R"({"frame": 320, "x": 250, "y": 760, "down": false})"
                             "\n";
    o.input = script;
    ASSERT_EQ(runHeadless(o), 0);
    nlohmann::json headless = game(readJson(*o.dump));
    // The window logs its renderer and headless adds its timings; the game is the rest.
    nlohmann::json window = game(at60);
    headless.erase("log");
    window.erase("log");
    EXPECT_EQ(headless.dump(1), window.dump(1));
}

// --bot in the window: the autopilot flies there as it does headless, frame for frame.
TEST_F(WindowClock, TheAutopilotFliesInTheWindowAsItDoesHeadless) {
    fresh();
    RunOptions w = options("bot-window");
    w.bot = true;
    SimulatedDisplay display(60, true);
    ASSERT_EQ(runWindow(w, WindowDrive{&display, nullptr, kFrames}), 0);
    nlohmann::json window = readJson(*w.dump);

    fresh();
    RunOptions h = options("bot-headless");
    h.headless = true;
    h.bot = true;
    h.frames = kFrames;
    ASSERT_EQ(runHeadless(h), 0);
    nlohmann::json headless = readJson(*h.dump);
    for (const char* apart : {"log", "stats"}) {
        headless.erase(apart);
        window.erase(apart);
    }
    EXPECT_EQ(headless.dump(1), window.dump(1));
    for (const auto& o : window["objects"]) {
        if (o["name"] == "Ship") {
            EXPECT_NE(o["position"], nlohmann::json({0, -3, 0})) << "it flew";
        }
    }
}

// The window's statistics show the pace the display set: one present per logic frame at 60 Hz,
// one per two at 30 Hz, every present counted and the intervals binned.
TEST_F(WindowClock, StatisticsShowTheDisplaysPace) {
    for (auto [hz, interval] : {std::pair{60.0, 1000 / 60.0}, {30.0, 1000 / 30.0}}) {
        SCOPED_TRACE(hz);
        constexpr uint64_t kShort = 120;
        // On the path asked for by name, no frames go to timing the other: all are counted.
        const nlohmann::json window = windowRun(hz, true, kShort, "software")["stats"]["window"];
        ASSERT_TRUE(window.is_object());
        EXPECT_EQ(window["path"], "software");  // the dummy driver has nothing else
        const double presents = window["presents"].get<double>();
        EXPECT_NEAR(presents, kShort * hz / 60, 2);
        EXPECT_NEAR(window["interval_ms"]["median"].get<double>(), interval, 0.02);
        EXPECT_NEAR(window["interval_ms"]["max"].get<double>(), interval, 0.02);
        EXPECT_NEAR(window["presents_per_second"].get<double>(), hz, 0.5);
        double binned = 0;
        for (const auto& bin : window["interval_histogram"]) binned += bin["frames"].get<double>();
        EXPECT_EQ(binned, presents - 1);  // intervals lie between presents
    }
}

}  // namespace
}  // namespace cf
