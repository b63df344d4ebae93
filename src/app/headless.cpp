#include "app/headless.h"

#include <fstream>
#include <iostream>

#include "app/dump.h"
#include "app/registry.h"
#include "platform/device.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/scene_loader.h"
#include "platform/store.h"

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

class Tracer {
public:
    Tracer(const std::filesystem::path& file, std::vector<std::string> names)
        : out_(file), names_(std::move(names)) {
        if (!out_) throw UsageError("--trace: cannot write " + file.string());
        out_ << "frame,time,name,x,y,z\n";
    }
    void record(Engine& engine) {
        for (GameObject* o : engine.allObjects()) {
            if (std::find(names_.begin(), names_.end(), o->name) == names_.end()) continue;
            Vec3 p = o->transform.position();
            out_ << engine.frameCount() << ',' << engine.time() << ',' << o->name << ',' << p.x
                 << ',' << p.y << ',' << p.z << '\n';
        }
    }

private:
    std::ofstream out_;
    std::vector<std::string> names_;
};

}  // namespace

int runHeadless(const RunOptions& options) {
    try {
        registerAllTypes();
        std::filesystem::path dataDir = dataDirectory(options.dataDir);
        Log::openFile(dataDir);
        Store store(dataDir);
        for (const auto& [key, value] : options.sets) store.setInt(key, value);
        if (!options.sets.empty()) store.save();
        Random::seedAll(options.seed);

        if (options.stage) setGlobal("enemyNumber", *options.stage, "--stage");
        if (options.hard) setGlobal("isHardMode", true, "--hard");
        if (options.view) setGlobal("gameState", -1, "--view");

        Engine engine;
        engine.setStore(&store);
        if (options.input) {
            engine.setInputSource(
                ScriptedInput::fromFile(options.input->string(), engine.screenSize().y));
        }
        std::optional<Tracer> tracer;
        if (options.trace) tracer.emplace(*options.trace, options.traceObjects);

        if (options.sceneFile) {
            engine.openSceneFile(*options.sceneFile);
        } else {
            engine.openScene(options.scene);
        }
        uint64_t frames = options.frameCount();
        for (uint64_t i = 0; i < frames; ++i) {
            engine.frame(options.dt);
            if (tracer) tracer->record(engine);
        }
        if (options.dump) {
            std::ofstream out(*options.dump);
            if (!out) throw UsageError("--dump: cannot write " + options.dump->string());
            out << dumpState(engine).dump(1) << '\n';
        }
        Log::closeFile();
        return 0;
    } catch (const UsageError& e) {
        std::cerr << "curvefire: " << e.what() << '\n';
    } catch (const DataError& e) {
        std::cerr << "curvefire: " << e.what() << '\n';
    } catch (const std::runtime_error& e) {
        std::cerr << "curvefire: " << e.what() << '\n';
    }
    Log::closeFile();
    return 2;
}

}  // namespace cf
