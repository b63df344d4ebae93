// The data folder and the files a run reads and writes, through the real binary: a replay never
// touches the player's store, one game holds a folder at a time, outputs are whole or exit 1,
// nothing is written through a link, a killed run's leftovers go at the next start, and inputs
// that are not plain files of a sane size are refused at once.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "app/binary_run.h"

namespace fs = std::filesystem;

namespace {

// Runs the game binary as a child process under SDL's dummy drivers and judges it from outside: by
// exit code, by the text on stderr and by the files it leaves. `run` comes from the shared
// fixture, while `bare` leaves the choice of data folder to its arguments and environment, which
// the store, lock and link cases need. Exit 1 is expected where an output cannot be written, and 2
// where a data folder or an input is refused.
constexpr const char* kPlayerStore =
    "curvefire-store 1\nClearedStage=20\nHint=3\nLanguage=1\nVolume=7\nprologue=3\n";

// The temporary stream is closed at the end of the statement, so the text is in the file before
// the caller starts a process that reads it. An existing file is cut to nothing first.
void writeText(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

// A process id that is certainly not running: a child that has exited and been reaped.
pid_t goneProcess() {
    const pid_t pid = ::fork();
    // `_exit` skips the exit handlers and stream flushing that belong to the test process, of
    // which the child is a copy. The parent must then wait: an unreaped child is a zombie, and its
    // id still counts as existing.
    if (pid == 0) ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}

class DataFolder : public cf::testing::BinaryRun<> {
protected:
    // `ENV curvefire ARGS`, with no --data-dir of the fixture's own.
    cf::testing::RunResult bare(const std::string& args, const std::string& env = "") {
        const fs::path err = dir_ / "stderr.txt";
        // The line goes through the shell, which splits it at spaces: `args` and `env` may each
        // hold several words, but a path in them must have no space. The stderr file is
        // overwritten by each call.
        const std::string cmd = "env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " + env + " " +
                                CURVEFIRE_BINARY + " " + args + " 2>" + err.string() +
                                " >/dev/null";
        const int status = std::system(cmd.c_str());
        return {WEXITSTATUS(status), fileText(err)};
    }
    fs::path playerFolder() {
        const fs::path folder = dir_ / "player";
        fs::create_directories(folder);
        writeText(folder / "store.txt", kPlayerStore);
        // Sets a known mode whatever the umask is, so that the replay test can tell whether it
        // changed.
        fs::permissions(folder / "store.txt", fs::perms::owner_read | fs::perms::owner_write);
        return folder;
    }
    // The bot plays with a fixed seed, so no input is needed. Recording goes through `run`, on the
    // fixture's own data folder, and so stays clear of the one from `playerFolder`.
    fs::path recordTutorial() {
        const fs::path file = dir_ / "tutorial.replay";
        EXPECT_EQ(run("--scene Tutorial --seconds 3 --seed 5 --bot --record " + file.string()).code,
                  0);
        return file;
    }
};

TEST_F(DataFolder, EveryReplayCommandLeavesThePlayersStoreByteForByte) {
    const fs::path replay = recordTutorial();
    const fs::path player = playerFolder();
    const std::string xdg = "XDG_DATA_HOME=" + dir_.string();
    fs::rename(player, dir_ / "curvefire");  // the default folder under that XDG_DATA_HOME
    const fs::path folder = dir_ / "curvefire";
    // The first three cases name the folder with --data-dir; the last two reach the same one
    // through XDG_DATA_HOME. A fault in either way of finding the store would show up in the same
    // file.
    struct Case {
        std::string args;
        std::string env;
    } cases[] = {
        {"--verify-replay " + replay.string() + " --data-dir " + folder.string(), ""},
        {"--headless --replay " + replay.string() + " --data-dir " + folder.string(), ""},
        {"--headless --replay " + replay.string() + " --data-dir " + folder.string() + " --dump " +
             (dir_ / "d.json").string(),
         ""},
        {"--verify-replay " + replay.string(), xdg},
        {"--headless --replay " + replay.string(), xdg},
    };
    for (const Case& c : cases) {
        const cf::testing::RunResult r = bare(c.args, c.env);
        EXPECT_EQ(r.code, 0) << c.args << "\n" << r.err;
        EXPECT_EQ(fileText(folder / "store.txt"), kPlayerStore) << c.args;
        // Equal bytes do not rule out a rewrite: a store saved again with the same text could come
        // back with other permission bits.
        EXPECT_EQ(fs::status(folder / "store.txt").permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write)
            << c.args;
    }
    // --data-dir names where the log goes, and the log says the store was left alone.
    EXPECT_NE(fileText(folder / "curvefire.log").find("is neither read nor written"),
              std::string::npos);
}

TEST_F(DataFolder, ASecondGameOnTheFolderIsRefusedAndAKilledOneHoldsNothing) {
    const fs::path folder = dir_ / "game";
    const fs::path pidFile = dir_ / "pid";
    // The assignments stand directly before the command, so `$!` is the id of the game itself, and
    // the SIGKILL further down hits the process that holds the lock.
    const std::string first = std::string("SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ") +
                              CURVEFIRE_BINARY + " --headless --seconds 600 --data-dir " +
                              folder.string() + " >/dev/null 2>&1 & echo $! >" + pidFile.string();
    ASSERT_EQ(std::system(first.c_str()), 0);
    // The lock is taken before the log is opened: once the log is there, it is held.
    for (int i = 0; i < 400 && !fs::exists(folder / "curvefire.log"); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    const pid_t pid = std::stoi(fileText(pidFile));
    ASSERT_TRUE(fs::exists(folder / "curvefire.log"));

    const std::string d = " --data-dir " + folder.string();
    // Setting ClearedStage gives this run something to save, so a refusal that came too late would
    // leave a trace in the store.
    cf::testing::RunResult r = bare("--headless --frames 1 --set ClearedStage=3" + d);
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("Curvefire is already running with this data folder"), std::string::npos)
        << r.err;
    EXPECT_EQ(fileText(folder / "store.txt").find("ClearedStage"), std::string::npos)
        << "the refused game saved";

    // Killed, the first game leaves its lock file, and the lock with it is gone.
    ::kill(pid, SIGKILL);
    // Signal 0 delivers nothing and only asks whether the process exists. The game was started by
    // a shell and is no child of the test, so `waitpid` cannot be used on it.
    for (int i = 0; i < 400 && ::kill(pid, 0) == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    EXPECT_TRUE(fs::exists(folder / "curvefire.lock"));
    // The same command that was refused above; what has changed is that the first game is dead,
    // while its lock file is still there.
    r = bare("--headless --frames 1 --set ClearedStage=3" + d);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(fileText(folder / "store.txt").find("ClearedStage=3"), std::string::npos);
}

TEST_F(DataFolder, OutputsAreWholeOrTheRunFailsNamingTheFile) {
    // The run must be long enough for each of the four outputs to pass 4 KB, or the size limit
    // below would not be reached and the run would succeed.
    const std::string tutorial = "--scene Tutorial --frames 300 --bot ";
    struct Case {
        const char* flag;
        std::string extra;
    } cases[] = {
        {"--dump", ""},
        {"--trace", " --trace-object Ship"},
        {"--screenshot", ""},
        {"--record", ""},
    };
    for (const Case& c : cases) {
        // Into a folder that is not there.
        const fs::path missing = dir_ / "no" / "such" / "out";
        cf::testing::RunResult r = run(tutorial + c.flag + " " + missing.string() + c.extra);
        EXPECT_EQ(r.code, 1) << c.flag << "\n" << r.err;
        EXPECT_NE(r.err.find(missing.string()), std::string::npos) << c.flag << ": " << r.err;

        // Onto a disk that takes 4 KB at most: the older file stays as it was, whole.
        const fs::path file = dir_ / "out";
        writeText(file, "older");
        // bash counts `ulimit -f` in units of 1024 bytes, so 4 means 4096. Crossing the limit
        // raises SIGXFSZ, which would kill the game; the empty trap ignores it, and an ignored
        // signal stays ignored across `exec`. The write then fails with an error that the game can
        // report by exiting with 1.
        const std::string limited = "bash -c \"trap '' XFSZ; ulimit -f 4; exec env " +
                                    std::string("SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ") +
                                    CURVEFIRE_BINARY + " --headless --data-dir " +
                                    (dir_ / "data").string() + " " + tutorial + c.flag + " " +
                                    file.string() + c.extra + "\" 2>" + (dir_ / "err.txt").string();
        const int status = std::system(limited.c_str());
        EXPECT_EQ(WEXITSTATUS(status), 1) << c.flag << "\n" << fileText(dir_ / "err.txt");
        EXPECT_NE(fileText(dir_ / "err.txt").find(file.string()), std::string::npos) << c.flag;
        EXPECT_EQ(fileText(file), "older") << c.flag;
        fs::remove(file);
    }
}

TEST_F(DataFolder, NothingIsWrittenThroughALink) {
    const fs::path folder = dir_ / "linked";
    fs::create_directories(folder);
    const fs::path outsideLog = dir_ / "outside.txt", outsideStore = dir_ / "outside-store.txt";
    writeText(outsideLog, "not a log");
    writeText(outsideStore, kPlayerStore);
    fs::create_symlink(outsideLog, folder / "curvefire.log");
    fs::create_symlink(outsideStore, folder / "store.txt");
    const std::string d = " --data-dir " + folder.string();

    // The store is read through its link; a save refuses to replace it.
    cf::testing::RunResult r = bare("--headless --frames 1 --set Volume=1" + d);
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("is a symbolic link"), std::string::npos) << r.err;
    EXPECT_EQ(fileText(outsideLog), "not a log");
    EXPECT_EQ(fileText(outsideStore), kPlayerStore);
    // Comparing the outside file is not enough: a save that renames a new file over the link would
    // leave the target unchanged and destroy the link.
    EXPECT_TRUE(fs::is_symlink(folder / "store.txt"));

    // An output over a link is refused, its target left alone.
    fs::create_symlink(outsideLog, dir_ / "dump-link.json");
    r = run("--frames 1 --dump " + (dir_ / "dump-link.json").string());
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("symbolic link"), std::string::npos) << r.err;
    EXPECT_EQ(fileText(outsideLog), "not a log");
}

TEST_F(DataFolder, AKilledRunsLeftoversGoAtTheNextStart) {
    const pid_t gone = goneProcess();
    // The writer's process id is part of the name: for id 4242 the store's leftover is
    // "store.txt.tmp-4242-0". The id must belong to no running process, or the file would count as
    // still being written.
    const std::string stale = ".tmp-" + std::to_string(gone) + "-0";
    const fs::path folder = dir_ / "data";
    const fs::path tmp = dir_ / "tmp";
    fs::create_directories(folder / "replays");
    fs::create_directories(folder / "cache" / "music");
    fs::create_directories(tmp);
    // One leftover for each place: the folder itself, the replays, and the music cache two levels
    // down.
    const fs::path leftovers[] = {folder / ("store.txt" + stale),
                                  folder / "replays" / ("20270104-run.replay" + stale),
                                  folder / "cache" / "music" / ("menu-0.wav" + stale)};
    for (const fs::path& p : leftovers) writeText(p, "cut short");
    // The counterpart that has to survive. A clean-up that went by the ".tmp-" pattern without
    // looking at the process id would delete it and fail the last check.
    const fs::path running = folder / "replays" / "other.replay.tmp-1-0";  // process 1 runs
    writeText(running, "being written");
    // It holds a file, so removing it takes more than deleting an empty folder.
    const fs::path scratch = tmp / ("curvefire-replay.tmp-" + std::to_string(gone) + "-abcdef");
    fs::create_directories(scratch);
    writeText(scratch / "store.txt", "curvefire-store 1\n");

    const fs::path replay = recordTutorial();
    cf::testing::RunResult r = bare("--verify-replay " + replay.string(), "TMPDIR=" + tmp.string());
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_FALSE(fs::exists(scratch)) << "a killed replay's scratch folder stayed";
    EXPECT_TRUE(fs::is_empty(tmp)) << "this replay's own scratch folder stayed";

    r = run("--frames 1");
    EXPECT_EQ(r.code, 0) << r.err;
    for (const fs::path& p : leftovers) EXPECT_FALSE(fs::exists(p)) << p;
    EXPECT_TRUE(fs::exists(running));
}

TEST_F(DataFolder, InputsThatAreNoPlainFileOfASaneSizeAreRefusedAtOnce) {
    // Nobody opens the writing end, so an ordinary open for reading would block for good. The type
    // has to be found out before that, or this test hangs instead of failing.
    const fs::path fifo = dir_ / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path huge = dir_ / "huge";
    // The comma makes the empty file first, because `resize_file` needs one that exists. 64 << 20
    // is 67,108,864 bytes, or 64 MiB, and growing the file writes no data.
    fs::resize_file((writeText(huge, ""), huge), std::uintmax_t{64} << 20U);  // sparse
    const std::string small = (fs::path(__FILE__).parent_path() / "fixtures/small.json").string();
    // Each of --input, --scene-file and --verify-replay meets a device, a pipe and an oversized
    // file. 64 MiB is above all three limits (16, 4 and 32 MiB), so one file serves them all.
    // /dev/zero never ends, so reading it to its end would not return.
    struct Case {
        std::string args;
        std::string message;
    } cases[] = {
        {"--scene-file " + small + " --frames 1 --input /dev/zero",
         "/dev/zero: is a device, not a regular file"},
        {"--scene-file /dev/zero --frames 1", "/dev/zero: is a device"},
        {"--verify-replay /dev/zero", "/dev/zero: is a device"},
        {"--scene-file " + small + " --frames 1 --input " + fifo.string(),
         fifo.string() + ": is a pipe, not a regular file"},
        {"--scene-file " + fifo.string() + " --frames 1", fifo.string() + ": is a pipe"},
        {"--verify-replay " + fifo.string(), fifo.string() + ": is a pipe"},
        {"--scene-file " + small + " --frames 1 --input " + huge.string(),
         huge.string() + ": is 64 MiB, more than the limit of 16 MiB"},
        {"--scene-file " + huge.string() + " --frames 1", "more than the limit of 4 MiB"},
        {"--verify-replay " + huge.string(), "is 64 MiB, more than the limit of 32 MiB"},
    };
    for (const Case& c : cases) {
        const cf::testing::RunResult r = run(c.args);
        EXPECT_EQ(r.code, 2) << c.args;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << ": " << r.err;
    }
}

}  // namespace
