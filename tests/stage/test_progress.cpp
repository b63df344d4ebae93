// The progress code's rules, stated once for every screen that reads "ClearedStage".

#include <gtest/gtest.h>

#include "game_support.h"
#include "stage/progress.h"

namespace cf {
namespace {

using namespace progress;

TEST(StageCode, ClearedPlayableAndLocked) {
    struct Case {
        int stage;
        bool hard;
        int stored;
        bool cleared, playable;
    } cases[] = {
        {0, false, -1, false, true}, {1, false, -1, false, false},  {1, false, 0, false, true},
        {0, true, 24, false, true},  {0, true, 23, false, false},   {24, false, 25, true, true},
        {3, false, 10, true, true},  {12, false, 10, false, false}, {24, true, 49, true, true},
    };
    for (const Case& c : cases) {
        int code = stageCode(c.stage, c.hard);
        EXPECT_EQ(isCleared(code, c.stored), c.cleared) << c.stage << " " << c.stored;
        EXPECT_EQ(isPlayable(code, c.stored), c.playable) << c.stage << " " << c.stored;
    }
}

// Players' stores hold these codes: stage 0 to 24, hard mode the stage + 25. A change in the
// number of stages must not read a store of today differently.
TEST(StageCode, TodaysStoredCodesReadTheSame) {
    for (int stage = 0; stage < 25; ++stage) {
        EXPECT_EQ(stageCode(stage, false), stage);
        EXPECT_EQ(stageCode(stage, true), stage + 25) << stage;
    }
    EXPECT_EQ(kStages, 25) << "a new stage count changes the hard codes in players' stores";
}

TEST(StoredProgress, RaisedOnlyUpwardAndSavedAtOnce) {
    testing::ScratchDir dir;
    Store store(dir.path());
    EXPECT_EQ(read(&store, kClearedStage), -1);
    EXPECT_TRUE(raiseClearedStage(store, 10));
    EXPECT_FALSE(raiseClearedStage(store, 3));
    EXPECT_FALSE(raiseClearedStage(store, 10));
    EXPECT_EQ(Store(dir.path()).getInt("ClearedStage", -1), 10);
    EXPECT_TRUE(raiseClearedStage(store, 25));
    EXPECT_EQ(Store(dir.path()).getInt("ClearedStage", -1), 25);
}

}  // namespace
}  // namespace cf
