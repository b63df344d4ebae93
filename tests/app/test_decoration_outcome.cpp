// Decoration and music only show and sound: a stage played with its star field, screen effect
// and music object and the same stage stripped of them end in the same state.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "binary_run.h"

namespace cf {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

class DecorationOutcome : public testing::BinaryRun<> {
protected:
    // The shipped stage scene without the camera's star field and screen effect.
    fs::path strippedStage() {
        json scene = readJson(fs::path(CURVEFIRE_ASSET_DIR) / "scenes" / "SampleScene.json");
        bool found = false;
        for (json& o : scene["objects"]) {
            if (o["name"] != "Main Camera") continue;
            found = !o["children"].empty();
            o.erase("children");
            json kept = json::array();
            for (const json& c : o["components"]) {
                if (c["type"] != "ImageFilter" && c["type"] != "ImageEffect") kept.push_back(c);
            }
            o["components"] = kept;
        }
        EXPECT_TRUE(found) << "the stage scene's camera carries no decoration";
        fs::path file = dir_ / "Plain.json";
        std::ofstream(file) << scene.dump(1);
        return file;
    }
    // What play decides: the process-wide variables and every object outside the camera.
    static json outcome(const json& dump) {
        json objects = json::object();
        for (const json& o : dump["objects"]) {
            const std::string path = o["path"];
            if (path.starts_with("Main Camera")) continue;
            objects[path] = {o["active"], o["position"], o["rotation"]};
        }
        return {{"globals", dump["globals"]}, {"objects", objects}, {"steps", dump["fixedSteps"]}};
    }
};

TEST_F(DecorationOutcome, StagesEndAlikeWithAndWithoutIt) {
    const fs::path plain = strippedStage();
    for (const char* flags : {"--stage 1", "--stage 17 --hard", "--stage 0 --view"}) {
        SCOPED_TRACE(flags);
        const std::string common = std::string(flags) + " --seed 3 --seconds 12";
        const json decorated = runDump(common + " --scene SampleScene");
        const json bare = runDump(common + " --scene-file " + plain.string());
        ASSERT_GT(decorated["objects"].size(), 20U);
        EXPECT_EQ(outcome(decorated), outcome(bare));
    }
}

}  // namespace
}  // namespace cf
