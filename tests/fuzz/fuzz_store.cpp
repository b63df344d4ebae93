// Fuzzes the store's reading and recovery with whatever bytes a damaged disk or a hand edit may
// leave in store.txt. Beyond not crashing, it checks what a player relies on: the keys read at one
// launch are the keys the next launch finds, with no complaint about damage, and saving them
// again changes nothing.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/base/log.h"
#include "platform/base/store.h"

namespace {

namespace fs = std::filesystem;

const fs::path& scratch() {
    static const fs::path dir = [] {
        const fs::path shm = "/dev/shm";
        fs::path d = (fs::is_directory(shm) ? shm : fs::temp_directory_path()) /
                     ("curvefire-fuzz-store-" + std::to_string(::getpid()));
        cf::Log::setEchoToStderr(false);
        return d;
    }();
    return dir;
}

[[noreturn]] void broken(const char* what) {
    std::fprintf(stderr, "fuzz_store: %s\n", what);
    std::abort();
}

// The store's own damage warning, told apart from keys that happen to hold the same words.
bool complainedOfDamage(const fs::path& file) {
    const std::string prefix = "warning: store: " + file.string();
    for (const std::string& line : cf::Log::lines()) {
        if (line.rfind(prefix + " is damaged", 0) == 0 ||
            line.rfind(prefix + " could not be read", 0) == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const fs::path& dir = scratch();
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / "store.txt", std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

    cf::Log::clearLines();
    std::map<std::string, int> kept;
    {
        cf::Store first(dir);
        kept = first.all();
    }
    cf::Log::clearLines();
    cf::Store second(dir);
    if (second.all() != kept) broken("the next launch lost or changed keys");
    if (complainedOfDamage(dir / "store.txt")) broken("the file written back is damaged again");
    if (!second.save()) broken("saving the kept keys failed");
    if (cf::Store(dir).all() != kept) broken("saving the kept keys changed them");
    cf::Log::clearLines();
    fs::remove_all(dir);
    return 0;
}
