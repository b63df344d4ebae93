/*
 * Checks a log whose state is shared by the whole process: a buffer of kept lines, an echo to
 * stderr and an optional file. A line is kept in the buffer as its level and text, while the
 * stderr copy adds a tag and the file copy a timestamp before that tag. As this state outlives a
 * test, the fixture closes the file, turns the echo off and empties the buffer both before and
 * after each one.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "platform/base/log.h"
#include "platform/scratch_dir.h"

namespace cf {
namespace {

using testing::readFile;
using testing::ScratchDir;

class LogTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::closeFile();
        Log::setEchoToStderr(false);
        Log::clearLines();
    }
    void TearDown() override {
        Log::closeFile();
        Log::setEchoToStderr(false);
        Log::clearLines();
    }
};

TEST_F(LogTest, LinesCarryTheLevelAndKeepJapaneseIntact) {
    Log::info("started");
    Log::warning("見つからねぇ");
    Log::error("bad=1");
    Log::write(LogLevel::Warning, "via write");
    EXPECT_EQ(Log::lines(), (std::vector<std::string>{"info: started", "warning: 見つからねぇ",
                                                      "error: bad=1", "warning: via write"}));
    Log::clearLines();
    EXPECT_TRUE(Log::lines().empty());
}

TEST_F(LogTest, StderrEchoCanBeSwitchedOff) {
    Log::setEchoToStderr(true);
    ::testing::internal::CaptureStderr();
    // Fetching the captured text also ends the capture, so the silent half below has to start a
    // new one.
    Log::warning("見つからねぇ");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[curvefire] warning: 見つからねぇ\n");

    Log::setEchoToStderr(false);
    ::testing::internal::CaptureStderr();
    Log::error("quiet");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(Log::lines().back(), "error: quiet");  // still kept for the dump
}

// Every pause and retry logs a line: hours of play must not keep them all.
TEST_F(LogTest, ALongSessionKeepsOnlyItsNewestLines) {
    Log::setEchoToStderr(false);
    // Three times the limit is logged, so lines must be dropped along the way. The bounds below
    // leave room for dropping them in blocks: anything from half the limit to all of it may
    // remain.
    for (int i = 0; i < 3 * static_cast<int>(Log::kKeptLines); ++i) {
        Log::info("line " + std::to_string(i));
    }
    EXPECT_LE(Log::lines().size(), Log::kKeptLines);
    EXPECT_GE(Log::lines().size(), Log::kKeptLines / 2);
    EXPECT_EQ(Log::lines().back(), "info: line " + std::to_string(3 * Log::kKeptLines - 1));
}

TEST_F(LogTest, FileIsCreatedInAMissingFolderAppendedToAndTimestamped) {
    ScratchDir scratch;
    const auto dir = scratch.path() / "data" / "nested";
    Log::openFile(dir);
    Log::info("first run");
    Log::closeFile();
    // With the file closed this line reaches the buffer alone. The pattern below must match the
    // whole file, so this line turning up there, or a reopening that truncates, fails the test.
    Log::info("not in the file");
    Log::openFile(dir);
    Log::warning("見つからねぇ");
    Log::closeFile();

    const std::string text = readFile(dir / "curvefire.log");
    const std::regex expected(
        R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d \[curvefire\] info: first run\n)"
        R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d \[curvefire\] warning: 見つからねぇ\n)");
    EXPECT_TRUE(std::regex_match(text, expected)) << text;
}

TEST_F(LogTest, UnwritableFolderFallsBackToStderrWithAWarning) {
    ScratchDir scratch;
    testing::writeFile(scratch.path() / "file", "x");  // a file where the folder should be
    Log::openFile(scratch.path() / "file");
    // The warning about the file is itself a log line, and the only one so far.
    ASSERT_EQ(Log::lines().size(), 1U);
    EXPECT_EQ(Log::lines()[0].rfind("warning: log: cannot open", 0), 0U) << Log::lines()[0];
    Log::info("still logging");
    EXPECT_EQ(Log::lines().back(), "info: still logging");
}

}  // namespace
}  // namespace cf
