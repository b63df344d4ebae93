/*
 * Turns timed script lines into the pointer, pause and key readings of each frame, and answers
 * static queries about the current frame by forwarding them to the current Engine. A script is
 * parsed line by line into three lists, which the constructor sorts by frame; poll and pollPause
 * then walk them with cursors that only move forward. Pointer changes pass through a queue that
 * hands out at most one per frame. Within a frame pollPause has to run before pollControls,
 * because it is what feeds the script's keys in.
 */
#include "platform/core/input.h"

#include <filesystem>
#include <new>
#include <sstream>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/base/files.h"
#include "platform/core/fields.h"
#include "platform/core/json_text.h"
#include "platform/base/utf8.h"

namespace cf {

ScriptedInput::ScriptedInput(std::vector<Event> events, float screenHeight,
                             std::vector<PauseEvent> pauses, std::vector<KeyEvent> keys)
    : events_(std::move(events)),
      screenHeight_(screenHeight),
      pauses_(std::move(pauses)),
      keyEvents_(std::move(keys)) {
    // The cursors stop at the first entry later than the frame, so each list must be in frame
    // order. The sort is stable because a press and release both at frame 10 must not swap: the
    // release would be dropped and the button stay down.
    auto byFrame = [](const auto& a, const auto& b) { return a.frame < b.frame; };
    std::stable_sort(events_.begin(), events_.end(), byFrame);
    std::stable_sort(pauses_.begin(), pauses_.end(), byFrame);
    std::stable_sort(keyEvents_.begin(), keyEvents_.end(), byFrame);
}

namespace {

// A key, stick or wheel line of an input script; throws with `where` on a malformed one.
ScriptedInput::KeyEvent keyEventFrom(const nlohmann::json& j, uint64_t frame,
                                     const std::string& where) {
    using Kind = ScriptedInput::KeyEvent::Kind;
    ScriptedInput::KeyEvent e{frame, Kind::Wheel};
    if (j.contains("key")) {
        std::optional<Key> key;
        if (j["key"].is_string()) key = keyNamed(j["key"].get<std::string>());
        if (!key) {
            throw std::runtime_error(where +
                                     "\"key\" must be one of left, right, up, down, shift, "
                                     "space, enter, escape, r, tab, pageup, pagedown");
        }
        if (!j.contains("down") || !j["down"].is_boolean()) {
            throw std::runtime_error(where + "\"down\" must be true or false");
        }
        e.kind = j["down"].get<bool>() ? Kind::Down : Kind::Up;
        e.key = *key;
        return e;
    }
    // A FieldError says only what was expected; the catch below puts the file, line and field name
    // in front.
    try {
        if (j.contains("stick")) {
            const nlohmann::json& v = j["stick"];
            if (!v.is_array() || v.size() != 2) throw FieldError("two numbers");
            e.kind = Kind::Stick;
            e.value = {loadFloat(v[0], "a number"), loadFloat(v[1], "a number")};
            if (std::abs(e.value.x) > 1 || std::abs(e.value.y) > 1) {
                throw FieldError("numbers from -1 to 1");
            }
            return e;
        }
        e.value.x = loadFloat(j["wheel"], "a number");
        if (std::abs(e.value.x) > 100) throw FieldError("a number from -100 to 100");
    } catch (const FieldError& error) {
        throw std::runtime_error(where + (j.contains("stick") ? "\"stick\": " : "\"wheel\": ") +
                                 error.what());
    }
    return e;
}

}  // namespace

std::unique_ptr<ScriptedInput> ScriptedInput::fromFile(const std::string& path,
                                                       float screenHeight) {
    try {
        return parse(readFileOrThrow(path, kMaxScriptBytes), path, screenHeight);
    } catch (const std::bad_alloc&) {
        throw std::runtime_error(path + ": too large to load (out of memory)");
    }
}

std::unique_ptr<ScriptedInput> ScriptedInput::parse(const std::string& text,
                                                    const std::string& path, float screenHeight) {
    std::istringstream in(text);
    std::vector<Event> events;
    std::vector<PauseEvent> pauses;
    std::vector<KeyEvent> keys;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        // Blank lines are skipped but already counted, so reported numbers match the file; \r is
        // in the set for CRLF line ends.
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        auto where = [&] { return path + ":" + std::to_string(number) + ": "; };
        nlohmann::json j;
        try {
            j = parseJsonText(line, path);
        } catch (const JsonTextError& e) {
            throw std::runtime_error(where() + "not a JSON object (" + e.reason + ")");
        }
        if (!j.is_object()) throw std::runtime_error(where() + "not a JSON object");
        if (!j.contains("frame")) throw std::runtime_error(where() + "missing \"frame\"");
        // A value such as 2.0 is refused, being a float to the JSON library. The sign check keeps
        // a negative number from wrapping to a huge frame in the uint64_t reads below.
        if (!j["frame"].is_number_integer() || j["frame"].get<int64_t>() < 1) {
            throw std::runtime_error(where() + "\"frame\" must be a whole number from 1");
        }
        // The first match decides the line's kind: pause wins over key, stick and wheel, and those
        // win over a pointer event.
        if (j.contains("pause")) {
            std::optional<PauseReason> reason;
            if (j["pause"].is_string()) reason = pauseReasonNamed(j["pause"].get<std::string>());
            if (!reason) {
                throw std::runtime_error(where() + "\"pause\" must be \"key\" or \"background\"");
            }
            pauses.push_back({j["frame"].get<uint64_t>(), *reason});
            continue;
        }
        if (j.contains("key") || j.contains("stick") || j.contains("wheel")) {
            keys.push_back(keyEventFrom(j, j["frame"].get<uint64_t>(), where()));
            continue;
        }
        for (const char* key : {"x", "y", "down"}) {
            if (!j.contains(key)) throw std::runtime_error(where() + "missing " + quote(key));
        }
        Vec2 position;
        try {
            position = {loadFloat(j["x"], "a number"), loadFloat(j["y"], "a number")};
        } catch (const FieldError& e) {
            throw std::runtime_error(where() + "\"x\" and \"y\": " + e.what());
        }
        if (!j["down"].is_boolean())
            throw std::runtime_error(where() + "\"down\" must be true or false");
        events.push_back({j["frame"].get<uint64_t>(), position, j["down"].get<bool>()});
    }
    return std::make_unique<ScriptedInput>(std::move(events), screenHeight, std::move(pauses),
                                           std::move(keys));
}

