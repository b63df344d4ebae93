/*
 * Reads files up to a size limit, replaces them whole, opens them for appending and locks a folder
 * against a second holder. A replacement is written and synced under no name or a temporary one,
 * then renamed over the target, so readers meet the old content or the new, never a mixture.
 * Temporary names carry the process id, which lets removeStaleTemporaries tell leftovers from
 * writes in progress. Failures come back as reason texts; only readFileOrThrow turns them into an
 * exception.
 */
#include "platform/base/files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <new>
#include <system_error>

#include "platform/base/persistence.h"

namespace cf {
namespace {

namespace fs = std::filesystem;

// temporaryName writes this mark and isStaleTemporaryName parses what follows it, so the two must
// change together.
constexpr std::string_view kTempMark = ".tmp-";

// write may take only part of the data, so the loop drops what was taken and goes on. On false,
// errno still holds the cause for the caller.
bool writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Makes a rename durable; failure here loses nothing already written, so it is ignored.
void syncDirectory(const fs::path& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

std::string sizeText(std::size_t bytes) {
    // Whole mebibytes only: a file one byte over a 2 MiB limit is shown in bytes, so the message
    // never says 2 MiB exceeds 2 MiB.
    if (bytes >= kMiB && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
    return std::to_string(bytes) + " bytes";
}

std::string typeText(mode_t mode) {
    if (S_ISDIR(mode)) return "is a folder, not a file";
    if (S_ISFIFO(mode)) return "is a pipe, not a regular file";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "is a device, not a regular file";
    if (S_ISSOCK(mode)) return "is a socket, not a regular file";
    return "is not a regular file";
}

// The temporary names every write uses; unique per process and write (the file writer and the
// atlas worker write at the same time as the main thread).
fs::path temporaryName(const fs::path& file) {
    // The first write of "save.dat" by process 812 gets "save.dat.tmp-812-0". Staying in the
    // target's folder keeps the later rename within one file system.
    static std::atomic<unsigned> counter{0};
    return file.parent_path() / (file.filename().string() + std::string(kTempMark) +
                                 std::to_string(::getpid()) + "-" + std::to_string(counter++));
}

}  // namespace

FileRead readBoundedFile(const fs::path& file, std::size_t limit) {
    FileRead r;
    // Non-blocking, so that a pipe in the file's place cannot hold the open for ever.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        r.error = errno;
        r.reason = r.error == EISDIR
                       ? "is a folder, not a file"
                       : "cannot be read (" + std::string(std::strerror(r.error)) + ")";
        return r;
    }
    struct stat st {};
    // Asks the open descriptor, not the path, so the file checked is the file read even if the
    // name is replaced meanwhile.
    if (::fstat(fd, &st) != 0) {
        r.error = errno;
        r.reason = "cannot be read (" + std::string(std::strerror(r.error)) + ")";
    } else if (!S_ISREG(st.st_mode)) {
        r.reason = typeText(st.st_mode);
    } else if (static_cast<std::size_t>(st.st_size) > limit) {
        r.reason = "is " + sizeText(static_cast<std::size_t>(st.st_size)) +
                   ", more than the limit of " + sizeText(limit);
    } else {
        try {
            // The size may change under us: read to the limit and one byte past it.
            r.data.resize(static_cast<std::size_t>(st.st_size));
            std::size_t have = 0;
            for (;;) {
                // A full buffer doesn't prove the end was reached. With 40 bytes and a limit of
                // 100 it grows to 101, the next read returns 0, and the resize below trims it to
                // 40.
                if (have == r.data.size()) {
                    if (have > limit) break;
                    r.data.resize(std::min(limit + 1, have + 65536));
                }
                const ssize_t n = ::read(fd, r.data.data() + have, r.data.size() - have);
                if (n < 0 && errno == EINTR) continue;
                if (n < 0) {
                    r.error = errno;
                    r.reason = "read error (" + std::string(std::strerror(r.error)) + ")";
                    break;
                }
                if (n == 0) break;
                have += static_cast<std::size_t>(n);
            }
            r.data.resize(have);
            if (r.reason.empty() && have > limit) {
                r.reason = "grew past the limit of " + sizeText(limit) + " while being read";
            }
        } catch (const std::bad_alloc&) {
            r.reason = "is too large to hold in memory";
        }
    }
    ::close(fd);
    // The reason decides success, as `error` is set only by failed system calls and not by a wrong
    // type or size.
    r.ok = r.reason.empty();
    if (!r.ok) r.data.clear();
    return r;
}

std::string readFileOrThrow(const fs::path& file, std::size_t limit) {
    FileRead r = readBoundedFile(file, limit);
    if (!r.ok) throw FileError(file.string() + ": " + r.reason);
    // `r.data` is a member, so without the move the whole content would be copied.
    return std::move(r.data);
}

bool writeFileAtomically(const fs::path& file, std::string_view content, std::string& error) {
    // A bare file name has an empty parent, which open would reject, so it becomes ".".
    const fs::path dir = file.parent_path().empty() ? fs::path(".") : file.parent_path();
    const fs::path target = dir / file.filename();
    // lstat looks at the link itself; stat would follow it and hide it from the check below.
    struct stat old {};
    const bool exists = ::lstat(target.c_str(), &old) == 0;
    if (exists && S_ISLNK(old.st_mode)) {
        error = "it is a symbolic link, and the game writes through no link";
        return false;
    }
    if (exists && S_ISDIR(old.st_mode)) {
        error = "it is a folder";
        return false;
    }
    // Unnamed until it is whole, so that a crash mid-write leaves nothing behind; a file system
    // without unnamed files gets a unique temporary name instead.
    int fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    const bool unnamed = fd >= 0;
    fs::path temp;
    // Runs only if the unnamed open failed. O_EXCL reports a taken name as EEXIST, and the next
    // attempt draws a new counter; any other error would just repeat.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = temporaryName(target);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    // The error code arrives by value because close and unlink may overwrite errno. A non-empty
    // `temp` means the name is ours to delete.
    auto fail = [&](int code) {
        if (fd >= 0) ::close(fd);
        if (!temp.empty()) ::unlink(temp.c_str());
        error = std::strerror(code);
        return false;
    };
    if (fd < 0) {
        const int code = errno;
        // The last name tried was not created by us, so clearing it keeps `fail` from unlinking
        // someone else's file.
        temp.clear();
        return fail(code);
    }
    // A file the player made private stays private.
    if (exists && S_ISREG(old.st_mode) && ::fchmod(fd, old.st_mode & 07777) != 0) {
        return fail(errno);
    }
    // The sync must come before the rename, or a crash could leave the target's name on content
    // that never reached the disk.
    if (!writeAll(fd, content) || ::fsync(fd) != 0) return fail(errno);
    if (unnamed) {
        // Named only for the moment between the link and the rename.
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        // linkat cannot replace an existing file, so the content first gets a temporary name and
        // rename does the replacing.
        for (int attempt = 0; attempt < 100; ++attempt) {
            temp = temporaryName(target);
            // The /proc entry is itself a symbolic link; AT_SYMLINK_FOLLOW links the open file
            // behind it.
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) == 0)
                break;
            const int code = errno;
            temp.clear();
            if (code != EEXIST) return fail(code);
        }
        if (temp.empty()) return fail(EEXIST);
    }
    const int closed = ::close(fd);
    // Forgotten even if close failed: the number may already belong to another thread's file, and
    // `fail` must not close it again.
    fd = -1;
    if (closed != 0) return fail(errno);
    if (::rename(temp.c_str(), target.c_str()) != 0) return fail(errno);
    syncDirectory(dir);
    persistWrites();
    return true;
}

