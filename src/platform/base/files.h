#pragma once
// Files the game reads and writes. A read takes a regular file of bounded size and nothing else
// (a device, a pipe or a multi-gigabyte file never stalls or floods a loader); a write is whole or
// not at all, in the file's own folder, and never goes through or over a symbolic link, so that
// nothing the game writes lands outside the folder it was meant for.

#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace cf {

// A file that could not be read or written; the message names the file and says why.
struct FileError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// An output (a dump, a trace, a screenshot, a recording) that could not be written whole.
struct OutputError : FileError {
    using FileError::FileError;
};

inline constexpr std::size_t kMiB = std::size_t{1} << 20U;

struct FileRead {
    bool ok = false;
    std::string data;
    std::string reason;  // why not, when !ok
    int error = 0;       // the errno behind it, when there was one
};

// The whole of `file` when it is a regular file of at most `limit` bytes.
FileRead readBoundedFile(const std::filesystem::path& file, std::size_t limit);
// The same; throws FileError "FILE: reason" instead.
std::string readFileOrThrow(const std::filesystem::path& file, std::size_t limit);

// Replaces `file` whole or not at all: written unnamed (or under a unique temporary name) in the
// same folder, fsync, then renamed over the old one, keeping its permissions. A symbolic link in
// the file's place is refused. On failure returns false with the reason in `error`; the old file
// stays.
bool writeFileAtomically(const std::filesystem::path& file, std::string_view content,
                         std::string& error);

// Opens `file` for appending (made if missing), refusing a link or anything but a regular file;
// returns the descriptor, or -1 with the reason in `error`.
int openForAppend(const std::filesystem::path& file, std::string& error);

// Whether `name` is a temporary name writeFileAtomically gives ("NAME.tmp-PID-N") of a process
// that is no longer running.
bool isStaleTemporaryName(std::string_view name);
// Removes such temporaries in `dir` (not below it); returns how many.
int removeStaleTemporaries(const std::filesystem::path& dir);

// An advisory lock (flock) on a lock file in a folder, held while the object lives. The kernel
// lets go of it when the process ends, however it ends, so a crash leaves no stale lock: the
// file itself staying behind means nothing.
class FolderLock {
public:
    enum class Outcome {
        Locked,  // ours until destroyed
        Held,    // another process holds it
        Failed,  // no lock could be taken (a read-only folder, say): see reason()
    };
    FolderLock(const std::filesystem::path& dir, const char* fileName);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    Outcome outcome() const { return outcome_; }
    const std::string& reason() const { return reason_; }

private:
    int fd_ = -1;
    Outcome outcome_ = Outcome::Failed;
    std::string reason_;
};

}  // namespace cf
