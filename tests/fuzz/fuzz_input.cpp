// Fuzzes input scripts (the JSON lines of --input) as the headless runner reads them, then
// plays the parsed events back over a few hundred frames as the engine polls them. A refused
// script (std::runtime_error naming the line) is a right answer; anything else is a fault.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "platform/core/input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(bytes), size);
    std::unique_ptr<cf::ScriptedInput> input;
    try {
        input = cf::ScriptedInput::parse(text, "fuzz.jsonl", 888);
    } catch (const std::runtime_error&) {
        return 0;
    }
    cf::PointerState pointer;
    for (uint64_t frame = 1; frame <= 300; ++frame) {
        pointer = input->poll(frame, pointer);
        input->pollPause(frame);
    }
    return 0;
}
