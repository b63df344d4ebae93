#pragma once
// The primary pointer (mouse button or first touch), as a frame sees it. Positions are screen
// pixels with the origin at the bottom left.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/math.h"
#include "platform/core/pause.h"

namespace cf {

// A press that goes down and up within one frame (a quick click, a tap whose events arrive
// together) reads as held for that frame, with wentDown and released both set: whoever looks
// at the button during the frame's physics steps sees the press. A press that follows a release
// within one frame is heard in the next one, so a frame never reads a release after its press.
struct PointerState {
    bool held = false;
    bool wentDown = false;  // this frame
    bool released = false;  // this frame
    Vec2 position{0, 0};
    bool isTouch = false;
};

// Where the pointer comes from: the window's events, a script, or the autopilot.
class InputSource {
public:
    virtual ~InputSource() = default;
    // Called once at the start of every frame; returns the pointer as this frame sees it.
    virtual PointerState poll(uint64_t frame, const PointerState& previous) = 0;
    // Called after poll: a pause asked for since the last frame, if any.
    virtual std::optional<PauseReason> pollPause(uint64_t) { return std::nullopt; }
    virtual bool touchSupported() const { return false; }
};

// Timed pointer events from a file of JSON lines: {"frame": F, "x": X, "y": Y, "down": bool},
// pixels of the screen with the origin at the top left (as files and SDL have it); and pause
// requests, {"frame": F, "pause": "key" | "background"}.
class ScriptedInput : public InputSource {
public:
    struct Event {
        uint64_t frame;
        Vec2 position;  // top-left origin, as written
        bool down;
    };
    struct PauseEvent {
        uint64_t frame;
        PauseReason reason;
    };
    ScriptedInput(std::vector<Event> events, float screenHeight,
                  std::vector<PauseEvent> pauses = {});
    // Throws std::runtime_error naming the line on a malformed file.
    static std::unique_ptr<ScriptedInput> fromFile(const std::string& path, float screenHeight);
    PointerState poll(uint64_t frame, const PointerState& previous) override;
    std::optional<PauseReason> pollPause(uint64_t frame) override;

private:
    std::vector<Event> events_;
    size_t next_ = 0;
    float screenHeight_;
    std::vector<PauseEvent> pauses_;
    size_t nextPause_ = 0;
};

class Input {
public:
    static bool getMouseButtonDown(int button = 0);
    static bool getMouseButton(int button = 0);
    static bool getMouseButtonUp(int button = 0);
    static Vec2 mousePosition();
    static bool touchSupported();
    static int touchCount();
    static Vec2 firstTouchPosition();
    static const PointerState& pointer();
};

}  // namespace cf
