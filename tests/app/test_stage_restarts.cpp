// A stage retried again and again holds no more behaviour memory than its first runs did: each
// retry loads the new stage before the old one goes, and what the old one held must come back.
#include <gtest/gtest.h>

#include "app/playthrough.h"
#include "platform/scratch_dir.h"

namespace {

TEST(StageRestarts, BehaviourMemoryStaysBoundedOverManyRetries) {
    cf::testing::ScratchDir data;
    cf::RunOptions options;
    options.scene = "SampleScene";
    options.stage = 1;
    options.sets = {{"prologue", 3}};
    cf::testing::Playthrough play(data.path(), options);
    auto retry = [&] {
        play.frames(20);  // long enough for the stage's pools to grow
        play.press(cf::Key::Back);
        play.tap({250, 490});  // the pause panel's Retry
        return play.waitForScene("SampleScene");
    };
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(retry());
    const size_t warm = play.engine().behaviourChunks();
    // Enough retries for a type with a few instances a run to fill a chunk and need the next.
    for (int i = 0; i < 700; ++i) ASSERT_TRUE(retry()) << "retry " << i;
    // Each type: the chunk being filled and the one before it, which comes back once empty.
    EXPECT_LE(play.engine().behaviourChunks(), 2 * warm);
}

}  // namespace
