// Fuzzes the tuning validators with values at, past and far beyond every numeric field's bounds:
// the input picks a shipped stage, then up to four of its numeric fields and a value for each
// (one of the edge values around the field's bounds, or any finite number), and the stage is
// played for two seconds as the scene harness plays it. A value past its bounds must be refused
// naming the field; one that loads must play without a crash, a sanitizer report, a hang or a
// runaway (the run is held to 2 GB and 10 s).

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "fuzz_world.h"
#include "platform/core/json_text.h"

namespace {

using Json = nlohmann::json;

struct Slot {
    Json* component;
    const cf::FieldDesc* field;
};

void collect(Json& j, std::vector<Slot>& slots) {
    if (j.is_object()) {
        if (j.contains("type") && j["type"].is_string()) {
            if (const cf::TypeInfo* t =
                    cf::TypeRegistry::instance().find(j["type"].get<std::string>())) {
                for (const cf::FieldDesc& f : t->fields) {
                    if (f.number) slots.push_back({&j, &f});
                }
            }
        }
        for (auto& [key, value] : j.items()) collect(value, slots);
    } else if (j.is_array()) {
        for (Json& e : j) collect(e, slots);
    }
}

double valueFor(const cf::Bounds& b, uint8_t kind, const uint8_t* raw) {
    const double span = b.max - b.min;
    const double edges[] = {b.min,
                            b.max,
                            b.min - 1,
                            b.max + 1,
                            b.min - span * 1e-6,
                            b.max + span * 1e-6,
                            std::nextafter(b.max, HUGE_VAL),
                            0,
                            -1,
                            1,
                            1e-4,
                            1e6,
                            INT_MAX,
                            -double{INT_MAX} - 1,
                            1e30,
                            FLT_MAX};
    constexpr size_t kEdges = sizeof edges / sizeof edges[0];
    if (kind < kEdges) return edges[kind];
    double any = 0;
    std::memcpy(&any, raw, sizeof any);
    return std::isfinite(any) ? any : b.max * 2;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, std::size_t size) {
    static fuzz::World w("tuning");
    static const std::vector<std::string> stages = [] {
        std::vector<std::string> texts;
        std::vector<fuzz::fs::path> files;
        for (const auto& e :
             fuzz::fs::directory_iterator(fuzz::fs::path(CURVEFIRE_ASSET_DIR) / "prefabs/stages")) {
            if (e.path().extension() == ".json") files.push_back(e.path());
        }
        std::sort(files.begin(), files.end());
        for (const auto& f : files) texts.push_back(fuzz::readAll(f));
        return texts;
    }();
    if (size < 1 || stages.empty()) return 0;
    Json stage = cf::parseJsonText(stages[bytes[0] % stages.size()], "stage");
    std::vector<Slot> slots;
    collect(stage, slots);
    if (slots.empty()) return 0;
    constexpr size_t kChunk = 11;  // which field (2 bytes), which value (1), any number (8)
    for (size_t at = 1, n = 0; at + kChunk <= size && n < 4; at += kChunk, ++n) {
        const Slot& s = slots[(bytes[at] | (bytes[at + 1] << 8U)) % slots.size()];
        const double v = valueFor(s.field->bounds, bytes[at + 2], bytes + at + 3);
        Json& c = *s.component;
        Json& holder =
            c.contains("fields") && c["fields"].is_object() && c["fields"].contains(s.field->name)
                ? c["fields"]
                : c;
        if (s.field->integer && std::abs(v) < 9e18) {
            holder[s.field->name] = static_cast<int64_t>(v);
        } else {
            holder[s.field->name] = v;
        }
    }
    fuzz::writeAll(w.assets / fuzz::kStageTemplate, stage.dump());
    fuzz::play(w, w.assets / "scenes/SampleScene.json");
    return 0;
}
