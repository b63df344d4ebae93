#pragma once
// The stages built so far, read from the prefab folder as the scene generator reads it:
// assets/prefabs/stages/NN_name.json is the enemy of stage NN.

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

namespace cf::testing {

inline std::vector<int> builtStages() {
    std::vector<int> stages;
    for (const auto& e : std::filesystem::directory_iterator(
             std::filesystem::path(CURVEFIRE_ASSET_DIR) / "prefabs" / "stages")) {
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

}  // namespace cf::testing
