#pragma once
// Scene and template files (JSON). A scene holds `name` and `objects`; an object holds `name`,
// `tag`, `active`, `position`, `rotation`, `scale`, `rect`, `components` and `children`; a
// component holds `type` and its fields by name. Any problem is a DataError naming the file, the
// object's path and the field.

#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/fields.h"

namespace cf {

// Ten times the most any object of ours has: each copy of a template carries every one.
inline constexpr std::size_t kMaxComponents = 64;

class Engine;
class GameObject;

struct DataError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class SceneLoader {
public:
    explicit SceneLoader(Engine& engine);
    ~SceneLoader();

    struct Scene {
        std::string name;
        std::vector<GameObject*> roots;  // built and linked, not yet in the engine's scene
    };
    Scene loadScene(const std::filesystem::path& file);

    // The template stored as assets/prefabs/NAME.json, loaded once.
    GameObject* prefab(const std::string& name);
    // Every template file's name, for checks over all shipped data.
    std::vector<std::string> prefabNames() const;

private:
    Scene readScene(const std::filesystem::path& file);
    friend class FileLoad;
    GameObject* inlinePrefab(const Json& object, const std::string& file);
    // Builds, links and validates a template; nothing is kept when that fails.
    GameObject* buildTemplate(const Json& object, const std::string& file);

    Engine& engine_;
    std::map<std::string, GameObject*, std::less<>> prefabs_;
    std::vector<GameObject*> inlineTemplates_;
    std::set<std::string> loading_;
};

}  // namespace cf
