#include "app/startup.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "app/dump.h"
#include "app/registry.h"
#include "platform/audio/audio_source.h"
#include "platform/base/device.h"
#include "platform/core/engine.h"
#include "platform/core/fields.h"
#include "platform/base/log.h"
#include "platform/base/random.h"
#include "platform/base/store.h"
#include "platform/audio/synth.h"
#include "platform/core/type_registry.h"
#include "platform/render/atlas.h"

namespace cf {

namespace {

// Writes a process-wide variable that a game module registered, by name.
void setGlobal(const std::string& name, const Json& value, const std::string& flag) {
    const GlobalRegistry::Global* g = GlobalRegistry::instance().find(name);
    if (!g) throw UsageError(flag + ": this build has no variable \"" + name + "\"");
    try {
        g->set(value);
    } catch (const FieldError& e) {
        throw UsageError(flag + ": " + e.what());
    }
}

}  // namespace

ScratchFolder::ScratchFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "curvefire-replay-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("no scratch folder for the replay");
    path_ = pattern;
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
}

std::unique_ptr<Session> startSession(const RunOptions& options, bool audioDevice) {
    auto s = std::make_unique<Session>();
    registerAllTypes();
    s->dataDir = dataDirectory(options.dataDir);
    Log::openFile(s->dataDir);
    s->store = std::make_unique<Store>(s->dataDir);
    for (const auto& [key, value] : options.sets) s->store->setInt(key, value);
    if (!options.sets.empty() && !s->store->save()) {
        throw UsageError("--set: the store in " + s->dataDir.string() +
                         " could not be saved (the log says why)");
    }
    Random::seedAll(options.seed);

    if (options.stage) setGlobal("enemyNumber", *options.stage, "--stage");
    if (options.hard) setGlobal("isHardMode", true, "--hard");
    if (options.view) setGlobal("gameState", -1, "--view");

    s->engine = std::make_unique<Engine>();
    s->engine->setStore(s->store.get());
    s->engine->setSpriteNames(Atlas::pictureNames(s->engine->assetDir() / "art"));
    // Clips are cached on disk and prepared ahead on a worker, so that no frame renders one.
    // With a device every clip is rendered, the title's music first, so no scene waits for its
    // track; a silent run needs only the lengths (the effects' are known by rendering them).
    s->music = std::make_unique<MusicLibrary>(s->engine->assetDir() / "music",
                                              remakeableCacheDirectory(s->dataDir) / "music");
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
        throw UsageError("--scene: there is no scene \"" + scene + "\"; the scenes are " +
                         (list.empty() ? "none (" + folder.string() + " is empty)" : list));
    }
    engine.openScene(scene);
}

void writeDump(Engine& engine, const std::filesystem::path& file, const Json& stats) {
    std::ofstream out(file);
    if (!out) throw UsageError("--dump: cannot write " + file.string());
    Json state = dumpState(engine);
    if (!stats.is_null()) state["stats"] = stats;
    // Names, keys and log lines may hold bytes that are not UTF-8 (a folder name, say): they are
    // written as U+FFFD rather than ending the run.
    out << state.dump(1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
}

}  // namespace cf
