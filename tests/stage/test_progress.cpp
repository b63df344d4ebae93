// The progress code's rules, stated once for every screen that reads "ClearedStage".

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "game_support.h"
#include "stage/progress.h"

namespace cf {
namespace {

using namespace progress;

// Pins the number that stands for progress: a normal stage's code is its own number and a hard
// one's is 25 more, so hard stage 0 is 25. A code counts as cleared up to the stored number and
// playable up to one beyond it, with -1 for nothing cleared. A second test checks how that number
// is raised.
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
    // A second Store on the same folder sees only what the first has already written out.
    EXPECT_EQ(Store(dir.path()).getInt("ClearedStage", -1), 10);
    EXPECT_TRUE(raiseClearedStage(store, 25));
    EXPECT_EQ(Store(dir.path()).getInt("ClearedStage", -1), 25);
}

// A clear beats any loss; fewer hits beat more; a longer loss beats a shorter one; nothing is
// ever written smaller, and each stage and mode keeps its own.
TEST(StageRecords, OnlyABetterResultIsStored) {
    testing::ScratchDir dir;
    Store store(dir.path());
    const Record lost12{false, 0, 120}, lost25{false, 0, 250}, clear3{true, 3, 0},
        clear1{true, 1, 0};
    struct Step {
        Record offered;
        bool written;
        Record kept;
    } steps[] = {
        {lost12, true, lost12},  {lost25, true, lost25},  {lost12, false, lost25},
        {clear3, true, clear3},  {lost25, false, clear3}, {clear1, true, clear1},
        {clear3, false, clear1}, {clear1, false, clear1},
    };
    const int code = stageCode(7, false);
    for (const Step& s : steps) {
        EXPECT_EQ(offerRecord(store, code, s.offered), s.written) << s.offered.tenths;
        EXPECT_EQ(readRecord(&store, code), s.kept);
    }
    const Store again(dir.path());
    EXPECT_EQ(readRecord(&again, code), clear1);                      // saved at once
    EXPECT_EQ(readRecord(&store, stageCode(7, true)), std::nullopt);  // hard mode is its own
    EXPECT_EQ(readRecord(&store, stageCode(8, false)), std::nullopt);
    EXPECT_EQ(readRecord(nullptr, code), std::nullopt);
}

TEST(StageRecords, ADamagedValueReadsAsNoneAndIsReplacedByAnyResult) {
    testing::ScratchDir dir;
    Store store(dir.path());
    for (int damaged : {0, -1, 999, 1301, 1999, 2005, 1 << 30}) {
        store.setInt(recordKey(3), damaged);
        EXPECT_EQ(readRecord(&store, 3), std::nullopt) << damaged;
        EXPECT_TRUE(offerRecord(store, 3, {false, 0, 4})) << damaged;
        EXPECT_EQ(store.getInt(recordKey(3), 0), 1004);
    }
    // The edges of what can be stored read back; beyond them a result is kept at the edge.
    for (int value : {1000, 1300, 2000, 2004}) EXPECT_TRUE(decodeRecord(value)) << value;
    EXPECT_TRUE(offerRecord(store, 4, {false, 0, 900}));
    EXPECT_EQ(store.getInt(recordKey(4), 0), 1300);
    // Codes that are no stage are neither read nor written.
    EXPECT_FALSE(offerRecord(store, 50, {true, 0, 0}));
    EXPECT_FALSE(offerRecord(store, -1, {true, 0, 0}));
    EXPECT_FALSE(store.hasKey(recordKey(50)));
    store.setInt(recordKey(60), 2000);
    EXPECT_EQ(readRecord(&store, 60), std::nullopt);
}

// A damaged store file is recovered key by key: the records that can be read survive with it.
TEST(StageRecords, SurviveTheStoresRecoveryOfADamagedFile) {
    testing::ScratchDir dir;
    {
        Store store(dir.path());
        offerRecord(store, 5, {true, 2, 0});
        offerRecord(store, 6, {false, 0, 77});
        store.save();
    }
    {
        std::ofstream out(dir.path() / "store.txt", std::ios::app);
        out << "\x01garbage without a value\n";
    }
    Store recovered(dir.path());
    int movedAside = 0;
    for (const auto& f : std::filesystem::directory_iterator(dir.path())) {
        movedAside += f.path().filename().string().starts_with("store.txt.damaged");
    }
    EXPECT_EQ(movedAside, 1);  // the recovery really ran
    EXPECT_EQ(readRecord(&recovered, 5), (Record{true, 2, 0}));
    EXPECT_EQ(readRecord(&recovered, 6), (Record{false, 0, 77}));
}

TEST(StoredPercent, OutOfRangeReadsAsTheDefault) {
    testing::ScratchDir dir;
    Store store(dir.path());
    EXPECT_EQ(readPercent(&store, kMusicVolume), 72);
    for (auto [stored, read] : {std::pair{0, 0}, {100, 100}, {55, 55}, {-1, 72}, {101, 72}}) {
        store.setInt(kMusicVolume.key, stored);
        EXPECT_EQ(readPercent(&store, kMusicVolume), read) << stored;
    }
    EXPECT_EQ(readPercent(nullptr, kEffectsVolume), 100);
}

}  // namespace
}  // namespace cf
