// Every shipped scene and template loads, links and passes its validation, so a slip in any data
// file fails here rather than at the moment a player opens it.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "game_support.h"

namespace cf {
namespace {

namespace fs = std::filesystem;

class ShippedData : public testing::GameTest {
protected:
    ShippedData() {
        engine.reset();
        GlobalRegistry::instance().resetAll();
        engine = std::make_unique<Engine>(Engine::Options{CURVEFIRE_ASSET_DIR, {500, 888}});
        engine->setStore(store.get());
    }
};

TEST_F(ShippedData, EveryTemplateLoadsAndValidates) {
    const std::vector<std::string> names = engine->loader().prefabNames();
    // The stage folder is read, not only the top level.
    ASSERT_NE(std::find(names.begin(), names.end(), "stages/00_sine_curtain"), names.end());
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        EXPECT_NO_THROW(engine->loader().prefab(name));
    }
}

TEST_F(ShippedData, EverySceneOpensAndRunsAFrame) {
    for (const auto& entry : fs::directory_iterator(fs::path(CURVEFIRE_ASSET_DIR) / "scenes")) {
        if (entry.path().extension() != ".json") continue;
        const std::string name = entry.path().stem().string();
        SCOPED_TRACE(name);
        EXPECT_NO_THROW({
            engine->openScene(name);
            frames(1);
        });
        EXPECT_EQ(engine->activeSceneName(), name);
    }
}

}  // namespace
}  // namespace cf