void ScriptedInput::add(const Event& event) {
    // Nothing is sorted again here, so the order is enforced instead. An equal frame is accepted
    // and read after the entries already there.
    if (!events_.empty() && event.frame < events_.back().frame) {
        throw std::logic_error("ScriptedInput::add: an event before the last one");
    }
    events_.push_back(event);
}

void ScriptedInput::add(const KeyEvent& event) {
    if (!keyEvents_.empty() && event.frame < keyEvents_.back().frame) {
        throw std::logic_error("ScriptedInput::add: a key event before the last one");
    }
    keyEvents_.push_back(event);
}

void ButtonFrames::press(Vec2 at) {
    latest_ = at;
    // queuedDown_ is the button once all waiting changes are read, so a second press is no change
    // and only moves latest_.
    if (queuedDown_) return;
    pending_.push_back({true, at});
    queuedDown_ = true;
}

void ButtonFrames::release(Vec2 at) {
    latest_ = at;
    if (!queuedDown_) return;
    pending_.push_back({false, at});
    queuedDown_ = false;
}

void ButtonFrames::letGo() {
    // Drops changes no frame has read yet. If frames were told the button is down, one release is
    // queued to balance that, and the raised heldFrames_ lets it out on the next frame even when
    // the press was read just one frame ago.
    pending_.clear();
    if (down_) pending_.push_back({false, latest_});
    queuedDown_ = false;
    heldFrames_ = kMinHeldFrames;
}

void ButtonFrames::resume(const PointerState& state) {
    pending_.clear();
    down_ = queuedDown_ = state.held;
    // A button taken over as held counts as held long enough, so its release need not wait.
    heldFrames_ = kMinHeldFrames;
    latest_ = state.position;
}

