#pragma once
// What every run does before its first frame, window or headless: types registered, data folder,
// log, store (with --set values), random seeds, process-wide variables from the flags, the
// engine, the music library and audio.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/command_line.h"

namespace cf {

class Engine;
class FolderLock;
class MusicLibrary;
class Store;

// A second game on a data folder: the message that says so, exit 2.
struct AlreadyRunning : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Session {
    std::filesystem::path dataDir;
    std::unique_ptr<FolderLock> lock;  // one game per data folder
    std::unique_ptr<Store> store;
    std::unique_ptr<MusicLibrary> music;
    std::unique_ptr<Engine> engine;

    Session();
    ~Session();  // engine first, then audio, store, log and the lock
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
};

// A scratch data folder for a replay, so that it never touches the player's store; removed
// with everything in it at the end, and at the next replay's start when a killed run left it.
class ScratchFolder {
public:
    ScratchFolder();
    // The scratch folders of replays whose process is gone; returns how many were removed.
    static int removeStale();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Throws UsageError for bad flag values, AlreadyRunning when another game holds the data
// folder. The log goes to `logFolder` when given (a replay's --data-dir), else the data folder.
std::unique_ptr<Session> startSession(const RunOptions& options, bool audioDevice,
                                      const std::optional<std::filesystem::path>& logFolder = {});

// A replay's run: the replay's seed, and a scratch data folder of its own whatever --data-dir
// says (that folder only takes the log), so that a replay never reads or writes a player's
// store.
RunOptions replayRun(const RunOptions& options, uint64_t seed, const ScratchFolder& scratch);

// Opens --scene-file or --scene (through Engine::openScene...); throws UsageError naming the
// scenes there are when --scene names none of them, DataError on a bad file.
void openFirstScene(Engine& engine, const RunOptions& options);

// Writes the dump of --dump, with the run's statistics under "stats" when given; throws
// OutputError when the file cannot be written.
void writeDump(Engine& engine, const std::filesystem::path& file,
               const nlohmann::json& stats = nullptr);

// Writes an output a flag asked for, atomically; throws OutputError naming the flag and the file
// when it cannot (the run then exits 1).
void writeOutput(const char* flag, const std::filesystem::path& file, std::string_view content);

// Runs a whole run and returns its exit code, or the one its fault leaves, the fault's message on
// stderr: 1 for an output that cannot be written (OutputError), 2 for bad flags, data files,
// input scripts and replays (std::runtime_error) and for running out of memory.
int exitCodeOf(const std::function<int()>& run);

}  // namespace cf
