// Every declared numeric tuning field of every registered behaviour, at its bounds and one step
// past them: past, the validator names the field; at, the bounds let it through (another rule of
// the type may still refuse it, as a negative wait is refused). The fields with bounds of their
// own, those that multiply work, are also played at either end on the first shipped stage that
// tunes them, for five seconds, inside a memory limit. Each row is printed, so a run shows them.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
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

// Each field with bounds of its own, at either end, on the first shipped stage that tunes it.
TEST(TuningAtTheBounds, EveryFieldWithBoundsOfItsOwnPlaysFiveSecondsInsideAMemoryLimit) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's own memory would hide the figure";
#endif
    registerAllTypes();
    static fuzz::World w("bounds");
    const fs::path stages = fs::path(CURVEFIRE_ASSET_DIR) / "prefabs/stages";
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(stages)) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    int played = 0;
    for (const auto& type : TypeRegistry::instance().types()) {
        for (const FieldDesc& f : type->fields) {
            if (!f.number || (f.bounds.min == kAnyNumber.min && f.bounds.max == kAnyNumber.max))
                continue;
            for (const double value : {f.bounds.min, f.bounds.max}) {
                for (const fs::path& file : files) {
                    Json stage = parseJsonText(fuzz::readAll(file), file.string());
                    bool set = false;
                    std::function<void(Json&)> walk = [&](Json& j) {
                        if (j.is_object()) {
                            if (j.value("type", Json()) == type->name) {
                                Json& at = j.contains("fields") && j["fields"].contains(f.name)
                                               ? j["fields"]
                                               : j;
                                at[f.name] = numberJson(value, f.integer);
                                set = true;
                            }
                            for (auto& [k, v] : j.items()) walk(v);
                        } else if (j.is_array()) {
                            for (Json& e : j) walk(e);
                        }
                    };
                    walk(stage);
                    if (!set) continue;
                    fuzz::writeAll(w.assets / fuzz::kStageTemplate, stage.dump());
                    GlobalRegistry::instance().resetAll();
                    Store store(w.data);
                    store.setInt("prologue", 3);  // the story told: the stage begins at once
                    Engine engine(Engine::Options{w.assets, {500, 888}});
                    engine.setStore(&store);
                    engine.setSpriteNames(w.sprites);
                    try {
                        engine.openSceneFile(w.assets / "scenes/SampleScene.json");
                    } catch (const DataError& e) {
                        // Inside its bounds, but past a rule of the type's own (a cycle that runs
                        // out).
                        std::printf("%-44s at %-8.9g refused by its own rule: %s\n",
                                    (type->name + "." + f.name).c_str(), value, e.what());
                        break;
                    }
                    for (int i = 0; i < 300; ++i) engine.frame(1.0 / 60);
                    const long mib = residentMiB();
                    std::printf("%-44s at %-8.9g on %-34s %6zu objects, %ld MiB held after 5 s\n",
                                (type->name + "." + f.name).c_str(), value, file.filename().c_str(),
                                engine.allObjects().size(), mib);
                    EXPECT_LT(mib, 2048) << type->name << "." << f.name;
                    ++played;
                    break;
                }
            }
        }
    }
    GlobalRegistry::instance().resetAll();
    EXPECT_GT(played, 0);
}

}  // namespace
}  // namespace cf
