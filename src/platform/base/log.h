#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace cf {

enum class LogLevel { Info, Warning, Error };

// Diagnostic log: stderr and a log file in the data folder. Lines are also kept in memory so the
// headless runner can dump them.
class Log {
public:
    static void info(std::string_view message);
    static void warning(std::string_view message);
    static void error(std::string_view message);
    static void write(LogLevel level, std::string_view message);

    // Opens (appending) "curvefire.log" in dir, creating dir when missing. Without it, only stderr.
    static void openFile(const std::filesystem::path& dir);
    static void closeFile();
    static void setEchoToStderr(bool on);

    // Lines written since launch (or since clearLines), each "info: …", "warning: …" or "error: …".
    // A long session keeps only its newest lines: from kKeptLines on, the older half goes.
    static constexpr std::size_t kKeptLines = 4096;
    // Read it from the main thread while nothing else is logging.
    static const std::vector<std::string>& lines();
    static void clearLines();
};

}  // namespace cf
