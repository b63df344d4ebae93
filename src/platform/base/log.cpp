#include "platform/base/log.h"

#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <mutex>
#include <system_error>

#include "platform/base/files.h"

namespace cf {
namespace {

struct LogState {
    std::mutex mutex;  // the audio thread may log too
    std::vector<std::string> lines;
    int file = -1;  // appended to, a whole line a call
    bool echo = true;
};

// Function-local so that other statics may log while they are being constructed.
LogState& state() {
    static LogState s;
    return s;
}

std::string_view levelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
    }
    return "error";
}

// ISO-8601 local time with offset, e.g. 2024-05-01T09:30:00+09:00.
std::string localTimestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buffer[40];
    const std::size_t n = std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%S%z", &local);
    std::string stamp(buffer, n);
    // strftime writes the offset as +0900; the extended form wants +09:00.
    if (stamp.size() == 24) {
        stamp.insert(stamp.size() - 2, ":");
    }
    return stamp;
}

}  // namespace

void Log::info(std::string_view message) { write(LogLevel::Info, message); }
void Log::warning(std::string_view message) { write(LogLevel::Warning, message); }
void Log::error(std::string_view message) { write(LogLevel::Error, message); }

void Log::write(LogLevel level, std::string_view message) {
    std::string body;
    body.reserve(message.size() + 10);
    body.append(levelName(level)).append(": ").append(message);

    LogState& s = state();
    const std::lock_guard lock(s.mutex);
    if (s.echo) {
        const std::string line = "[curvefire] " + body + "\n";
        // One call per line so that lines from two threads never interleave.
        std::fwrite(line.data(), 1, line.size(), stderr);
    }
    if (s.file >= 0) {
        // Unbuffered: the last lines before a crash are the ones that matter.
        const std::string line = localTimestamp() + " [curvefire] " + body + '\n';
        // A full disk loses log lines, never the run.
        [[maybe_unused]] const ssize_t written = ::write(s.file, line.data(), line.size());
    }
    if (s.lines.size() >= kKeptLines) {
        s.lines.erase(s.lines.begin(), s.lines.begin() + kKeptLines / 2);
    }
    s.lines.push_back(std::move(body));
}

void Log::openFile(const std::filesystem::path& dir) {
    closeFile();
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    const std::filesystem::path path = dir / "curvefire.log";
    std::string why;
    const int file = openForAppend(path, why);
    if (file < 0) {
        warning("log: cannot open " + path.string() + " for writing (" + why +
                "); logging to stderr only");
        return;
    }
    LogState& s = state();
    const std::lock_guard lock(s.mutex);
    s.file = file;
}

void Log::closeFile() {
    LogState& s = state();
    const std::lock_guard lock(s.mutex);
    if (s.file >= 0) {
        ::close(s.file);
        s.file = -1;
    }
}

void Log::setEchoToStderr(bool on) {
    LogState& s = state();
    const std::lock_guard lock(s.mutex);
    s.echo = on;
}

const std::vector<std::string>& Log::lines() { return state().lines; }

void Log::clearLines() {
    LogState& s = state();
    const std::lock_guard lock(s.mutex);
    s.lines.clear();
}

}  // namespace cf
