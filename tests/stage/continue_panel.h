#pragma once
// The stopped-game panel (fixtures/continue_panel.json) that the cover and hit-reaction scenes
// share: a GameStateLimitter with its continue button, revealed by the cover; and the small
// stage around a ship's hit that the hit reaction's and the hit feedback's tests play.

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

// A ship with its hit effect, the cover and the countdown; the panel goes under Canvas.
inline constexpr const char* kHitStage = R"({"name": "Stage", "objects": [
    {"name": "Ship", "tag": "Player", "position": [0, -3], "components": [{"type": "Player"}],
     "children": [{"name": "HitEffect", "components": [
        {"type": "EffectEmitter", "shotCount": 6, "alphaV": [0.97, 0.25, 0.4, 0.52, 0.64],
         "effectObj": {"prefab": {"name": "spark", "components": [{"type": "EffectMove"}]}}},
        {"type": "EffectPool"}]}]},
    {"name": "Cover", "tag": "Back", "components": [
        {"type": "SpriteRenderer", "sprite": {"sprite": "cover"}, "color": [1, 1, 1, 0]},
        {"type": "Back", "a": 0, "text": {"object": "Canvas/Panel"}, "syncUI": [],
         "timerBackObj": {"object": "Canvas/Countdown"}}]},
    {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Countdown", "components": [
            {"type": "Image"}, {"type": "Text"},
            {"type": "Timer", "clearView": {"object": "Canvas/ClearView"}}]},
        {"name": "ClearView", "active": false}]}]})";

inline std::string hitStage() { return withContinuePanel(kHitStage); }

}  // namespace cf::testing
