#pragma once
// Replays: what it takes to play a stage run again frame for frame, and check values that say
// whether it did. A replay holds the format version, the game's version and a hash of the shipped
// stage data (to explain a mismatch), the gameplay seed, the scene, the engine's clocks and every
// process-wide variable and stored value as the scene began, then each frame's time step and
// pointer (and a pause asked for), and every 60 frames a check value of the game state. Text, one
// record a line.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/input.h"

namespace cf {

// A damaged, truncated or incompatible replay file; the message names the file and the line.
struct ReplayError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// What the game looks like at a check: the ship, the bullets in play, the state and countdown.
struct StateCheck {
    uint64_t frame = 0;
    Vec2 ship{0, 0};
    uint32_t bullets = 0;
    uint64_t bulletHash = 0;  // of the active bullets' positions, in no particular order
    int gameState = 0;
    std::optional<float> countdown;  // none in a scene without a countdown
    // Empty when equal; otherwise what differs, with both values.
    std::string differences(const StateCheck& replayed) const;
};

struct ReplayFrame {
    double dt = 0;
    PointerState pointer;
    std::optional<PauseReason> pause;  // asked for at this frame's input step
    ControlState controls;             // keys and controllers at this frame's input step
};

struct Replay {
    static constexpr int kFormat = 1;
    static constexpr uint64_t kCheckEvery = 60;
    // Two hours at 60 frames a second: about 22 MB of text, under the file's limit.
    static constexpr size_t kMaxFrames = 432000;
    static constexpr size_t kMaxFileBytes = size_t{32} << 20U;
    // A session's clocks when its stage began: 115 days of play.
    static constexpr double kMaxClockSeconds = 1e7;
    static constexpr uint64_t kMaxClockFrames = 1'000'000'000;

    std::string gameVersion;
    std::string dataHash;
    uint64_t seed = 0;
    std::string scene;
    EngineClock clock;
    bool touch = false;
    std::vector<std::pair<std::string, std::string>> globals;  // name, value as JSON text
    std::vector<std::pair<std::string, int>> store;
    std::vector<ReplayFrame> frames;
    std::vector<StateCheck> checks;

    std::string toText() const;
    // Throws ReplayError naming `origin` and the line at fault.
    static Replay parse(const std::string& text, const std::string& origin);
    static Replay readFile(const std::filesystem::path& file);
    // Atomically, like the store; throws ReplayError when it cannot be written.
    void writeFile(const std::filesystem::path& file) const;
};

// The check value of the game as it stands after a frame.
StateCheck checkState(Engine& engine, uint64_t frame);

// After frame `frame` of a replay played back: empty when the recording has no check there or
// the game matches it; otherwise what differs, naming the frame (and the versions and stage data
// when they are not this build's). Moves `nextCheck` past the check it compared.
std::string compareCheck(const Replay& replay, size_t& nextCheck, uint64_t frame, Engine& engine);

// Version of this build and a hash of its shipped stage data (scenes and prefabs).
std::string gameVersion();
std::string stageDataHash(const std::filesystem::path& assetDir);

// Records a run: the pointer each frame as its source gave it, the time step, the checks.
class ReplayRecorder {
public:
    // Takes the header (seed, scene, clock, variables, store) from the engine as it stands now.
    ReplayRecorder(Engine& engine, uint64_t seed, const std::string& scene);
    void beforeFrame(double dt) { pendingDt_ = dt; }
    // Past Replay::kMaxFrames the recording stops (one log line), so that it stays readable.
    void record(const PointerState& pointer);
    // Belongs to the frame whose pointer was recorded last.
    void recordPause(PauseReason reason) {
        if (!replay_.frames.empty() && !full_) replay_.frames.back().pause = reason;
    }
    void recordControls(const ControlState& controls) {
        if (!replay_.frames.empty() && !full_) replay_.frames.back().controls = controls;
    }
    void afterFrame();
    const Replay& replay() const { return replay_; }

private:
    Engine& engine_;
    Replay replay_;
    double pendingDt_ = 0;
    bool full_ = false;
};

// Passes a pointer source on unchanged and hands each frame's pointer to the recorder, while
// there is one (the window records stage by stage).
class RecordingInput final : public InputSource {
public:
    explicit RecordingInput(std::unique_ptr<InputSource> inner) : inner_(std::move(inner)) {}
    void setRecorder(ReplayRecorder* recorder) { recorder_ = recorder; }
    PointerState poll(uint64_t frame, const PointerState& previous) override;
    std::optional<PauseReason> pollPause(uint64_t frame) override;
    ControlState pollControls(uint64_t frame) override;
    bool touchSupported() const override { return inner_ && inner_->touchSupported(); }

private:
    std::unique_ptr<InputSource> inner_;
    ReplayRecorder* recorder_ = nullptr;
};

// Plays a replay's pointer back, frame by frame; after its end the pointer is released.
class ReplayInput final : public InputSource {
public:
    explicit ReplayInput(const Replay& replay) : replay_(replay) {}
    PointerState poll(uint64_t frame, const PointerState& previous) override;
    std::optional<PauseReason> pollPause(uint64_t frame) override;
    ControlState pollControls(uint64_t frame) override;
    bool touchSupported() const override { return replay_.touch; }

private:
    const Replay& replay_;
    size_t next_ = 0;
    std::optional<PauseReason> pause_;  // of the frame poll handed out last
    ControlState controls_;             // likewise
};

// Puts a fresh engine where the recording began: seed, variables, store values and clocks.
// Throws ReplayError when the replay asks for what this build does not have (a scene, a stage,
// a variable).
void prepareReplay(Engine& engine, const Replay& replay);

// The replays the window keeps: the folder in the data folder, the newest 50.
std::filesystem::path replayFolder(const std::filesystem::path& dataDir);
void keepNewestReplays(const std::filesystem::path& folder, size_t count = 50);

}  // namespace cf
