#include "app/startup.h"

#include <algorithm>
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <new>
#include <string_view>

#include "app/dump.h"
#include "app/registry.h"
#include "app/replay.h"
#include "platform/audio/audio_source.h"
#include "platform/base/device.h"
#include "platform/base/files.h"
#include "platform/core/engine.h"
#include "platform/core/fields.h"
#include "platform/base/log.h"
#include "platform/base/random.h"
#include "platform/base/store.h"
#include "platform/audio/synth.h"
#include "platform/core/type_registry.h"
#include "platform/render/atlas.h"
#include "stage/game_state.h"
#include "platform/base/utf8.h"
#include "stage/progress.h"

namespace cf {

namespace {

// Writes a process-wide variable that a game module registered, by name.
void setGlobal(const std::string& name, const Json& value, const std::string& flag) {
    const GlobalRegistry::Global* g = GlobalRegistry::instance().find(name);
    if (!g) throw UsageError(flag + ": this build has no variable " + quote(name));
    try {
        g->set(value);
    } catch (const FieldError& e) {
        throw UsageError(flag + ": " + e.what());
    }
}

}  // namespace

// The process id in the name tells a killed run's folder from a running one's, as a
// temporary file's name does.
constexpr std::string_view kScratchPrefix = "curvefire-replay.tmp-";

ScratchFolder::ScratchFolder() {
    if (const int removed = removeStale(); removed > 0) {
        Log::info("replay: removed " + std::to_string(removed) +
                  " scratch folder(s) left by replays that were stopped");
    }
    std::string pattern = (std::filesystem::temp_directory_path() /
                           (std::string(kScratchPrefix) + std::to_string(::getpid()) + "-XXXXXX"))
                              .string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("no scratch folder for the replay");
    path_ = pattern;
}

int ScratchFolder::removeStale() {
    namespace fs = std::filesystem;
    std::error_code ec;
    int removed = 0;
    for (fs::directory_iterator it(fs::temp_directory_path(ec), ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code own;
        if (name.rfind(kScratchPrefix, 0) != 0 || !isStaleTemporaryName(name) ||
            it->is_symlink(own) || !it->is_directory(own)) {
            continue;
        }
        if (fs::remove_all(it->path(), own) > 0) ++removed;
    }
    return removed;
}

ScratchFolder::~ScratchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

Session::Session() = default;

Session::~Session() {
    engine.reset();
    Audio::close();
    music.reset();
    store.reset();
    Log::closeFile();
    lock.reset();
}

RunOptions replayRun(const RunOptions& options, uint64_t seed, const ScratchFolder& scratch) {
    RunOptions run = options;
    run.seed = seed;
    run.dataDir = scratch.path();
    return run;
}

std::unique_ptr<Session> startSession(const RunOptions& options, bool audioDevice,
                                      const std::optional<std::filesystem::path>& logFolder) {
    auto s = std::make_unique<Session>();
    registerAllTypes();
    s->dataDir = dataDirectory(options.dataDir);
    // Before anything in the folder is read: two games saving into one store lose one player's
    // progress.
    s->lock = std::make_unique<FolderLock>(s->dataDir, "curvefire.lock");
    if (s->lock->outcome() == FolderLock::Outcome::Held) {
        throw AlreadyRunning("Curvefire is already running with this data folder (" +
                             s->dataDir.string() + ")");
    }
    Log::openFile(logFolder ? *logFolder : s->dataDir);
    if (s->lock->outcome() == FolderLock::Outcome::Failed) {
        Log::warning("data folder: no lock could be taken (" + s->lock->reason() +
                     "); another copy of the game on this folder would not be noticed");
    }
    if (logFolder) {
        Log::info("replay: on a scratch data folder; the store in " + logFolder->string() +
                  " is neither read nor written");
    }
    // What a killed run was writing; the store sweeps its own folder.
    const std::filesystem::path cache = userCacheFolder();
    const std::filesystem::path musicCache = cache.empty() ? cache : cache / "music";
    int removed = 0;
    for (const std::filesystem::path& dir : {replayFolder(s->dataDir), musicCache, cache}) {
        if (!dir.empty()) removed += removeStaleTemporaries(dir);
    }
    // Renders kept in the data folder by earlier versions, which the cache folder now holds.
    std::error_code ec;
    std::filesystem::remove_all(s->dataDir / "cache" / "music", ec);
    std::filesystem::remove(s->dataDir / "cache", ec);  // only when empty
    if (removed > 0) {
        Log::info("data folder: removed " + std::to_string(removed) +
                  " temporary file(s) left by a run that was stopped");
    }
    s->store = std::make_unique<Store>(s->dataDir);
    for (const auto& [key, value] : options.sets) s->store->setInt(key, value);
    if (!options.sets.empty() && !s->store->save()) {
        throw UsageError("--set: the store in " + s->dataDir.string() +
                         " could not be saved (the log says why)");
    }
    // Before any text is shown, whichever scene opens first: every text then reads the stored
    // choice (asking the system each time would also take the heap in the frame a panel opens).
    progress::decideLanguage(*s->store);
    Random::seedAll(options.seed);

    if (options.stage) setGlobal("enemyNumber", *options.stage, "--stage");
    if (options.hard) setGlobal("isHardMode", true, "--hard");
    if (options.view) setGlobal("gameState", static_cast<int>(GameState::ViewMode), "--view");

    s->engine = std::make_unique<Engine>();
    s->engine->setStore(s->store.get());
    s->engine->setSpriteNames(Atlas::pictureNames(s->engine->assetDir() / "art"));
    // Clips are cached in the cache folder (what may be made again, not the player's data) and
    // prepared ahead on a worker, so that no frame renders one.
    // With a device every clip is rendered, the title's music first, so no scene waits for its
    // track; a silent run needs only the lengths (the effects' are known by rendering them).
    s->music = std::make_unique<MusicLibrary>(
        s->engine->assetDir() / "music",
        musicCache.empty() ? std::nullopt : std::optional<std::filesystem::path>(musicCache));
    Audio::open(s->music.get(), !audioDevice);
    if (Audio::backend().audible()) {
        s->music->renderAhead({"menu", "se_button"});
    } else {
        s->music->renderAhead({}, false);
    }
    return s;
}

void openFirstScene(Engine& engine, const RunOptions& options) {
    if (options.sceneFile) {
        engine.openSceneFile(*options.sceneFile);
        return;
    }
    const std::filesystem::path folder = engine.assetDir() / "scenes";
    const std::string& scene = options.scene;
    if (!std::filesystem::exists(folder / (scene + ".json"))) {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
            if (entry.path().extension() == ".json") names.push_back(entry.path().stem().string());
        }
        std::sort(names.begin(), names.end());
        std::string list;
        for (const std::string& n : names) list += (list.empty() ? "" : ", ") + n;
        throw UsageError("--scene: there is no scene " + quote(scene) + "; the scenes are " +
                         (list.empty() ? "none (" + folder.string() + " is empty)" : list));
    }
    engine.openScene(scene);
}

void writeDump(Engine& engine, const std::filesystem::path& file, const Json& stats) {
    Json state = dumpState(engine);
    if (!stats.is_null()) state["stats"] = stats;
    // Names, keys and log lines may hold bytes that are not UTF-8 (a folder name, say): they are
    // written as U+FFFD rather than ending the run.
    writeOutput("--dump", file,
                state.dump(1, ' ', false, nlohmann::json::error_handler_t::replace) + '\n');
}

void writeOutput(const char* flag, const std::filesystem::path& file, std::string_view content) {
    std::string error;
    if (!writeFileAtomically(file, content, error)) {
        throw OutputError(std::string(flag) + ": " + file.string() + ": cannot be written (" +
                          error + ")");
    }
}

int exitCodeOf(const std::function<int()>& run) {
    try {
        return run();
    } catch (const OutputError& e) {
        std::cerr << "curvefire: " << e.what() << '\n';
        return 1;
    } catch (const std::runtime_error& e) {
        // Each loader and reader names its file and what is wrong with it.
        std::cerr << "curvefire: " << e.what() << '\n';
    } catch (const std::bad_alloc&) {
        // The loaders name their file; this is what is left.
        std::cerr << "curvefire: out of memory\n";
    }
    return 2;
}

}  // namespace cf
