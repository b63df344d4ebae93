// Reads that take only regular files of a bounded size, atomic writes that keep a file's mode and
// never go through or over a link, stale temporary names, and the lock on a data folder.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/base/files.h"
#include "platform/base/utf8.h"
#include "platform/scratch_dir.h"

namespace cf {
namespace {

namespace fs = std::filesystem;

// The stream is a temporary that dies at the end of the statement, so the text is flushed and the
// file closed before the caller goes on to read it.
void writeText(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

std::string readText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(Files, ABoundedReadTakesOnlyARegularFileWithinItsLimit) {
    testing::ScratchDir dir;
    writeText(dir.path() / "ten", "0123456789");
    const fs::path fifo = dir.path() / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Each row pairs a path and a limit with the exact reason expected, so the wording of a
    // refusal is held here as well as the refusal itself. The limit is inclusive: the 10-byte file
    // passes at 10 and is refused at 9.
    struct Case {
        fs::path file;
        std::size_t limit;
        const char* reason;  // empty: read whole
    } cases[] = {
        {dir.path() / "ten", 10, ""},
        {dir.path() / "ten", 9, "is 10 bytes, more than the limit of 9 bytes"},
        {dir.path(), 100, "is a folder, not a file"},
        {fifo, 100, "is a pipe, not a regular file"},  // and the open does not wait for a writer
        {"/dev/zero", 100, "is a device, not a regular file"},
        {dir.path() / "missing", 100, "cannot be read (No such file or directory)"},
    };
    for (const Case& c : cases) {
        const FileRead r = readBoundedFile(c.file, c.limit);
        EXPECT_EQ(r.ok, std::string(c.reason).empty()) << c.file;
        EXPECT_EQ(r.reason, c.reason) << c.file;
        // A refused read must hand back no data at all, not the first bytes up to the limit.
        EXPECT_EQ(r.data, r.ok ? "0123456789" : "") << c.file;
    }
    EXPECT_THROW(readFileOrThrow(fifo, 100), FileError);
}

TEST(Files, AnAtomicWriteKeepsTheModeAndLeavesNoTemporary) {
    testing::ScratchDir dir;
    const fs::path file = dir.path() / "store.txt";
    writeText(file, "old");
    // Mode 0600 is narrower than what a new file gets under a usual umask, so a replacement made
    // with default rights would show in the check below.
    ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
    std::string error;
    ASSERT_TRUE(writeFileAtomically(file, "new", error)) << error;
    EXPECT_EQ(readText(file), "new");
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // The mask drops the file type bits and keeps the permission, setuid, setgid and sticky bits.
    EXPECT_EQ(st.st_mode & 07777, 0600U);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(Files, AnAtomicWriteRefusesALinkAndLeavesItsTargetAlone) {
    testing::ScratchDir dir;
    const fs::path target = dir.path() / "elsewhere.txt";
    writeText(target, "theirs");
    // Two wrong outcomes are possible here: writing through the link would change elsewhere.txt,
    // and renaming over it would replace the link by a plain file. The checks on the target and on
    // the link catch one each.
    fs::create_symlink(target, dir.path() / "out.txt");
    std::string error;
    EXPECT_FALSE(writeFileAtomically(dir.path() / "out.txt", "ours", error));
    EXPECT_NE(error.find("symbolic link"), std::string::npos) << error;
    EXPECT_EQ(readText(target), "theirs");
    EXPECT_TRUE(fs::is_symlink(dir.path() / "out.txt"));
    // Appending refuses it too, as the log opens its file.
    EXPECT_EQ(openForAppend(dir.path() / "out.txt", error), -1);
    EXPECT_EQ(readText(target), "theirs");
}

TEST(Files, StaleTemporaryNamesAreThoseOfProcessesThatAreGone) {
    // The child exits at once and is then waited for, because a process that has ended but is not
    // yet reaped still holds its number. After the wait the number belongs to nobody.
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    const std::string g = std::to_string(gone);
    const struct {
        std::string name;
        bool stale;
    } cases[] = {
        {"store.txt.tmp-" + g + "-0", true},
        {"x.replay.tmp-" + g + "-12", true},
        {"store.txt.tmp-junk", true},  // not a name we give: nobody is writing it
        {"store.txt.tmp-1-0", false},  // process 1 always runs
        {"store.txt.tmp-" + std::to_string(::getpid()) + "-3", false},
        {"store.txt", false},
        {".tmp-" + g + "-0", false},  // no file name before the mark
    };
    // The number after the mark decides: with a gone process 4321, store.txt.tmp-4321-0 is stale,
    // while the same name with this process's own number is not.
    for (const auto& c : cases) EXPECT_EQ(isStaleTemporaryName(c.name), c.stale) << c.name;
}

TEST(Files, AFolderLockIsHeldOnceAndLetGoWithItsHolder) {
    testing::ScratchDir dir;
    {
        FolderLock first(dir.path(), "game.lock");
        EXPECT_EQ(first.outcome(), FolderLock::Outcome::Locked);
        // The second holder lives in the same process, so the lock has to conflict between two
        // objects and not just between two programs.
        FolderLock second(dir.path(), "game.lock");
        EXPECT_EQ(second.outcome(), FolderLock::Outcome::Held);
    }
    FolderLock again(dir.path(), "game.lock");
    EXPECT_EQ(again.outcome(), FolderLock::Outcome::Locked);
}

TEST(Quoted, DataCannotDriveOrFloodTheTerminal) {
    // The limit counts bytes of the text. At 7, the first two three-byte characters take 6 and a
    // third would reach 9, so two are shown and the ellipsis follows. The C1 literal is split in
    // two because a hex escape would otherwise swallow the digits 31 after it.
    const struct {
        std::string text;
        std::size_t limit;
        std::string shown;
    } cases[] = {
        {"Stage 1", 120, "\"Stage 1\""},
        {"\x1b[2Jgone", 120, "\"\\x1b[2Jgone\""},
        {"a\"b\\c\nd", 120, "\"a\\\"b\\\\c\\x0ad\""},
        {"\xc2\x9b"
         "31m",
         120, "\"\\u009b31m\""},  // a C1 control, as UTF-8
        {"\xff\xfe", 120, "\"\\xff\\xfe\""},
        {"ステージ", 120, "\"ステージ\""},
        {std::string(5000, 'x'), 8, "\"xxxxxxxx\u2026\""},
        {"ステージ", 7, "\"ステ\u2026\""},  // cut between characters, not inside one
    };
    for (const auto& c : cases) EXPECT_EQ(quote(c.text, c.limit), c.shown) << c.text;
}

}  // namespace
}  // namespace cf
