// The window's remembered drawing path: recalled only on the machine it was timed on, for a week,
// and never from a damaged file.

#include <gtest/gtest.h>

#include <fstream>

#include "app/binary_run.h"
#include "app/drawing_path_memory.h"

namespace cf {
namespace {

namespace fs = std::filesystem;
using P = DrawingPath;

// Checks what `recall` returns after `remember` and after hand-written files, with the time passed
// in as a number so that nothing waits for a real week. The machine is a plain string given to the
// constructor, and a record is expected back only under the same string. `file` names a path
// without creating it, while `write` makes the folder and puts raw text where `remember` would
// keep its record.
class DrawingPathMemoryTest : public cf::testing::BinaryRun<> {
protected:
    static constexpr int64_t kNow = 1'800'000'000;
    fs::path file() const { return dir_ / "cache" / "drawing-path.json"; }
    void write(const std::string& text) const {
        fs::create_directories(file().parent_path());
        std::ofstream(file()) << text;
    }
};

TEST_F(DrawingPathMemoryTest, RecallsWhatWasKeptOnThisMachineForAWeek) {
    const DrawingPathMemory here(file(), "SDL 2.26.5, x11, DISPLAY=:0, 1920x1080, host");
    EXPECT_EQ(here.recall(kNow), std::nullopt) << "nothing kept yet";
    // The second pass also shows that a later choice replaces the one already in the file.
    for (P path : {P::Software, P::Accelerated}) {
        here.remember(path, kNow);  // the folder is made on the way
        EXPECT_EQ(here.recall(kNow), path);
        // The limit is inclusive: a record exactly `kKeepSeconds` old still counts, one second
        // more and it does not.
        EXPECT_EQ(here.recall(kNow + DrawingPathMemory::kKeepSeconds), path);
        EXPECT_EQ(here.recall(kNow + DrawingPathMemory::kKeepSeconds + 1), std::nullopt);
        EXPECT_EQ(here.recall(kNow - 60), std::nullopt) << "a clock set back";
    }
    const DrawingPathMemory otherScreen(file(), "SDL 2.26.5, x11, DISPLAY=:0, 3840x2160, host");
    EXPECT_EQ(otherScreen.recall(kNow), std::nullopt);
    // With an empty path there is nowhere to keep a record, so `remember` must do nothing harmful
    // and `recall` must find nothing.
    const DrawingPathMemory nowhere({}, "SDL 2.26.5, x11, DISPLAY=:0, 1920x1080, host");
    nowhere.remember(P::Software, kNow);
    EXPECT_EQ(nowhere.recall(kNow), std::nullopt);
}

TEST_F(DrawingPathMemoryTest, ADamagedFileIsNoChoice) {
    const DrawingPathMemory here(file(), "m");
    const std::vector<std::string> files = {
        "",
        "{\"machine\": \"m\", \"path\": \"software\", \"chosenAt\": 18000000",  // cut short
        "[1, 2]",
        "{\"machine\": \"m\", \"path\": \"fast\", \"chosenAt\": 1800000000}",
        "{\"machine\": \"m\", \"path\": 3, \"chosenAt\": 1800000000}",
        "{\"machine\": \"m\", \"path\": \"software\", \"chosenAt\": \"today\"}",
        "{\"path\": \"software\", \"chosenAt\": 1800000000}",
    };
    for (const std::string& text : files) {
        SCOPED_TRACE(text);
        write(text);
        EXPECT_EQ(here.recall(kNow), std::nullopt);
    }
    // Without this control, a `recall` that refused every file would pass the loop above.
    write("{\"machine\": \"m\", \"path\": \"software\", \"chosenAt\": 1800000000}");
    EXPECT_EQ(here.recall(kNow), P::Software) << "the same file whole";
}

}  // namespace
}  // namespace cf
