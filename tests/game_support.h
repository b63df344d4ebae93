#pragma once
// What the game tests share: a fresh engine over a scratch asset folder with every type
// registered, a scratch store, the process-wide variables at their launch values, and helpers to
// make templates and scenes.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/registry.h"
#include "platform/core/engine.h"
#include "platform/engine_fixture.h"
#include "platform/base/log.h"
#include "platform/base/random.h"
#include "platform/core/scene_loader.h"
#include "platform/base/store.h"
#include "platform/core/type_registry.h"

namespace cf::testing {

class GameTest : public EngineFixture {
protected:
    GameTest() {
        registerAllTypes();
        GlobalRegistry::instance().resetAll();
        Log::setEchoToStderr(false);
        Log::clearLines();
        Random::seedAll(1);
        store = std::make_unique<Store>(data.path());
        startEngine();
        engine->setStore(store.get());
    }
    ~GameTest() override {
        freeTemplates();
        engine.reset();
        GlobalRegistry::instance().resetAll();
    }

    void openScene(const std::string& name, const std::string& json) {
        writeAsset("scenes/" + name + ".json", json);
        engine->openScene(name);
    }

    ScratchDir data;
    std::unique_ptr<Store> store;
};

}  // namespace cf::testing
