// The window's logic clock: whatever the display's refresh, real time makes 60 logic frames a
// second due, spread over its presents, and a stall is caught up only so far.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/core/frame_pacer.h"

namespace cf {
namespace {

struct Display {
    const char* name;
    double hz;
    double jitter;     // seconds, alternating early and late
    int fewest, most;  // logic frames a present may run, after the first
};

class Refresh : public ::testing::TestWithParam<Display> {};

TEST_P(Refresh, SixtyFramesASecondAtAnyRate) {
    const Display d = GetParam();
    FramePacer pacer;
    int total = 0, fewest = 1 << 30, most = 0;
    const int presents = static_cast<int>(std::lround(10 * d.hz));
    for (int i = 0; i <= presents; ++i) {
        double t = 100.0 + i / d.hz + (i % 2 ? d.jitter : -d.jitter);
        int n = pacer.due(t);
        total += n;
        if (i > 0) {
            fewest = std::min(fewest, n);
            most = std::max(most, n);
        }
    }
    // Ten seconds of presents, plus the first frame.
    EXPECT_NEAR(total, 601, 1) << d.name;
    EXPECT_EQ(fewest, d.fewest) << d.name;
    EXPECT_EQ(most, d.most) << d.name;
}

INSTANTIATE_TEST_SUITE_P(
    Displays, Refresh,
    ::testing::Values(Display{"60 Hz", 60, 0, 1, 1}, Display{"60 Hz, 2 ms jitter", 60, 0.002, 1, 1},
                      Display{"30 Hz", 30, 0, 2, 2}, Display{"144 Hz", 144, 0, 0, 1},
                      Display{"120 Hz", 120, 0, 0, 1}, Display{"75 Hz", 75, 0, 0, 1},
                      Display{"50 Hz", 50, 0, 1, 2}, Display{"20 Hz", 20, 0, 3, 3}),
    [](const auto& info) {
        std::string s;
        for (char c : std::string(info.param.name)) s += std::isalnum(c) ? c : '_';
        return s;
    });

TEST(FramePacer, AStallIsCaughtUpOnlySoFarThenTheGameSlows) {
    FramePacer pacer;
    EXPECT_EQ(pacer.due(0), 1);
    EXPECT_EQ(pacer.due(1.0 / 60), 1);
    // Two seconds without a present: the bound, not 120 frames.
    EXPECT_EQ(pacer.due(2.0 + 1.0 / 60), FramePacer::kMaxCatchUp);
    // And nothing of the stall is still owed afterwards.
    EXPECT_EQ(pacer.due(2.0 + 2.0 / 60), 1);
    // A clock that steps back owes nothing.
    EXPECT_EQ(pacer.due(1.0), 0);
}

TEST(FramePacer, RestartOwesNothingForTheTimeAway) {
    FramePacer pacer;
    pacer.due(0);
    pacer.restart();
    EXPECT_EQ(pacer.due(50.0), 1);
    EXPECT_EQ(pacer.due(50.0 + 1.0 / 60), 1);
}

TEST(FramePacer, SleepingUntilTheNextDueFrameRunsOneAPresent) {
    // A display without vsync sleeps to the next due time (here a little late, as sleeps are).
    FramePacer pacer;
    double t = 3.0;
    int total = 0;
    for (int i = 0; i < 600; ++i) {
        int n = pacer.due(t);
        EXPECT_EQ(n, 1) << "present " << i;
        total += n;
        t = pacer.nextDueAt() + 0.0005;
    }
    EXPECT_EQ(total, 600);
}

}  // namespace
}  // namespace cf
