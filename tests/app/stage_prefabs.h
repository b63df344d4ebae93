#pragma once
// The stages built so far, read from the prefab folder as the scene generator reads it:
// assets/prefabs/stages/NN_name.json is the enemy of stage NN.

#include <algorithm>
#include <cstdio>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace cf::testing {

inline std::filesystem::path stagesFolder() {
    return std::filesystem::path(CURVEFIRE_ASSET_DIR) / "prefabs" / "stages";
}

inline std::vector<int> builtStages() {
    std::vector<int> stages;
    for (const auto& e : std::filesystem::directory_iterator(stagesFolder())) {
        const std::string stem = e.path().stem().string();
        if (e.path().extension() != ".json" || stem.size() < 4 || stem[2] != '_' ||
            !std::isdigit(static_cast<unsigned char>(stem[0])) ||
            !std::isdigit(static_cast<unsigned char>(stem[1]))) {
            continue;
        }
        stages.push_back(std::stoi(stem.substr(0, 2)));
    }
    std::sort(stages.begin(), stages.end());
    return stages;
}

// The template name of a built stage's enemy ("stages/00_sine_curtain"); empty when the stage
// is not built.
inline std::string stagePrefabName(int stage) {
    char prefix[4];
    std::snprintf(prefix, sizeof prefix, "%02d_", stage);
    for (const auto& e : std::filesystem::directory_iterator(stagesFolder())) {
        if (e.path().extension() == ".json" && e.path().filename().string().rfind(prefix, 0) == 0) {
            return "stages/" + e.path().stem().string();
        }
    }
    return "";
}

// The enemy prefab of a built stage, as JSON; null when the stage is not built.
inline nlohmann::json stagePrefab(int stage) {
    const std::string name = stagePrefabName(stage);
    if (name.empty()) return nullptr;
    std::ifstream in(stagesFolder().parent_path() / (name + ".json"));
    return nlohmann::json::parse(in);
}

}  // namespace cf::testing
