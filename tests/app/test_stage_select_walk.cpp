// Every stage can be picked on the shipped stage select, in both modes, by a player's own taps
// and drags: from the bottom of the path to the top, each badge is brought into view by
// dragging the path (the panels slide away meanwhile) and tapped, and the stage is selected.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "app/playthrough.h"
#include "menus/stage_select.h"
#include "platform/components/click_target.h"
#include "platform/core/camera.h"
#include "platform/scratch_dir.h"
#include "stage/progress.h"
#include "stage/timer.h"

namespace cf {
namespace {

using testing::Playthrough;
using testing::ScreenPoint;

struct Badge {
    ScreenPoint at;  // top-left pixels
    bool tappable;   // not under a panel
};

// Where the badge of `stage` stands on the screen, if one shows it.
std::optional<Badge> badgeOf(Playthrough& play, int stage) {
    std::optional<Badge> badge;
    Camera* camera = Camera::main();
    if (!camera) return badge;
    play.engine().forEach<StageChange>([&](StageChange& s) {
        if (s.stageNum != stage) return;
        const Vec3 p = camera->worldToScreenPoint(s.transform().position());
        const ClickTarget* area = s.getComponent<ClickTarget>();
        badge =
            Badge{{static_cast<int>(p.x), static_cast<int>(888 - p.y)}, area && area->interactable};
    });
    return badge;
}

// The lowest stage a badge shows now: which way along the path a stage not shown lies.
int lowestShown(Playthrough& play) {
    int lowest = progress::kStages;
    play.engine().forEach<StageChange>(
        [&](StageChange& s) { lowest = std::min(lowest, s.stageNum); });
    return lowest;
}

// Drags the path until the stage's badge stands in the open middle of the screen, then taps it.
::testing::AssertionResult pick(Playthrough& play, int stage) {
    for (int tries = 0; tries < 30; ++tries) {
        const std::optional<Badge> badge = badgeOf(play, stage);
        const bool inMiddle = badge && badge->at.y > 260 && badge->at.y < 640;
        if (inMiddle && badge->tappable) {
            play.tap(badge->at);
            play.frames(3);
            if (play.global("enemyNumber") == stage) return ::testing::AssertionSuccess();
            return ::testing::AssertionFailure()
                   << "a tap on stage " << stage << "'s badge at (" << badge->at.x << ", "
                   << badge->at.y << ") selected " << play.global("enemyNumber");
        }
        // The path follows the finger. A badge under a panel needs only a nudge: any drag
        // slides the panels away.
        int by = 40;
        if (badge && !inMiddle) {
            by = std::clamp(450 - badge->at.y, -300, 300);
        } else if (!badge) {
            by = stage < lowestShown(play) ? -300 : 300;
        }
        play.drag({420, 450 - by / 2}, {420, 450 + by / 2}, 12);
        play.frames(20);  // the panels slide away; the view settles
    }
    return ::testing::AssertionFailure() << "stage " << stage << " was never brought into view";
}

TEST(StageSelectWalk, EveryStageInBothModesIsPickedByTapsFromTheBottomToTheTop) {
    ::setenv("LC_ALL", "en_US.UTF-8", 1);
    testing::ScratchDir data;
    RunOptions options;
    options.scene = "StageSelect";
    // The ending seen (hard mode offered), and every stage open in both modes.
    options.sets = {{"prologue", 4},
                    {"ClearedStage", progress::stageCode(progress::kStages - 1, true)},
                    {"GuideStageSelect", 1}};
    Playthrough play(data.path(), options);
    play.frames(10);
    for (bool hard : {false, true}) {
        if (hard) {
            // The mode switch (top right) pressed; the walk starts again from the bottom.
            play.tap({399, 49});
            play.frames(3);
            ASSERT_TRUE(Timer::isHardMode);
        }
        for (int stage = 0; stage < progress::kStages; ++stage) {
            ASSERT_TRUE(pick(play, stage)) << (hard ? "hard mode" : "normal mode");
        }
    }
    ::unsetenv("LC_ALL");
}

}  // namespace
}  // namespace cf
