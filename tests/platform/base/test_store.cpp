/*
 * Checks a store of named integers kept as one text file in a folder. Opening a Store reads the
 * file, setInt changes memory only, and save() or saveInBackground() puts the values on disk, the
 * latter through the shared file writer. The tests prepare the folder by hand or through another
 * Store, then compare the values, the exact set of names in the folder and the lines logged. Since
 * the log is shared by the process, it is cleared wherever a test counts lines from a fresh start.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <csignal>
#include <ctime>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/file_writer.h"
#include "platform/base/log.h"
#include "platform/base/store.h"
#include "platform/scratch_dir.h"

namespace cf {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::ScratchDir;
using testing::writeFile;
using Values = std::map<std::string, int>;

// Callers compare the whole set, so a leftover file of whatever name makes them fail.
std::set<std::string> namesIn(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        names.insert(entry.path().filename());
    }
    return names;
}

std::vector<std::string> loggedWith(std::string_view level) {
    std::vector<std::string> found;
    for (const auto& line : Log::lines()) {
        // A match at position 0 means the line starts with the level. Callers pass it with its
        // colon and space, as the log keeps it.
        if (line.rfind(level, 0) == 0) {
            found.push_back(line);
        }
    }
    return found;
}

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::setEchoToStderr(false);
        Log::clearLines();
    }
    void TearDown() override { Log::clearLines(); }

    // Each test gets its own fixture object and with it a new folder, which outlives TearDown.
    ScratchDir scratch_;
    const fs::path& dir() const { return scratch_.path(); }
};

TEST_F(StoreTest, RoundTripKeepsAwkwardKeysAndExtremeValues) {
    const Values values = {
        {"coins", 120},     {"a=b", -1},   {"100%", INT_MAX}, {"%41", 7},
        {"line\nbreak", 3}, {"cr\rlf", 4}, {"tab\tkey", 5},   {"見つからねぇ", INT_MIN},
        {"ステージ=2%", 0}, {"", 9},       {"del\x7f", 10},
    };
    {
        // This store ends before the file is looked at, and the values are read back by a second
        // one, so they can only have come from disk.
        Store store(dir());
        for (const auto& [key, value] : values) {
            store.setInt(key, value);
        }
        ASSERT_TRUE(store.save());
    }
    EXPECT_EQ(namesIn(dir()), std::set<std::string>{"store.txt"});  // no temporary left behind

    // Escaping must keep one key per line: header + one line each, all ending in '\n'.
    const std::string text = readFile(dir() / "store.txt");
    EXPECT_EQ(text.rfind("curvefire-store 1\n", 0), 0U);
    // Eleven values and the header make twelve line ends. Were the key "line\nbreak" written raw,
    // there would be thirteen.
    EXPECT_EQ(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')),
              values.size() + 1);
    EXPECT_EQ(text.back(), '\n');

    Store reloaded(dir());
    EXPECT_EQ(reloaded.all(), values);
    EXPECT_EQ(reloaded.getInt("%41", 0), 7);
    EXPECT_FALSE(reloaded.hasKey("A"));  // "%41" is a literal key, not an escape for "A"
    EXPECT_EQ(reloaded.getInt("missing", -5), -5);
    EXPECT_TRUE(Log::lines().empty());
}

TEST_F(StoreTest, HandEditedFilesAreReadWithoutComplaint) {
    // Windows line ends, and a whole last line without its newline.
    writeFile(dir() / "store.txt", "curvefire-store 1\r\ncoins=5\r\n%3d=6\nlast=7");
    Store store(dir());
    // The escape %3d is read as an equals sign, so that line holds the key "=" with the value 6;
    // lower-case hex digits are accepted.
    EXPECT_EQ(store.all(), (Values{{"coins", 5}, {"=", 6}, {"last", 7}}));
    EXPECT_TRUE(Log::lines().empty());
    EXPECT_EQ(namesIn(dir()), std::set<std::string>{"store.txt"});
}

TEST_F(StoreTest, RepeatedKeysKeepTheLastValueWithAWarning) {
    const std::string content = "curvefire-store 1\nx=1\ny=5\nx=2\nClearedStage=3\nx=4\ny=6\n";
    // The repeats of x are not adjacent, so the reader has to notice a repeat across other keys.
    writeFile(dir() / "store.txt", content);
    Store store(dir());
    EXPECT_EQ(store.all(), (Values{{"ClearedStage", 3}, {"x", 4}, {"y", 6}}));
    const auto warnings = loggedWith("warning: ");
    ASSERT_EQ(warnings.size(), 1U);
    // One warning covers the file and names each repeated key once, though x occurs three times.
    // ClearedStage occurs once and is not listed.
    EXPECT_NE(warnings[0].find("for x, y;"), std::string::npos) << warnings[0];
    // Not damage: the file stays where it is, untouched.
    EXPECT_EQ(namesIn(dir()), std::set<std::string>{"store.txt"});
    EXPECT_EQ(readFile(dir() / "store.txt"), content);
}

struct DamageCase {
    const char* name;
    std::string content;
    Values kept;
    int firstBadLine;
};

TEST_F(StoreTest, DamagedFileKeepsReadableKeysAndIsSetAside) {
    // Values must be plain decimal integers that fit an int: -2147483648 is kept, while
    // -2147483649, a leading plus and a leading space are refused. A bad header costs no keys, as
    // the lines are still read, even the first one when it holds a key itself. The escaped bytes
    // %C0%AF are plain ASCII in the file and not UTF-8 only once decoded, so keys have to be
    // judged after decoding.
    const std::vector<DamageCase> cases = {
        {"last line cut short", "curvefire-store 1\na=1\nb=2\nc=", {{"a", 1}, {"b", 2}}, 4},
        {"bad values",
         "curvefire-store 1\na=abc\nb=2\nc=1.5\nd=\ne=99999999999\nf=-2147483649\ng= 7\nh=+7\n"
         "i=-2147483648\n",
         {{"b", 2}, {"i", INT_MIN}},
         2},
        {"no equals sign", "curvefire-store 1\na=1\ngarbage\n\nb=2\n", {{"a", 1}, {"b", 2}}, 3},
        {"bad escapes and raw control bytes",
         "curvefire-store 1\n%zz=1\n%4=2\nt\tab=3\nok=4\n",
         {{"ok", 4}},
         2},
        {"unknown header", "curvefire-store 9\na=1\n", {{"a", 1}}, 1},
        {"header lost", "a=1\nb=2\n", {{"a", 1}, {"b", 2}}, 1},
        {"key bytes that are not UTF-8",
         "curvefire-store 1\nClearedStage=7\n\xff\xfe=1\nHint=5\n%C0%AF=2\nLang=1\n",
         {{"ClearedStage", 7}, {"Hint", 5}, {"Lang", 1}},
         3},
        {"empty file", "", {}, 1},
        {"zero-filled after a crash", std::string(64, '\0'), {}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A folder and an empty log for each case, so that the counts of names and warnings below
        // belong to this case alone.
        ScratchDir scratch;
        Log::clearLines();
        const fs::path file = scratch.path() / "store.txt";
        writeFile(file, c.content);

        Store store(scratch.path());
        EXPECT_EQ(store.all(), c.kept);

        auto names = namesIn(scratch.path());
        // Exactly two names, so once store.txt is taken out the one left is the damaged copy,
        // whatever second it was stamped with.
        ASSERT_EQ(names.size(), 2U);
        ASSERT_EQ(names.erase("store.txt"), 1U);  // what could be read, written back at once
        const std::string aside = *names.begin();
        EXPECT_TRUE(std::regex_match(aside, std::regex(R"(store\.txt\.damaged-\d{8}-\d{6})")))
            << aside;
        EXPECT_EQ(readFile(scratch.path() / aside), c.content);

        const auto warnings = loggedWith("warning: ");
        ASSERT_EQ(warnings.size(), 1U);
        for (const std::string& part :
             {file.string(), "line " + std::to_string(c.firstBadLine) + ")",
              (scratch.path() / aside).string(), std::string("saved again")}) {
            EXPECT_NE(warnings[0].find(part), std::string::npos) << warnings[0];
        }
        for (const auto& [key, value] : c.kept) {
            EXPECT_NE(warnings[0].find(key), std::string::npos) << warnings[0];
        }

        // The next launch, with no save in between, finds every key that could be read, and
        // nothing to complain about.
        Store nextLaunch(scratch.path());
        EXPECT_EQ(nextLaunch.all(), c.kept);
        // The log has not been cleared since the first store, so a count still at one means the
        // second added no warning.
        EXPECT_EQ(loggedWith("warning: ").size(), 1U);
        EXPECT_EQ(readFile(scratch.path() / aside), c.content);
    }
}

TEST_F(StoreTest, SettingAsideNeverOverwritesAnEarlierDamagedCopy) {
    // Decoys under every name the next few seconds could produce.
    const std::time_t now = std::time(nullptr);
    // The stamps use local time to the second, in the form the store gives its copies. Covering
    // now and the next two seconds keeps the clash in place even if the clock ticks before the
    // store opens.
    for (int offset = 0; offset < 3; ++offset) {
        const std::time_t t = now + offset;
        std::tm local{};
        localtime_r(&t, &local);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
        writeFile(dir() / (std::string("store.txt.damaged-") + stamp), "decoy");
    }
    writeFile(dir() / "store.txt", "curvefire-store 1\nlost");

    Store store(dir());
    int decoys = 0;
    int moved = 0;
    for (const auto& name : namesIn(dir())) {
        const std::string content = readFile(dir() / name);
        // Each comparison adds 0 or 1. The files are told apart by content, because the name the
        // store falls back to is its own choice.
        decoys += content == "decoy";
        moved += content == "curvefire-store 1\nlost";
    }
    EXPECT_EQ(decoys, 3);
    EXPECT_EQ(moved, 1);
    // The cut line "lost" holds no value, so nothing could be kept and the file written back is
    // the header alone.
    EXPECT_EQ(readFile(dir() / "store.txt"), "curvefire-store 1\n");
}

TEST_F(StoreTest, FolderWhereTheFileShouldBeStartsEmptyAndIsSetAside) {
    fs::create_directories(dir() / "store.txt");
    // With a file inside, the folder cannot be replaced by a rename or removed as empty; it has to
    // be moved as a whole.
    writeFile(dir() / "store.txt" / "keep", "x");

    Store store(dir());
    EXPECT_TRUE(store.all().empty());
    const auto warnings = loggedWith("warning: ");
    ASSERT_EQ(warnings.size(), 1U);
    EXPECT_NE(warnings[0].find("could not be read"), std::string::npos) << warnings[0];

    store.setInt("coins", 3);
    ASSERT_TRUE(store.save());
    EXPECT_EQ(Store(dir()).getInt("coins", 0), 3);
    int keptFolders = 0;
    for (const auto& name : namesIn(dir())) {
        // The name is tested first, so the nested file is looked for only inside a folder that was
        // set aside.
        keptFolders +=
            name.rfind("store.txt.damaged-", 0) == 0 && readFile(dir() / name / "keep") == "x";
    }
    EXPECT_EQ(keptFolders, 1);
}

// Runs check in a child process without root's power to read any file; true when it held.
bool holdsWithoutRoot(const std::function<bool()>& check) {
    if (::geteuid() != 0) {
        return check();
    }
    // Giving up root cannot be undone in a process, so a child does it and the test keeps its
    // rights. The child leaves by _exit, which runs no destructors, so the parent's scratch folder
    // is not removed under it.
    const pid_t child = ::fork();
    if (child == 0) {
        // The group goes first: after setuid the process no longer has the right to change it.
        const bool dropped = ::setgid(65534) == 0 && ::setuid(65534) == 0;
        ::_exit(dropped && check() ? 0 : 1);
    }
    int status = 0;
    // A failed fork, a crash or an end by signal all count as the check not holding.
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

TEST_F(StoreTest, FileThatMayNotBeReadIsLeftInPlaceAndNeverSavedOver) {
    const std::string content = "curvefire-store 1\nClearedStage=12\n";
    writeFile(dir() / "store.txt", content);
    fs::permissions(dir() / "store.txt", fs::perms::none);
    // Full rights on the folder let any user rename or replace files in it, so the file below
    // survives by the store's choice and not because the folder forbade the change.
    fs::permissions(dir(), fs::perms::all);  // the folder itself stays usable

    // The check may run in a child, where a failed expectation would not reach this process. It
    // therefore gathers its findings in booleans and returns one answer.
    EXPECT_TRUE(holdsWithoutRoot([this] {
        Log::clearLines();
        Store store(dir());
        const auto warnings = loggedWith("warning: ");
        const bool reported = warnings.size() == 1 &&
                              warnings[0].find("cannot be read") != std::string::npos &&
                              warnings[0].find("left as it is") != std::string::npos;
        // Memory takes the new value although the disk refuses it: getInt gives 0 after the failed
        // save.
        store.setInt("ClearedStage", 0);
        const bool refused = !store.save() && loggedWith("error: ").size() == 1;
        return store.getInt("ClearedStage", -1) == 0 && reported && refused;
    }));
    EXPECT_EQ(namesIn(dir()), std::set<std::string>{"store.txt"});
    // Reading is allowed again so that the comparison also works when the test is not run as root.
    fs::permissions(dir() / "store.txt", fs::perms::owner_read);
    EXPECT_EQ(readFile(dir() / "store.txt"), content);
}

TEST_F(StoreTest, TemporariesOfInterruptedSavesAreRemovedAtStart) {
    // The child is waited for below, so its number belongs to no process when the names are built
    // from it.
    const pid_t gone = ::fork();
    if (gone == 0) {
        ::_exit(0);
    }
    ASSERT_GT(gone, 0);
    ::waitpid(gone, nullptr, 0);
    const std::string stale = "store.txt.tmp-" + std::to_string(gone) + "-0";
    const std::string odd = "store.txt.tmp-junk";
    const std::string running = "store.txt.tmp-1-0";  // process 1 always runs
    writeFile(dir() / "store.txt", "curvefire-store 1\na=1\n");
    for (const std::string& name : {stale, odd, running}) {
        // The contents stop in the middle of a line, as a save broken off would leave them. They
        // must not be taken for the store or reported as damage.
        writeFile(dir() / name, "curvefire-store 1\na=");
    }

    Store store(dir());
    EXPECT_EQ(store.all(), (Values{{"a", 1}}));
    EXPECT_EQ(namesIn(dir()), (std::set<std::string>{"store.txt", running}));
    EXPECT_TRUE(loggedWith("warning: ").empty());
}

TEST_F(StoreTest, MissingNestedFolderIsCreatedOnlyAtSave) {
    const fs::path nested = dir() / "a" / "b" / "c";
    Store store(nested);
    // Opening a store on a missing folder changes nothing on disk; all three levels appear with
    // the first save.
    EXPECT_FALSE(fs::exists(nested));
    store.setInt("stage", 4);
    ASSERT_TRUE(store.save());
    EXPECT_EQ(store.path(), nested / "store.txt");
    EXPECT_EQ(Store(nested).all(), (Values{{"stage", 4}}));
    EXPECT_TRUE(Log::lines().empty());
}

TEST_F(StoreTest, DeleteAllThenSaveLeavesOnlyTheHeader) {
    Store store(dir());
    store.setInt("a", 1);
    store.setInt("b", 2);
    ASSERT_TRUE(store.save());
    // This empties memory only. The file keeps both keys until the save below, and a file with
    // just the header then reloads without a log line.
    store.deleteAll();
    EXPECT_FALSE(store.hasKey("a"));
    ASSERT_TRUE(store.save());
    EXPECT_EQ(readFile(dir() / "store.txt"), "curvefire-store 1\n");
    EXPECT_TRUE(Store(dir()).all().empty());
    EXPECT_TRUE(Log::lines().empty());
}

TEST_F(StoreTest, FolderThatCannotBeCreatedFailsAndKeepsValuesInMemory) {
    writeFile(dir() / "blocker", "a file, not a folder");
    // The path runs through a regular file, so creating the folder fails for root too and the test
    // needs no skip.
    Store store(dir() / "blocker" / "data");
    store.setInt("coins", 8);
    EXPECT_FALSE(store.save());
    EXPECT_EQ(store.getInt("coins", 0), 8);
    EXPECT_EQ(loggedWith("error: ").size(), 1U);
}

// Starts from a good save with coins at 1. A test then sets coins to 2, makes the save fail and
// calls expectOldFileIntact, which looks for the old bytes on disk and the new value in memory.
class StoreFailedSaveTest : public StoreTest {
protected:
    void SetUp() override {
        // The base part runs first, so the log is empty before the good save.
        StoreTest::SetUp();
        Store store(dir());
        store.setInt("coins", 1);
        ASSERT_TRUE(store.save());
        good_ = readFile(dir() / "store.txt");
    }
    // The old file must be whole and no temporary may be left next to it.
    void expectOldFileIntact(Store& store) {
        EXPECT_EQ(readFile(dir() / "store.txt"), good_);
        EXPECT_EQ(namesIn(dir()), std::set<std::string>{"store.txt"});
        EXPECT_EQ(store.getInt("coins", 0), 2);
        // Exactly one error since the log was last cleared, so a test that fails several saves
        // must clear it in between.
        EXPECT_EQ(loggedWith("error: ").size(), 1U);
    }
    std::string good_;
};

TEST_F(StoreFailedSaveTest, ReadOnlyFolder) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root writes into read-only folders";
    }
    Store store(dir());
    store.setInt("coins", 2);
    // The folder can still be listed and entered, but no file can be created in it.
    fs::permissions(dir(), fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_FALSE(store.save());
    // Given back before the checks, and early enough for the scratch folder to be removed at the
    // end.
    fs::permissions(dir(), fs::perms::owner_all);
    expectOldFileIntact(store);
}

// A file-size limit makes the write fail after the first bytes, even for root; the limit holds
// for every thread, the file writer's too.
void withSmallFileLimit(const std::function<void()>& write) {
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    // Only the soft limit is lowered; the hard one stays, so the process may raise it again
    // afterwards without special rights.
    small.rlim_cur = 512;
    // Going over the limit raises SIGXFSZ, which by default ends the process. With the signal
    // ignored the write returns an error instead, and the store can react to it.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    write();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
}

TEST_F(StoreFailedSaveTest, WriteFailingPartWay) {
    for (const bool background : {false, true}) {
        SCOPED_TRACE(background ? "in the background" : "at once");
        // The second round would otherwise count the first round's error as well.
        Log::clearLines();
        Store store(dir());
        store.setInt("coins", 2);
        // The shortest of these lines, filler0=0 with its line end, is 10 bytes, so the file needs
        // over 20,000 and is sure to cross the limit of 512.
        for (int i = 0; i < 2000; ++i) {
            store.setInt("filler" + std::to_string(i), i);
        }
        bool savedOk = true;
        withSmallFileLimit([&] {
            if (background) {
                store.saveInBackground();
                // The flush has to happen while the limit holds. Without it the writer might do
                // its work after the limit is lifted and succeed.
                FileWriter::shared().flush();
            } else {
                savedOk = store.save();
            }
        });
        EXPECT_EQ(savedOk, background);  // a background save can only log its failure
        expectOldFileIntact(store);
    }
}

// Saves made during play go to the file writer. A store read, a save() and the store's end must
// find them written, and an older one must never land over a newer one. The writer is held up
// first, so that a missing wait would show.
TEST_F(StoreTest, BackgroundSavesLandInOrderBeforeAnyReadSaveOrEnd) {
    // A job that sleeps 150 ms is put ahead of the save, so the save is still waiting when the
    // next statement runs.
    auto holdUpTheWriter = [] {
        FileWriter::shared().post(
            [] { std::this_thread::sleep_for(std::chrono::milliseconds(150)); });
    };
    {
        Store store(dir());
        store.setInt("stage", 1);
        holdUpTheWriter();
        store.saveInBackground();
        // A new store on the same folder must wait for the pending save; read too early, the file
        // would be missing and the answer 0.
        EXPECT_EQ(Store(dir()).getInt("stage", 0), 1);

        holdUpTheWriter();
        store.setInt("stage", 2);
        store.saveInBackground();
        store.setInt("stage", 3);
        // The save of 2 is still queued behind the sleep when 3 is saved at once. The flush lets
        // everything queued finish, so a late 2 landing over the 3 would show in the read below.
        ASSERT_TRUE(store.save());
        FileWriter::shared().flush();
        EXPECT_EQ(Store(dir()).getInt("stage", 0), 3);

        holdUpTheWriter();
        store.setInt("stage", 4);
        store.saveInBackground();
    }
    // Read straight from disk, without a Store that might do the waiting itself, so it is the end
    // of the scope above that must have waited for the 4.
    EXPECT_EQ(readFile(dir() / "store.txt"), "curvefire-store 1\nstage=4\n");
    EXPECT_TRUE(loggedWith("error: ").empty());
}

}  // namespace
}  // namespace cf
