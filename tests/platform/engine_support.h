#pragma once
// What the engine tests share: a fresh engine over a scratch asset folder, a log of reactions,
// and a probe behaviour that writes every reaction into that log.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/type_registry.h"
#include "scratch_dir.h"

namespace cf::testing {

inline std::vector<std::string>& events() {
    static std::vector<std::string> log;
    return log;
}

// Called after every logged reaction, so a test can act from inside one (spawn, destroy, load).
inline std::function<void(Behaviour&, std::string_view)>& reactionHook() {
    static std::function<void(Behaviour&, std::string_view)> hook;
    return hook;
}

// Logs "object.X:reaction". Two instantiations give two types, so the tests see the order across
// types (tree order for awake/onEnable/start, registry order for the per-frame passes).
template <char Kind>
struct Probe : Behaviour {
    void awake() override { note("awake"); }
    void onEnable() override { note("enable"); }
    void start() override { note("start"); }
    void onDisable() override { note("disable"); }
    void onDestroy() override { note("destroy"); }
    void fixedUpdate() { note("fixed"); }
    void update() { note("update"); }

    void note(std::string_view what) {
        events().push_back(gameObject().name + "." + Kind + ":" + std::string(what));
        if (reactionHook()) reactionHook()(*this, what);
    }
};
using ProbeA = Probe<'A'>;
using ProbeB = Probe<'B'>;

inline void registerProbes() {
    TypeRegistry::instance().add<ProbeA>("ProbeA");
    TypeRegistry::instance().add<ProbeB>("ProbeB");
}

class EngineTest : public ::testing::Test {
protected:
    EngineTest() {
        Log::setEchoToStderr(false);
        registerProbes();
        std::filesystem::create_directories(assets.path() / "scenes");
        std::filesystem::create_directories(assets.path() / "prefabs");
        events().clear();
        reactionHook() = nullptr;
        engine = std::make_unique<Engine>(Engine::Options{assets.path(), {500, 888}});
    }
    ~EngineTest() override {
        engine.reset();
        reactionHook() = nullptr;
    }

    // A template (never in the scene) with the given name, under parent when there is one.
    GameObject* makeTemplate(const std::string& name, GameObject* parent = nullptr) {
        GameObject* o = engine->newObject(true);
        o->name = name;
        if (parent) o->setParent(parent);
        else ownedTemplates_.push_back(o);
        return o;
    }
    template <class T>
    T* addTo(GameObject& templateObject) {
        return static_cast<T*>(engine->newBehaviour(templateObject, *TypeRegistry::infoOf<T>()));
    }

    void frames(int count, double dt = 0.02) {
        for (int i = 0; i < count; ++i) engine->frame(dt);
    }
    // Events logged since the last call.
    std::vector<std::string> take() {
        std::vector<std::string> out;
        out.swap(events());
        return out;
    }

    void writeAsset(const std::string& relative, const std::string& text) {
        std::filesystem::path p = assets.path() / relative;
        std::filesystem::create_directories(p.parent_path());
        writeFile(p, text);
    }

    ScratchDir assets;
    std::unique_ptr<Engine> engine;

    // Templates made by hand; freed before the engine goes.
    std::vector<GameObject*> ownedTemplates_;

    void TearDown() override {
        for (GameObject* o : ownedTemplates_) engine->freeTemplate(o);
        ownedTemplates_.clear();
    }
};

using Events = std::vector<std::string>;

}  // namespace cf::testing
