// Every declared numeric tuning field of every registered behaviour, at its bounds and one step
// past them: past, the validator names the field; at, the bounds let it through (another rule of
// the type may still refuse it, as a negative wait is refused). Every field is also played at
// either end where the shipped game uses its type, for five seconds, inside a memory limit. Each
// row is printed, so a run shows them.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/registry.h"
#include "fuzz/fuzz_world.h"
#include "platform/core/json_text.h"
#include "platform/engine_fixture.h"

namespace cf {
namespace {

namespace fs = std::filesystem;

struct NoRefs : LoadContext {
    GameObject* prefab(const Json&) override { throw FieldError("not a reference"); }
    void deferObject(GameObject**, const std::string&) override {
        throw FieldError("not a reference");
    }
    void deferBinding(Binding*, const std::string&) override {
        throw FieldError("not a reference");
    }
};

// One step past a bound: a whole number for an int, the next float for a float.
double past(double bound, bool up, bool integer) {
    if (integer) return bound + (up ? 1 : -1);
    const auto f = static_cast<float>(bound);
    return std::nextafter(f, up ? HUGE_VALF : -HUGE_VALF);
}

Json numberJson(double v, bool integer) {
    return integer ? Json(static_cast<int64_t>(v)) : Json(static_cast<float>(v));
}

class TuningBounds : public testing::EngineFixture {
protected:
    void SetUp() override {
        registerAllTypes();
        startEngine();
    }
    // The problem the validator reports for `field`, or none, once it holds `value`.
    std::string problemWith(const TypeInfo& type, const FieldDesc& field, double value) {
        GameObject* holder = makeTemplate(type.name);
        Behaviour* b = engine->newBehaviour(*holder, type);
        NoRefs refs;
        field.load(*b, numberJson(value, field.integer), refs);
        Validator v;
        type.validate(*b, v);
        for (const Validator::Problem& p : v.problems()) {
            if (p.field == field.name) return p.message;
        }
        return {};
    }
};

TEST_F(TuningBounds, EveryNumericFieldAtItsBoundsAndOneStepPast) {
    int rows = 0;
    for (const auto& type : TypeRegistry::instance().types()) {
        for (const FieldDesc& f : type->fields) {
            if (!f.number) continue;
            ++rows;
            const std::string name = type->name + "." + f.name;
            const double below = past(f.bounds.min, false, f.integer);
            const double above = past(f.bounds.max, true, f.integer);
            std::printf("%-44s %-5s [%.9g, %.9g]\n", name.c_str(), f.integer ? "int" : "float",
                        f.bounds.min, f.bounds.max);
            for (const double v : {below, above}) {
                EXPECT_NE(problemWith(*type, f, v).find("must lie in"), std::string::npos)
                    << name << " = " << v << " passed";
            }
            for (const double v : {f.bounds.min, f.bounds.max}) {
                EXPECT_EQ(problemWith(*type, f, v).find("must lie in"), std::string::npos)
                    << name << " = " << v << " is refused by its own bounds";
            }
        }
    }
    EXPECT_GT(rows, 100) << "the registry lists the game's fields";
}

// What the process holds now, from the kernel's own count.
long residentMiB() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6)) / 1024;
    }
    return -1;
}

// Whether `j` holds a component of `type` anywhere; with `field` and `value`, each such component
// takes that value.
bool tune(Json& j, const std::string& type, const FieldDesc* field = nullptr, double value = 0) {
    bool found = false;
    if (j.is_object()) {
        if (j.value("type", Json()) == type) {
            found = true;
            if (field) {
                // A field named like the class key goes under "fields".
                const bool under = field->name == "type" ||
                                   (j.contains("fields") && j["fields"].contains(field->name));
                Json& at = under ? j["fields"] : j;
                at[field->name] = numberJson(value, field->integer);
            }
        }
        for (auto& [k, v] : j.items()) found = tune(v, type, field, value) || found;
    } else if (j.is_array()) {
        for (Json& e : j) found = tune(e, type, field, value) || found;
    }
    return found;
}

// Where a type is played: a stage template that holds it; a template of bullets or effects that
// holds it, with the first stage that uses it; a scene that holds it; a template no stage uses
// (the advert panel), opened as a scene of its own; or, for a type no shipped file holds, the
// first stage's bullet with the type added.
struct Host {
    enum Kind { Stage, UsedByStage, Scene, Alone } kind;
    fs::path tuned;  // the shipped file that takes the value
    fs::path stage;  // the stage template played (Stage, UsedByStage)
    bool added = false;
};

