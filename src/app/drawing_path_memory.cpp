/*
 * Keeps the last chosen drawing path in a small JSON file, beside the machine key and the time of
 * the choice. Reading is strict and silent: whatever does not fit ends in no answer, and the
 * caller chooses afresh.
 */
#include "app/drawing_path_memory.h"

#include <SDL.h>
#include <unistd.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>

#include "platform/base/log.h"
#include "platform/base/store.h"

namespace cf {

std::optional<DrawingPath> DrawingPathMemory::recall(int64_t now) const {
    if (file_.empty()) return std::nullopt;
    std::ifstream in(file_);
    if (!in) return std::nullopt;
    // With exceptions off, damaged text gives a discarded value, which is not an object and so
    // fails the next check.
    const nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
    if (!j.is_object()) return std::nullopt;
    const auto machine = j.find("machine"), path = j.find("path"), at = j.find("chosenAt");
    if (machine == j.end() || path == j.end() || at == j.end() || !machine->is_string() ||
        !path->is_string() || !at->is_number_integer() || *machine != machine_) {
        return std::nullopt;
    }
    // A choice exactly 604800 seconds old still holds; one second more and it is dropped.
    const int64_t age = now - at->get<int64_t>();
    if (age < 0 || age > kKeepSeconds) return std::nullopt;
    // Matching goes through pathName, which remember also writes with, so the two cannot drift
    // apart.
    for (DrawingPath p : {DrawingPath::Accelerated, DrawingPath::Software}) {
        if (*path == pathName(p)) return p;
    }
    return std::nullopt;
}

void DrawingPathMemory::remember(DrawingPath path, int64_t now) const {
    if (file_.empty()) return;
    const nlohmann::json j = {{"machine", machine_}, {"path", pathName(path)}, {"chosenAt", now}};
    std::error_code ec;
    // The error is left unread because the write below fails too if the folder is missing, and
    // that is logged.
    std::filesystem::create_directories(file_.parent_path(), ec);
    std::string error;
    if (!writeFileAtomically(file_, j.dump(1) + "\n", error)) {
        Log::warning("window: the drawing path could not be kept (" + error + ")");
    }
}

std::string DrawingPathMemory::machineKey() {
    SDL_version v{};
    SDL_GetVersion(&v);
    std::ostringstream key;
    key << "SDL " << int(v.major) << '.' << int(v.minor) << '.' << int(v.patch);
    const char* driver = SDL_GetCurrentVideoDriver();
    key << ", " << (driver ? driver : "no video");
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        // A variable set to nothing counts as unset.
        if (const char* value = std::getenv(name); value && *value)
            key << ", " << name << '=' << value;
    }
    SDL_DisplayMode mode{};
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0) key << ", " << mode.w << 'x' << mode.h;
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) == 0) key << ", " << host;
    return key.str();
}

}  // namespace cf
