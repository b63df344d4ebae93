// Pausing: the request reaches the latest listener at the frame's input step, and game time comes
// back exactly as it was, a stopped game included.

#include <gtest/gtest.h>

#include <fstream>

#include "platform/core/input.h"
#include "platform/engine_support.h"

namespace cf {
namespace {

using testing::EngineTest;

class Pause : public EngineTest {};

TEST_F(Pause, ResumeGivesBackTheScaleThatWasInForce) {
    for (float before : {1.0f, 0.0f, 0.5f}) {
        engine->setTimeScale(before);
        PauseService& p = engine->pause();
        p.pause();
        EXPECT_EQ(engine->timeScale(), 0.0f) << before;
        p.pause();  // a second request keeps what the first kept
        p.resume();
        EXPECT_EQ(engine->timeScale(), before);
        p.resume();  // nothing to give back
        EXPECT_EQ(engine->timeScale(), before);
        EXPECT_FALSE(p.paused());
    }
}

TEST_F(Pause, ScriptedRequestsReachTheLatestListenerAtTheirFrame) {
    std::string path = (assets.path() / "input.jsonl").string();
    std::ofstream(path) << R"({"frame": 3, "pause": "key"})"
                           "\n"
                        << R"({"frame": 5, "x": 10, "y": 20, "down": true})"
                           "\n"
                        << R"({"frame": 6, "pause": "background"})"
                           "\n"
                        << R"({"frame": 6, "pause": "key"})"
                           "\n";
    engine->setInputSource(ScriptedInput::fromFile(path, 888));
    std::vector<std::pair<uint64_t, PauseReason>> heardByFirst, heardBySecond;
    int first = engine->pause().listen(
        [&](PauseReason r) { heardByFirst.emplace_back(engine->frameCount(), r); });
    int second = engine->pause().listen([&](PauseReason r) {
        heardBySecond.emplace_back(engine->frameCount(), r);
        engine->pause().pause();
    });
    frames(4, 1.0 / 60);
    // Heard before the clock moves: the frame that pauses adds no game time.
    EXPECT_DOUBLE_EQ(engine->time(), 2.0 / 60);
    engine->pause().unlisten(second);
    frames(4, 1.0 / 60);
    using R = PauseReason;
    EXPECT_EQ(heardBySecond, (std::vector<std::pair<uint64_t, R>>{{3, R::Key}}));
    // Two requests for one frame come on consecutive frames; the pointer line between is kept.
    EXPECT_EQ(heardByFirst, (std::vector<std::pair<uint64_t, R>>{{6, R::Background}, {7, R::Key}}));
    EXPECT_TRUE(engine->pointer().held);
    engine->pause().unlisten(first);
}

TEST_F(Pause, ANewSceneStartsUnpaused) {
    writeAsset("scenes/Next.json", R"({"name": "Next", "objects": []})");
    engine->pause().pause();
    engine->loadScene("Next");
    frames(1);
    EXPECT_FALSE(engine->pause().paused());
}

}  // namespace
}  // namespace cf