std::vector<fs::path> sortedJson(const fs::path& folder) {
    std::vector<fs::path> files;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        if (e.path().extension() == ".json") files.push_back(e.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

Json readJson(const fs::path& file) { return parseJsonText(fuzz::readAll(file), file.string()); }

Host hostOf(const std::string& type, const fs::path& shipped) {
    const std::vector<fs::path> stages = sortedJson(shipped / "prefabs/stages");
    for (const fs::path& stage : stages) {
        Json j = readJson(stage);
        if (tune(j, type)) return {Host::Stage, stage, stage};
    }
    auto firstStageUsing = [&](const fs::path& prefab) -> std::optional<fs::path> {
        const std::string name =
            "\"" + fs::relative(prefab, shipped / "prefabs").replace_extension().string() + "\"";
        for (const fs::path& stage : stages) {
            if (fuzz::readAll(stage).find(name) != std::string::npos) return stage;
        }
        return std::nullopt;
    };
    std::optional<fs::path> alone;
    for (const fs::path& prefab : sortedJson(shipped / "prefabs")) {
        if (prefab.parent_path().filename() == "stages") continue;
        Json j = readJson(prefab);
        if (!tune(j, type)) continue;
        if (std::optional<fs::path> stage = firstStageUsing(prefab)) {
            return {Host::UsedByStage, prefab, *stage};
        }
        if (!alone) alone = prefab;
    }
    for (const fs::path& scene : sortedJson(shipped / "scenes")) {
        Json j = readJson(scene);
        if (tune(j, type)) return {Host::Scene, scene, {}};
    }
    if (alone) return {Host::Alone, *alone, {}};
    const fs::path bullet = shipped / "prefabs/bullets/curtain_round_cyan.json";
    return {Host::UsedByStage, bullet, *firstStageUsing(bullet), true};
}

// Every numeric field, at either end of its bounds, where the shipped game uses its type (see
// Host): the value loads (or a rule of the type's own refuses it) and five seconds of play stay
// inside a memory limit.
TEST(TuningAtTheBounds, EveryFieldPlaysFiveSecondsAtEitherEndInsideAMemoryLimit) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's own memory would hide the figure";
#endif
    registerAllTypes();
    static fuzz::World w("bounds");
    const fs::path shipped = CURVEFIRE_ASSET_DIR;
    const fs::path stageSlot = w.assets / fuzz::kStageTemplate;
    for (const auto& type : TypeRegistry::instance().types()) {
        const Host host = hostOf(type->name, shipped);
        for (const FieldDesc& f : type->fields) {
            if (!f.number) continue;
            const std::string name = type->name + "." + f.name;
            for (const double value : {f.bounds.min, f.bounds.max}) {
                Json tuned = readJson(host.tuned);
                if (host.added) tuned["components"].push_back({{"type", type->name}});
                ASSERT_TRUE(tune(tuned, type->name, &f, value));
                // The world's copy of the tuned file, and the scene that plays it.
                const fs::path inWorld = w.assets / fs::relative(host.tuned, shipped);
                fs::path scene = w.assets / "scenes/SampleScene.json";
                switch (host.kind) {
                    case Host::Stage:
                        fuzz::writeAll(stageSlot, tuned.dump());
                        break;
                    case Host::UsedByStage:
                        fs::remove(inWorld);
                        fuzz::writeAll(inWorld, tuned.dump());
                        fuzz::writeAll(stageSlot, fuzz::readAll(host.stage));
                        break;
                    case Host::Scene:
                        scene = w.base / "Tuned.json";
                        fuzz::writeAll(scene, tuned.dump());
                        break;
                    case Host::Alone:
                        scene = w.base / "Tuned.json";
                        fuzz::writeAll(scene, Json{{"name", "Tuned"}, {"objects", {tuned}}}.dump());
                        break;
                }
                GlobalRegistry::instance().resetAll();
                long mib = -1;
                size_t objects = 0;
                std::string refused;
                {
                    Store store(w.data);
                    store.setInt("prologue", 3);  // the story told: the stage begins at once
                    Engine engine(Engine::Options{w.assets, {500, 888}});
                    engine.setStore(&store);
                    engine.setSpriteNames(w.sprites);
                    try {
                        engine.openSceneFile(scene);
                        for (int i = 0; i < 300; ++i) engine.frame(1.0 / 60);
                        mib = residentMiB();
                        objects = engine.allObjects().size();
                    } catch (const DataError& e) {
                        refused = e.what();
                    }
                }
                fuzz::writeAll(stageSlot, w.shippedStage);
                if (host.kind == Host::UsedByStage) {
                    fs::remove(inWorld);
                    fs::create_symlink(host.tuned, inWorld);
                }
                if (!refused.empty()) {
                    // Inside its bounds, but past a rule of the type's own (a wait of 0 where the
                    // loop would never let the frame end): the bounds are not what refused it.
                    EXPECT_EQ(refused.find("must lie in"), std::string::npos) << refused;
                    std::printf("%-44s at %-8.9g refused by its own rule: %s\n", name.c_str(),
                                value, refused.c_str());
                    continue;
                }
                std::printf("%-44s at %-8.9g on %-36s %6zu objects, %ld MiB held after 5 s\n",
                            name.c_str(), value, host.tuned.filename().c_str(), objects, mib);
                EXPECT_LT(mib, 2048) << name << " at " << value;
            }
        }
    }
    GlobalRegistry::instance().resetAll();
}

}  // namespace
}  // namespace cf
