#pragma once
// The window's input: SDL mouse and touch events, converted to the 500 × 888 reference screen
// (origin bottom-left) through the letterbox, whatever the window's size; the keys (arrows and
// WASD steer, Shift slows, Space/Enter, Escape, R, Tab, Page Up/Down, the wheel) and the first
// game controller (stick and pad steer, A, B, shoulders); and the pause key (Escape, Start) and
// the window going to the background or the controller being unplugged as pause requests.

#include <SDL.h>

#include "platform/core/input.h"
#include "platform/base/screen_layout.h"

namespace cf {

class SdlPointerInput final : public InputSource {
public:
    // Feed every event of the frame before the engine polls.
    void handle(const SDL_Event& e);
    // Window points to drawable pixels differ on high-density screens; both sizes are needed.
    void setGeometry(const Letterbox& letterbox, int windowW, int windowH);
    PointerState poll(uint64_t frame, const PointerState& previous) override;
    std::optional<PauseReason> pollPause(uint64_t frame) override;
    ControlState pollControls(uint64_t frame) override;
    bool pausePending() const { return pause_.has_value(); }
    bool touchSupported() const override { return SDL_GetNumTouchDevices() > 0; }

private:
    Vec2 fromWindow(float x, float y) const;
    void press(Vec2 at, bool touch);
    void release(Vec2 at);
    void key(const SDL_KeyboardEvent& e);
    void controllerButton(const SDL_ControllerButtonEvent& e);
    void controllerAxis();
    void openController(int deviceIndex);
    void goneToBackground();

    Letterbox letterbox_;
    float pointsToPixelsX_ = 1, pointsToPixelsY_ = 1;
    int windowW_ = 500, windowH_ = 888;
    ButtonFrames button_;
    bool touch_ = false;
    SDL_FingerID finger_ = 0;
    bool fingerActive_ = false;
    std::optional<PauseReason> pause_;
    KeyControls keys_;
    SDL_GameController* controller_ = nullptr;  // the first one plugged in plays
    SDL_JoystickID controllerId_ = -1;
};

}  // namespace cf
