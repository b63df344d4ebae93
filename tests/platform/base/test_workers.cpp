// The worker pool: every piece of a job runs exactly once whatever the pool's size, job after
// job, and the pool stops cleanly however it was used.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/base/workers.h"

namespace cf::testing {
namespace {

TEST(Workers, RunEveryPieceOnceOnAnyPoolSize) {
    for (int size : {0, 1, 2, 4, 9}) {
        Workers workers(size);
        EXPECT_EQ(workers.size(), std::max(size, 1));
        for (int pieces : {0, 1, 3, 200}) {
            // Many jobs in a row: a thread that served one must not miss or repeat the next.
            for (int job = 0; job < 40; ++job) {
                std::vector<std::atomic<int>> runs(static_cast<size_t>(pieces));
                auto count = [&](int i) { runs[static_cast<size_t>(i)].fetch_add(1); };
                workers.run(pieces, count);
                for (int i = 0; i < pieces; ++i) {
                    ASSERT_EQ(runs[static_cast<size_t>(i)].load(), 1)
                        << "pool " << size << ", " << pieces << " pieces, piece " << i;
                }
            }
        }
    }
}

TEST(Workers, SpreadPiecesOverThreadsAndStopWhileIdle) {
    // Pieces that wait for one another can only finish if they run at the same time.
    Workers workers(3);
    std::atomic<int> arrived{0};
    std::vector<std::thread::id> ids(3);
    auto meet = [&](int i) {
        ids[static_cast<size_t>(i)] = std::this_thread::get_id();
        arrived.fetch_add(1);
        while (arrived.load() < 3) std::this_thread::yield();
    };
    workers.run(3, meet);
    EXPECT_NE(ids[0], ids[1]);
    EXPECT_NE(ids[1], ids[2]);
    EXPECT_NE(ids[0], ids[2]);
    EXPECT_GE(Workers::availableCores(), 1);
}

}  // namespace
}  // namespace cf::testing
