/*
 * Checks that FileWriter runs posted tasks in order, that flush() and the destructor wait for
 * queued ones, and that a throwing task is logged without stopping the next. Tasks write to the
 * test's locals, which are read only after such a wait.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/file_writer.h"
#include "platform/base/log.h"

namespace cf {
namespace {

TEST(FileWriter, RunsTasksInOrderAndFinishesTheQueueWhenDestroyed) {
    // Declared outside the block because tasks still write to it while the writer is being
    // destroyed.
    std::vector<int> ran;
    {
        FileWriter writer;
        // A slow first task keeps the rest queued while the writer is flushed, then destroyed.
        writer.post([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            ran.push_back(0);
        });
        for (int i = 1; i < 4; ++i) writer.post([&ran, i] { ran.push_back(i); });
        writer.flush();
        EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3}));
        writer.post([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            ran.push_back(4);
        });
        writer.post([&] { ran.push_back(5); });
    }
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

TEST(FileWriter, AFailingTaskIsLoggedAndTheNextStillRuns) {
    Log::setEchoToStderr(false);
    Log::clearLines();
    bool after = false;
    FileWriter writer;
    writer.post([] { throw std::runtime_error("disk full"); });
    writer.post([&] { after = true; });
    writer.flush();
    EXPECT_TRUE(after);
    // ASSERT, since back() on an empty list is undefined.
    ASSERT_FALSE(Log::lines().empty());
    EXPECT_EQ(Log::lines().back(), "error: files: a write failed: disk full");
    Log::clearLines();
}

}  // namespace
}  // namespace cf
