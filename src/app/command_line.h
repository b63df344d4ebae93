#pragma once
// The command line of `curvefire` and `curvefire --headless`.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace cf {

struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct RunOptions {
    bool headless = false;
    std::string scene = "StartMenu";
    std::optional<std::filesystem::path> sceneFile;
    std::optional<int> stage;
    bool hard = false;
    bool view = false;
    std::optional<uint64_t> frames;
    std::optional<double> seconds;
    double dt = 1.0 / 60.0;
    uint64_t seed = 1;
    std::optional<std::filesystem::path> dataDir;
    std::vector<std::pair<std::string, int>> sets;
    std::optional<std::filesystem::path> input;
    std::optional<std::filesystem::path> dump;
    std::optional<std::filesystem::path> trace;
    std::vector<std::string> traceObjects;
    std::optional<std::filesystem::path> screenshot;
    std::optional<uint64_t> atFrame;  // the frame to save; default the last one
    bool drawEveryFrame = false;      // headless: draw each frame as the window would
    bool bot = false;                 // the autopilot steers the ship
    std::optional<float> botSpeed;    // its top speed (world units/s), if not the default
    std::optional<int> botReaction;   // its reaction delay in frames, if not the default
    std::optional<std::filesystem::path> record;
    std::optional<std::filesystem::path> replay;
    bool verify = false;  // --verify-replay: replay headless and compare every check value
    bool version = false;
    std::string renderer = "auto";       // the window's drawing path: auto, accelerated, software
    std::optional<uint64_t> closeAfter;  // the window closes after this many presented frames
    std::optional<std::pair<int, int>> windowSize;  // width, height: a fixed window (tests)

    // Frames to run: --frames, or --seconds at --dt, or one second.
    uint64_t frameCount() const;
};

// Throws UsageError with a message that names the flag at fault.
RunOptions parseCommandLine(const std::vector<std::string>& args);
std::string usageText();

}  // namespace cf
