// The window's choice of drawing path from the CPU time each costs a frame.

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "app/window_renderer.h"

namespace cf {
namespace {

// Presents frames on the trial as a process whose frames cost `acceleratedMs` or `softwareMs` of
// CPU on each path (the first frames after a switch cost more: new textures). Returns the paths
// it was switched to, in order.
struct TrialRun {
    std::vector<DrawingPath> switches;
    DrawingPathTrial trial;
    int presents = 0;
};

// `loadMs` more a frame for the first `loadFrames` presents: other work of the start-up.
TrialRun play(double acceleratedMs, double softwareMs, int hiddenAt = -1, double loadMs = 0,
              int loadFrames = 0) {
    TrialRun r;
    DrawingPath current = DrawingPath::Software;
    double cpu = 0;
    int sinceSwitch = 0;
    while (!r.trial.done() && r.presents < 1000) {
        const double ms = current == DrawingPath::Accelerated ? acceleratedMs : softwareMs;
        cpu += (sinceSwitch++ < 3 ? 40 : ms) / 1000;
        if (r.presents < loadFrames) cpu += loadMs / 1000;
        if (r.presents++ == hiddenAt) {
            cpu += 5;  // a burst while away (the compositor of the desktop, say)
            r.trial.interrupted();
        }
        if (auto next = r.trial.presented(cpu)) {
            r.switches.push_back(*next);
            current = *next;
            sinceSwitch = 0;
        }
    }
    return r;
}

TEST(DrawingPathTrial, KeepsTheCheaperPathAndMeasuresBoth) {
    struct Case {
        double acceleratedMs, softwareMs;
        DrawingPath chosen;
        std::vector<DrawingPath> switches;
    };
    using P = DrawingPath;
    const std::vector<Case> cases = {
        // A software GL driver; a GPU; a tie keeps SDL's.
        {14.0, 3.0, P::Software, {P::Accelerated, P::Software, P::Accelerated, P::Software}},
        {0.8, 3.0, P::Accelerated, {P::Accelerated, P::Software, P::Accelerated}},
        {3.0, 3.0, P::Accelerated, {P::Accelerated, P::Software, P::Accelerated}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.acceleratedMs << " / " << c.softwareMs << " ms");
        const TrialRun r = play(c.acceleratedMs, c.softwareMs);
        ASSERT_TRUE(r.trial.done());
        EXPECT_EQ(r.trial.chosen(), c.chosen);
        EXPECT_EQ(r.switches, c.switches);
        // The settling frames after each switch are not counted.
        EXPECT_NEAR(r.trial.acceleratedMs(), c.acceleratedMs, 1e-9);
        EXPECT_NEAR(r.trial.softwareMs(), c.softwareMs, 1e-9);
        EXPECT_EQ(r.presents, 2 * DrawingPathTrial::kRounds *
                                  (DrawingPathTrial::kSettle + DrawingPathTrial::kMeasured));
    }
}

TEST(DrawingPathTrial, AnInterruptionStartsThePhaseAgain) {
    const TrialRun r = play(14.0, 3.0, DrawingPathTrial::kSettle + 4);
    ASSERT_TRUE(r.trial.done());
    EXPECT_NEAR(r.trial.softwareMs(), 3.0, 1e-9);  // the burst while away is not counted
    EXPECT_NEAR(r.trial.acceleratedMs(), 14.0, 1e-9);
    EXPECT_EQ(r.trial.chosen(), DrawingPath::Software);
    EXPECT_GT(r.presents, 2 * DrawingPathTrial::kRounds *
                              (DrawingPathTrial::kSettle + DrawingPathTrial::kMeasured));
}

TEST(DrawingPathTrial, WorkBesideTheFirstRunDoesNotDecide) {
    // The music is rendered during the whole first software run.
    const TrialRun r =
        play(20.0, 15.0, -1, 40.0, DrawingPathTrial::kSettle + DrawingPathTrial::kMeasured);
    ASSERT_TRUE(r.trial.done());
    EXPECT_EQ(r.trial.chosen(), DrawingPath::Software);
    EXPECT_NEAR(r.trial.softwareMs(), 15.0, 1e-9);
}

}  // namespace
}  // namespace cf
