#pragma once
// The primary pointer (mouse button or first touch), as a frame sees it. Positions are screen
// pixels with the origin at the bottom left.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/math.h"
#include "platform/core/controls.h"
#include "platform/core/pause.h"

namespace cf {

struct PointerState {
    bool held = false;
    bool wentDown = false;  // this frame
    bool released = false;  // this frame
    Vec2 position{0, 0};
    bool isTouch = false;
};

// The button's changes, as they come, turned into what each frame reads: one change a frame, and
// every press held for at least two frames before its release is heard. A quick click (down and
// up within one frame, as a tap's events may arrive) thus reads as held while a physics step
// runs (0.02 s; two frames at 60 a second always hold one), and a frame never reads a release
// after its press. A frame with no change reads the place of the next change waiting, else the
// latest place.
class ButtonFrames {
public:
    void press(Vec2 at);
    void release(Vec2 at);
    void moveTo(Vec2 at) { latest_ = at; }
    // Let go at once, whatever waits (the window went away).
    void letGo();
    // Carries on from the button as a frame last read it (a source that takes over).
    void resume(const PointerState& state);
    // Advances one frame: held, wentDown, released and position of `s` as this frame reads them.
    void next(PointerState& s);

private:
    static constexpr int kMinHeldFrames = 2;
    struct Change {
        bool down;
        Vec2 at;
    };
    std::vector<Change> pending_;  // oldest first; a few at most
    bool down_ = false;            // as frames read it
    bool queuedDown_ = false;      // once every waiting change is read
    int heldFrames_ = 0;
    Vec2 latest_{0, 0};
};

// Where the pointer comes from: the window's events, a script, or the autopilot.
class InputSource {
public:
    virtual ~InputSource() = default;
    // Called once at the start of every frame; returns the pointer as this frame sees it.
    virtual PointerState poll(uint64_t frame, const PointerState& previous) = 0;
    // Called after poll: a pause asked for since the last frame, if any.
    virtual std::optional<PauseReason> pollPause(uint64_t) { return std::nullopt; }
    // Called after poll: the keys' and controllers' steering and presses for this frame.
    virtual ControlState pollControls(uint64_t) { return {}; }
    virtual bool touchSupported() const { return false; }
};

// Timed pointer events from a file of JSON lines: {"frame": F, "x": X, "y": Y, "down": bool},
// pixels of the screen with the origin at the top left (as files and SDL have it); pause
// requests, {"frame": F, "pause": "key" | "background"}; keys, {"frame": F, "key": NAME,
// "down": bool} (names as keyNamed reads them; "escape" also asks for a pause, as the window's
// does); a controller's stick, {"frame": F, "stick": [X, Y]} (-1 to 1, y up); and wheel turns,
// {"frame": F, "wheel": N} (positive up).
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
    struct KeyEvent {
        enum class Kind { Down, Up, Stick, Wheel };
        uint64_t frame;
        Kind kind;
        Key key = Key::Confirm;  // Down and Up
        Vec2 value{0, 0};        // Stick: the tilt; Wheel: x the notches
    };
    ScriptedInput(std::vector<Event> events, float screenHeight,
                  std::vector<PauseEvent> pauses = {}, std::vector<KeyEvent> keys = {});
    // A script of several hours of taps fits many times over.
    static constexpr std::size_t kMaxScriptBytes = std::size_t{16} << 20U;
    // Throws std::runtime_error naming the file (and the line) at fault.
    static std::unique_ptr<ScriptedInput> fromFile(const std::string& path, float screenHeight);
    static std::unique_ptr<ScriptedInput> parse(const std::string& text, const std::string& path,
                                                float screenHeight);
    // One more event while it runs (a test that taps once the game reaches the state it needs);
    // its frame is never before those given.
    void add(const Event& event);
    void add(const KeyEvent& event);
    PointerState poll(uint64_t frame, const PointerState& previous) override;
    std::optional<PauseReason> pollPause(uint64_t frame) override;
    ControlState pollControls(uint64_t frame) override;

private:
    std::vector<Event> events_;
    size_t next_ = 0;
    ButtonFrames button_;
    bool started_ = false;
    float screenHeight_;
    std::vector<PauseEvent> pauses_;
    size_t nextPause_ = 0;
    std::vector<KeyEvent> keyEvents_;
    size_t nextKey_ = 0;
    KeyControls keys_;
    bool escapePause_ = false;  // the Escape key was pressed this frame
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
    static const ControlState& controls();
    // Said by whatever the steering keys move this frame (the ship in play), so that from the
    // next frame on they do not also move the menu focus.
    static void claimSteering();
    static bool steeringClaimed();
};

}  // namespace cf
