#pragma once
// The state of a run as JSON: frame, time, fixed steps, scene, time scale, the process-wide
// variables, the store, the log and every object with its components and declared fields.

#include <nlohmann/json.hpp>

namespace cf {

class Engine;
nlohmann::json dumpState(Engine& engine);
nlohmann::json dumpObject(const class GameObject& object);

}  // namespace cf
