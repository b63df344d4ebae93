#pragma once
// The base of the engine and game test fixtures: a scratch asset folder (with empty scenes/ and
// prefabs/), the engine over it, and helpers to make templates by hand and to run frames.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/type_registry.h"
#include "platform/scratch_dir.h"

namespace cf::testing {

class EngineFixture : public ::testing::Test {
protected:
    EngineFixture() {
        std::filesystem::create_directories(assets.path() / "scenes");
        std::filesystem::create_directories(assets.path() / "prefabs");
    }
    ~EngineFixture() override {
        freeTemplates();
        engine.reset();
    }

    // Fixtures make the engine once what it needs is set up (types registered, a store).
    void startEngine() {
        engine = std::make_unique<Engine>(Engine::Options{assets.path(), {500, 888}});
    }
    // Templates made by hand go before the engine does.
    void freeTemplates() {
        for (GameObject* o : templates_) engine->freeTemplate(o);
        templates_.clear();
    }

    // A template (never in the scene) with the given name, under parent when there is one.
    GameObject* makeTemplate(const std::string& name, GameObject* parent = nullptr) {
        GameObject* o = engine->newObject(true);
        o->name = name;
        if (parent) {
            o->setParent(parent);
        } else {
            templates_.push_back(o);
        }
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

    ScratchDir assets;
    std::unique_ptr<Engine> engine;

private:
    std::vector<GameObject*> templates_;
};

}  // namespace cf::testing
