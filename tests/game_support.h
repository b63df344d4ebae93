#pragma once
// What the game tests share: a fresh engine over a scratch asset folder with every type
// registered, a scratch store, the process-wide variables at their launch values, and helpers to
// make templates and scenes.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/registry.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/scene_loader.h"
#include "platform/scratch_dir.h"
#include "platform/store.h"
#include "platform/type_registry.h"

namespace cf::testing {

class GameTest : public ::testing::Test {
protected:
    GameTest() {
        registerAllTypes();
        GlobalRegistry::instance().resetAll();
        Log::setEchoToStderr(false);
        Log::clearLines();
        Random::seedAll(1);
        std::filesystem::create_directories(assets.path() / "scenes");
        std::filesystem::create_directories(assets.path() / "prefabs");
        store = std::make_unique<Store>(data.path());
        engine = std::make_unique<Engine>(Engine::Options{assets.path(), {500, 888}});
        engine->setStore(store.get());
    }
    ~GameTest() override {
        for (GameObject* o : templates_) engine->freeTemplate(o);
        engine.reset();
        GlobalRegistry::instance().resetAll();
    }

    GameObject* makeTemplate(const std::string& name) {
        GameObject* o = engine->newObject(true);
        o->name = name;
        templates_.push_back(o);
        return o;
    }
    template <class T>
    T* addTo(GameObject& templateObject) {
        return static_cast<T*>(engine->newBehaviour(templateObject, *TypeRegistry::infoOf<T>()));
    }
    // One physics step per frame at the default dt.
    void frames(int count, double dt = 0.02) {
        for (int i = 0; i < count; ++i) engine->frame(dt);
    }
    void writeAsset(const std::string& relative, const std::string& text) {
        std::filesystem::path p = assets.path() / relative;
        std::filesystem::create_directories(p.parent_path());
        writeFile(p, text);
    }
    void openScene(const std::string& name, const std::string& json) {
        writeAsset("scenes/" + name + ".json", json);
        engine->openScene(name);
    }

    ScratchDir assets;
    ScratchDir data;
    std::unique_ptr<Store> store;
    std::unique_ptr<Engine> engine;

private:
    std::vector<GameObject*> templates_;
};

}  // namespace cf::testing
