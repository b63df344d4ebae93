// Every shipped scene and template loads, links and passes its validation, so a slip in any data
// file fails here rather than at the moment a player opens it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "game_support.h"
#include "platform/audio/mml_score.h"
#include "platform/render/atlas.h"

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
        // As the game does: a sprite name the atlas lacks is a load error.
        engine->setSpriteNames(Atlas::pictureNames(fs::path(CURVEFIRE_ASSET_DIR) / "art"));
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

// A looping track whose channels end at different times would stumble at every loop.
TEST_F(ShippedData, EveryTrackParsesAndLoopsOnTheBeat) {
    int stageTracks = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(CURVEFIRE_ASSET_DIR) / "music")) {
        if (entry.path().extension() != ".mml") continue;
        SCOPED_TRACE(entry.path().filename().string());
        std::ifstream in(entry.path());
        const std::string text((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        mml::Score score;
        ASSERT_NO_THROW(score = mml::parseScore(text));
        if (!score.loop) continue;
        double end = 0;
        for (const mml::Channel& c : score.channels) end = std::max(end, c.end);
        for (const mml::Channel& c : score.channels) {
            EXPECT_NEAR(c.end, end, 1e-6) << "channel " << static_cast<char>('A' + c.index);
        }
        if (entry.path().stem().string().starts_with("stage")) {
            ++stageTracks;
            EXPECT_GE(end, 40) << "a stage track should last most of a minute";
        }
    }
    EXPECT_GE(stageTracks, 5);
}

}  // namespace
}  // namespace cf
