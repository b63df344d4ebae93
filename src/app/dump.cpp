/*
 * Builds a JSON tree from the live engine: run-wide values first, then one entry per object with
 * its components. Component fields are found through each type's field descriptors, so a newly
 * declared field shows up without a change here.
 */
#include "app/dump.h"

#include "platform/core/engine.h"
#include "platform/base/log.h"
#include "platform/base/store.h"

namespace cf {

nlohmann::json dumpObject(const GameObject& o) {
    const Transform& t = o.transform;
    Vec3 p = t.position();
    Vec3 s = t.localScale();
    // An array rather than an object keyed by type, so two components of the same type both
    // appear.
    Json components = Json::array();
    for (const Behaviour* b : o.components()) {
        Json fields = Json::object();
        for (const FieldDesc& f : b->type().fields) fields[f.name] = f.save(*b);
        components.push_back(
            {{"type", b->type().name}, {"enabled", b->enabled()}, {"fields", fields}});
    }
    return {{"path", o.path()},
            {"name", o.name},
            {"tag", o.tag()},
            {"active", o.activeSelf()},
            {"activeInHierarchy", o.activeInHierarchy()},
            {"position", {p.x, p.y, p.z}},
            {"rotation", t.angleZ()},
            {"scale", {s.x, s.y, s.z}},
            {"components", components}};
}

nlohmann::json dumpState(Engine& engine) {
    Json globals = Json::object();
    for (const auto& g : GlobalRegistry::instance().all()) globals[g.name] = g.get();
    Json store = Json::object();
    // An engine may have no store; the dump then holds an empty object, and readers find the key
    // either way.
    if (engine.store()) {
        for (const auto& [key, value] : engine.store()->all()) store[key] = value;
    }
    // Starts as an explicit array so that a scene without objects gives [] and not null.
    Json objects = Json::array();
    for (GameObject* o : engine.allObjects()) objects.push_back(dumpObject(*o));
    return {{"frame", engine.frameCount()},
            {"time", engine.time()},
            {"fixedSteps", engine.fixedSteps()},
            {"scene", engine.activeSceneName()},
            {"timeScale", engine.timeScale()},
            {"globals", globals},
            {"store", store},
            {"log", Log::lines()},
            {"objects", objects}};
}

}  // namespace cf
