#include "platform/base/log.h"

#include <cstdio>
#include <ctime>
#include <fstream>
#include <mutex>
#include <system_error>

namespace cf {
namespace {

struct LogState {
    std::mutex mutex;  // the audio thread may log too
    std::vector<std::string> lines;
    std::ofstream file;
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
    if (s.file.is_open()) {
        s.file << localTimestamp() << " [curvefire] " << body << '\n';
        s.file.flush();  // the last lines before a crash are the ones that matter
    }
    s.lines.push_back(std::move(body));
}

void Log::openFile(const std::filesystem::path& dir) {
    closeFile();
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    const std::filesystem::path path = dir / "curvefire.log";
    std::ofstream file(path, std::ios::out | std::ios::app | std::ios::binary);
    if (!file) {
        std::string reason = ec ? " (" + ec.message() + ")" : std::string();
        warning("log: cannot open " + path.string() + " for writing" + reason +
                "; logging to stderr only");
        return;
    }
    LogState& s = state();
    const std::lock_guard lock(s.mutex);
    s.file = std::move(file);
}

void Log::closeFile() {
    LogState& s = state();
    const std::lock_guard lock(s.mutex);
    if (s.file.is_open()) {
        s.file.close();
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