// On success the caller owns the descriptor and must close it; -1 comes with `error` filled in.
int openForAppend(const fs::path& file, std::string& error) {
    const int fd = ::open(
        file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
        // O_NOFOLLOW makes open fail with ELOOP when the last part of the path is a link.
        error = errno == ELOOP ? "it is a symbolic link, and the game writes through no link"
                               : std::strerror(errno);
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = typeText(st.st_mode);
        ::close(fd);
        return -1;
    }
    return fd;
}

bool isStaleTemporaryName(std::string_view name) {
    // Searches from the right, since the real file name may contain the mark too. A mark at
    // position 0 has no file name before it and is left alone.
    const std::size_t mark = name.rfind(kTempMark);
    if (mark == std::string_view::npos || mark == 0) return false;
    const std::string_view rest = name.substr(mark + kTempMark.size());
    pid_t pid = 0;
    const char* end = rest.data() + rest.size();
    // For "812-0" this reads 812 and stops at the '-'.
    const auto [stop, ec] = std::from_chars(rest.data(), end, pid);
    // A name we did not give is stale; one we did is while its process is gone.
    const bool named = ec == std::errc() && stop != end && *stop == '-' && pid > 0;
    if (!named) return true;
    // Signal 0 only probes. A process of another user fails with EPERM but exists, so only ESRCH
    // counts as gone. Our own id is never stale, as another thread may be mid-write.
    return pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH;
}

int removeStaleTemporaries(const fs::path& dir) {
    std::error_code ec;
    int removed = 0;
    // A missing or unreadable folder sets `ec`, which ends the loop and gives 0.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (!isStaleTemporaryName(it->path().filename().string())) continue;
        std::error_code removeError;
        // Folders with such a name stay. Removing a link removes the link, not its target.
        if (it->is_symlink(removeError) || it->is_regular_file(removeError)) {
            if (fs::remove(it->path(), removeError)) ++removed;
        }
    }
    return removed;
}

FolderLock::FolderLock(const fs::path& dir, const char* fileName) {
    std::error_code ec;
    // An error here is not checked, because the open below then fails and supplies the reason.
    fs::create_directories(dir, ec);
    const fs::path file = dir / fileName;
    fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd_ < 0) {
        reason_ = file.string() + ": " + std::strerror(errno);
        return;
    }
    // The lock belongs to this open file, so a second FolderLock on the same folder gets Held even
    // within one process. The system drops it when the process dies, so a crash leaves no lock
    // behind.
    while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        outcome_ = errno == EWOULDBLOCK ? Outcome::Held : Outcome::Failed;
        reason_ = file.string() + ": " + std::strerror(errno);
        ::close(fd_);
        fd_ = -1;
        return;
    }
    outcome_ = Outcome::Locked;
}

FolderLock::~FolderLock() {
    // Closing releases the lock. The file itself stays, since deleting it could let two holders
    // lock different files under one name.
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace cf
