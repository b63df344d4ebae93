#pragma once
// What every run does before its first frame, window or headless: types registered, data folder,
// log, store (with --set values), random seeds, process-wide variables from the flags, the
// engine, the music library and audio.

#include <filesystem>
#include <memory>

#include <nlohmann/json.hpp>

#include "app/command_line.h"

namespace cf {

class Engine;
class MusicLibrary;
class Store;

struct Session {
    std::filesystem::path dataDir;
    std::unique_ptr<Store> store;
    std::unique_ptr<MusicLibrary> music;
    std::unique_ptr<Engine> engine;

    Session();
    ~Session();  // engine first, then audio, store and log
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
};

// A scratch data folder for a replay, so that it never touches the player's store; removed
// with everything in it at the end.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Throws UsageError for bad flag values.
std::unique_ptr<Session> startSession(const RunOptions& options, bool audioDevice);

// Opens --scene-file or --scene (through Engine::openScene...); throws UsageError naming the
// scenes there are when --scene names none of them, DataError on a bad file.
void openFirstScene(Engine& engine, const RunOptions& options);

// Writes the dump of --dump, with the run's statistics under "stats" when given; throws
// UsageError when the file cannot be written.
void writeDump(Engine& engine, const std::filesystem::path& file,
               const nlohmann::json& stats = nullptr);

}  // namespace cf
