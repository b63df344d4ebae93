// Once a stage has warmed up, a frame allocates nothing: not its physics steps, reactions and
// routines, not its first hit (particles, the hit sound), not its drawing, not a text that
// changes (the countdown). An allocation in a frame is a hitch on a slow machine, and usually a
// cache or a copy that should not be there.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/binary_run.h"

namespace {

class FrameAllocations : public cf::testing::BinaryRun<> {};

TEST_F(FrameAllocations, TutorialFramesAllocateNothingAfterWarmUp) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's build does not count allocations";
#endif
    // Long enough for the ship, nudged to start the tutorial and then left alone, to be hit (its
    // particles, its sound).
    const auto nudge =
        std::filesystem::path(__FILE__).parent_path() / "fixtures" / "tutorial_first_drag.jsonl";
    nlohmann::json d = runDump(
        "--scene Tutorial --seconds 18 --seed 7 --draw-every-frame --input " + nudge.string());
    const nlohmann::json& made = d["stats"]["allocationsAfterWarmUp"];
    if (made.is_null()) GTEST_SKIP() << "this build does not count allocations (a sanitizer's)";
    int hits = -1;
    for (const auto& o : d["objects"]) {
        for (const auto& c : o["components"]) {
            if (c["type"] == "EffectEmitter") hits = c["fields"]["hidanCount"].get<int>();
        }
    }
    ASSERT_GE(hits, 1) << "the run should include a hit";
    EXPECT_GE(made["frames"].get<int>(), 1000);
    // The tutorial's volleys grow by four bullets each, and its pool grows with them; the hit
    // grows the effects' pool. Those frames are told apart, and they must allocate nothing
    // either (copies take their memory from what the scene reserved at load).
    EXPECT_LE(made["framesMakingObjects"].get<int>(), 12);
    EXPECT_EQ(made["inFramesMakingNoObjects"], 0)
        << "first in frame " << made["firstAllocatingFrameMakingNoObjects"];
    EXPECT_EQ(made["inFrames"], 0);
}

// Stages whose behaviours once allocated in every frame, undrawn (cheap): trails sliding along
// (stage 19), lasers going back to their warning picture (stage 22, hard), the exponential
// pattern past the 1,024 copies it makes up front (stage 23, flown), and the finale, whose
// lattice of every cycle outgrows the last and whose astroid fires beside it (view 24). Their
// pools grow in bursts; a copy must not need the heap either. The autopilot flying the busiest
// stage must not either, or the window's statistics of a played stage would count its lists.
class StageFrameAllocations : public cf::testing::BinaryRun<::testing::TestWithParam<const char*>> {
};

TEST_P(StageFrameAllocations, NothingInAnyFrameOrStepWhilePoolsGrow) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's build does not count allocations";
#endif
    nlohmann::json d = runDump(std::string(GetParam()) + " --seconds 30 --seed 7");
    const nlohmann::json& made = d["stats"]["allocationsAfterWarmUp"];
    if (made.is_null()) GTEST_SKIP() << "this build does not count allocations (a sanitizer's)";
    EXPECT_EQ(made["inFramesMakingNoObjects"], 0)
        << "first in frame " << made["firstAllocatingFrameMakingNoObjects"];
    const int growing = made["framesMakingObjects"].get<int>();
    ASSERT_GE(growing, 1) << "the run should grow a pool";
    EXPECT_EQ(made["inFrames"], 0) << "in " << growing << " frames making objects";
    EXPECT_EQ(made["maxInOneStep"], 0);
}

INSTANTIATE_TEST_SUITE_P(Stages, StageFrameAllocations,
                         ::testing::Values("--scene SampleScene --stage 19",
                                           "--scene SampleScene --stage 22 --hard",
                                           "--scene ViewModeStage --stage 24 --view",
                                           "--scene SampleScene --stage 23 --bot"));

}  // namespace