// For a press and release that both arrive before frame 10 is read: frame 10 reads the press
// (heldFrames_ becomes 1), frame 11 finds the release waiting but 1 < 2, so it stays held (2), and
// frame 12 reads the release.
void ButtonFrames::next(PointerState& s) {
    s.wentDown = s.released = false;
    s.position = latest_;
    if (!pending_.empty()) {
        const Change c = pending_.front();
        if (c.down || heldFrames_ >= kMinHeldFrames) {
            pending_.erase(pending_.begin());
            down_ = c.down;
            heldFrames_ = 0;
            (c.down ? s.wentDown : s.released) = true;
            s.position = c.at;
        } else {
            s.position = c.at;  // held on its way to the release
        }
    }
    if (down_) ++heldFrames_;
    s.held = down_;
}

PointerState ScriptedInput::poll(uint64_t frame, const PointerState& previous) {
    // Only the first poll takes over the button's state; doing it again would wipe the waiting
    // changes.
    if (!started_) button_.resume(previous);
    started_ = true;
    // Comparing with <= also picks up events of frames that were never polled.
    while (next_ < events_.size() && events_[next_].frame <= frame) {
        const Event& e = events_[next_++];
        // Script y runs down from the top, frames read it up from the bottom: with a height of
        // 1080, y 100 becomes 980.
        const Vec2 at{e.position.x, screenHeight_ - e.position.y};
        if (!e.down) {
            button_.release(at);
        } else {
            button_.press(at);  // a move while held
        }
    }
    // Starting from previous carries isTouch over, which next does not set.
    PointerState s = previous;
    button_.next(s);
    return s;
}

std::optional<PauseReason> ScriptedInput::pollPause(uint64_t frame) {
    // The frame's keys are heard first: Escape asks for a pause as the window's does.
    escapePause_ = false;
    while (nextKey_ < keyEvents_.size() && keyEvents_[nextKey_].frame <= frame) {
        const KeyEvent& e = keyEvents_[nextKey_++];
        switch (e.kind) {
            case KeyEvent::Kind::Down:
                keys_.keyDown(e.key);
                // Only the press asks for a pause; holding the key does not ask again, as the flag
                // is cleared on each call.
                if (e.key == Key::Back) escapePause_ = true;
                break;
            case KeyEvent::Kind::Up:
                keys_.keyUp(e.key);
                break;
            case KeyEvent::Kind::Stick:
                keys_.setStick(e.value);
                break;
            case KeyEvent::Kind::Wheel:
                keys_.scroll(e.value.x);
                break;
        }
    }
    // Two requests scripted for one frame are heard on consecutive frames, as a player's would.
    if (nextPause_ < pauses_.size() && pauses_[nextPause_].frame <= frame) {
        return pauses_[nextPause_++].reason;
    }
    if (escapePause_) return PauseReason::Key;
    return std::nullopt;
}

// The frame number is not needed, as pollPause has already passed the due keys to keys_.
ControlState ScriptedInput::pollControls(uint64_t) { return keys_.next(); }

const PointerState& Input::pointer() { return Engine::current().pointer(); }
const ControlState& Input::controls() { return Engine::current().controls(); }
void Input::claimSteering() { Engine::current().claimSteering(); }
bool Input::steeringClaimed() { return Engine::current().steeringClaimed(); }
// The button number is ignored here and below: each one reads the same primary pointer.
bool Input::getMouseButtonDown(int) { return pointer().wentDown; }
bool Input::getMouseButton(int) { return pointer().held; }
bool Input::getMouseButtonUp(int) { return pointer().released; }
Vec2 Input::mousePosition() { return pointer().position; }
bool Input::touchSupported() {
    InputSource* s = Engine::current().inputSource();
    return s && s->touchSupported();
}
// Counts one finger at most, and a held mouse button as none.
int Input::touchCount() { return pointer().isTouch && pointer().held ? 1 : 0; }
Vec2 Input::firstTouchPosition() { return pointer().position; }

}  // namespace cf
