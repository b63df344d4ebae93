/*
 * Turns SDL events into a per-frame pointer state and a pending pause request. handle() takes
 * mouse, touch, key and window events between polls; positions go through fromWindow into
 * reference coordinates and on into button_, from which poll() fills the frame's state. Mouse and
 * finger share that one button, and fingerActive_ keeps mouse motion out while a finger steers.
 * Positions are converted on arrival, so the geometry has to be set before the events that depend
 * on it.
 */
#include "platform/core/sdl_input.h"

#include <utility>

namespace cf {

void SdlPointerInput::setGeometry(const Letterbox& letterbox, int windowW, int windowH) {
    letterbox_ = letterbox;
    // Sizes below 1 become 1, which keeps the divisions below defined.
    windowW_ = windowW > 0 ? windowW : 1;
    windowH_ = windowH > 0 ? windowH : 1;
    // The drawable size is rebuilt from the viewport, taking its margins as equal on both sides: a
    // viewport 1000 wide at x = 140 gives 1280 pixels, and a 640-point window then has a factor of
    // 2.
    int dw = letterbox.viewport.w + 2 * letterbox.viewport.x;
    int dh = letterbox.viewport.h + 2 * letterbox.viewport.y;
    pointsToPixelsX_ = static_cast<float>(dw) / windowW_;
    pointsToPixelsY_ = static_cast<float>(dh) / windowH_;
}

Vec2 SdlPointerInput::fromWindow(float x, float y) const {
    return letterbox_.toReference({x * pointsToPixelsX_, y * pointsToPixelsY_});
}

void SdlPointerInput::press(Vec2 at, bool touch) {
    button_.press(at);
    touch_ = touch;
}

void SdlPointerInput::release(Vec2 at) { button_.release(at); }

void SdlPointerInput::handle(const SDL_Event& e) {
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
            // SDL can also report a touch as a mouse event; the finger cases handle touches, so
            // taking both would press twice.
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            press(fromWindow(static_cast<float>(e.button.x), static_cast<float>(e.button.y)),
                  false);
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            release(fromWindow(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID || fingerActive_) break;
            button_.moveTo(
                fromWindow(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
            break;
        case SDL_FINGERDOWN:
            if (fingerActive_) break;  // only the first touch steers
            fingerActive_ = true;
            finger_ = e.tfinger.fingerId;
            // Finger coordinates are fractions of the window, so they become window points first.
            press(fromWindow(e.tfinger.x * windowW_, e.tfinger.y * windowH_), true);
            break;
        case SDL_FINGERMOTION:
            if (fingerActive_ && e.tfinger.fingerId == finger_) {
                button_.moveTo(fromWindow(e.tfinger.x * windowW_, e.tfinger.y * windowH_));
            }
            break;
        case SDL_FINGERUP:
            if (fingerActive_ && e.tfinger.fingerId == finger_) {
                fingerActive_ = false;
                release(fromWindow(e.tfinger.x * windowW_, e.tfinger.y * windowH_));
            }
            break;
        case SDL_KEYDOWN:
            // A request already pending is kept, so Escape does not replace Background.
            if (e.key.keysym.sym == SDLK_ESCAPE && !e.key.repeat && !pause_) {
                pause_ = PauseReason::Key;
            }
            break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_FOCUS_LOST:
                case SDL_WINDOWEVENT_HIDDEN:
                case SDL_WINDOWEVENT_MINIMIZED:
                    // Going to the background outranks a key press in the same frame.
                    pause_ = PauseReason::Background;
                    // A button held as the window left is let go.
                    button_.letGo();
                    // Forgetting the finger lets a new touch steer after the return, even if the
                    // old one's up event does not arrive.
                    fingerActive_ = false;
                    break;
                case SDL_WINDOWEVENT_SHOWN:
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    // Back before the game heard it went away: nothing happened for the player
                    // (X11 hides and shows a window while its renderer is made).
                    if (pause_ == PauseReason::Background) pause_.reset();
                    break;
                default:
                    break;
            }
            break;
        default:
            break;
    }
}

std::optional<PauseReason> SdlPointerInput::pollPause(uint64_t) {
    // Reading clears the request, so it is reported once.
    return std::exchange(pause_, std::nullopt);
}

PointerState SdlPointerInput::poll(uint64_t, const PointerState&) {
    PointerState s;
    button_.next(s);
    s.isTouch = touch_;
    return s;
}

}  // namespace cf
