#pragma once
// The drawing path the window's trial chose on this machine, kept in the user's cache folder so
// that the next start opens the window on it at once: where software wins (a software GL driver),
// loading the GL driver only to time it again costs a tenth of a second of every start. A choice
// holds for a week, and only for the machine and display it was made on, so that a new driver or
// screen is timed afresh. Losing the file costs one trial, nothing else.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "app/window_renderer.h"

namespace cf {

class DrawingPathMemory {
public:
    static constexpr int64_t kKeepSeconds = 7 * 24 * 3600;

    // `file` empty: nothing is recalled or kept. `machine`: where a choice holds (machineKey()).
    DrawingPathMemory(std::filesystem::path file, std::string machine)
        : file_(std::move(file)), machine_(std::move(machine)) {}

    // The path chosen on this machine within the week before `now` (Unix seconds); none for a
    // missing or damaged file, another machine's choice, or one from the future (a clock set back).
    std::optional<DrawingPath> recall(int64_t now) const;
    // Keeps `path` as chosen at `now`; a failure to write is logged and costs a trial next time.
    void remember(DrawingPath path, int64_t now) const;

    // What a choice depends on: SDL's version and video driver, the display's name and desktop
    // size, the host. Call once SDL's video has started.
    static std::string machineKey();

private:
    std::filesystem::path file_;
    std::string machine_;
};

}  // namespace cf
