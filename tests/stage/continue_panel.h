#pragma once
// The stopped-game panel (fixtures/continue_panel.json) that the cover and hit-reaction scenes
// share: a GameStateLimitter with its continue button, revealed by the cover.

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/core/fields.h"

namespace cf::testing {

// The scene with the panel added as the last child of its Canvas.
inline std::string withContinuePanel(const char* sceneJson) {
    std::ifstream in(std::filesystem::path(__FILE__).parent_path() / "fixtures" /
                     "continue_panel.json");
    const Json panel = Json::parse(in);
    Json scene = Json::parse(sceneJson);
    for (Json& object : scene["objects"]) {
        if (object["name"] == "Canvas") object["children"].push_back(panel);
    }
    return scene.dump();
}

}  // namespace cf::testing
