// Fuzzes scene and template files as the game meets them: loading with every check, then two
// seconds of play, drawn now and then by the window's own drawing path. An input that holds
// "objects" is opened as a scene; anything else takes the place of the first stage's enemy
// template, and the shipped stage scene opens it. A refused file (DataError, FieldError) is a right
// answer; any other exception, crash, sanitizer report or hang is a fault.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, std::size_t size) {
    static fuzz::World w("scene");
    const std::string_view input(reinterpret_cast<const char*>(bytes), size);
    const bool asScene = input.find("\"objects\"") != std::string_view::npos;
    const fuzz::fs::path sceneFile =
        asScene ? w.base / "input.json" : w.assets / "scenes/SampleScene.json";
    if (asScene) fuzz::writeAll(w.base / "input.json", input);
    fuzz::writeAll(w.assets / fuzz::kStageTemplate,
                   asScene ? std::string_view(w.shippedStage) : input);
    fuzz::play(w, sceneFile);
    return 0;
}
