// Fuzzes the replay reader with whatever a damaged or hand-edited replay file may hold. A refused
// file (ReplayError) is a right answer. A replay that reads must write back to text that reads
// again as the same replay: what the reader accepts, the writer can keep.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/replay.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    cf::Replay replay;
    try {
        replay = cf::Replay::parse(text, "fuzz.replay");
    } catch (const cf::ReplayError&) {
        return 0;
    }
    const std::string written = replay.toText();
    try {
        if (cf::Replay::parse(written, "rewritten.replay").toText() == written) return 0;
        std::fprintf(stderr, "fuzz_replay: the replay read back differs from the one written\n");
    } catch (const cf::ReplayError& e) {
        std::fprintf(stderr, "fuzz_replay: the replay written does not read: %s\n", e.what());
    }
    std::abort();
}
