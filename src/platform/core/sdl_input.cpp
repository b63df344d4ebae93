/*
 * Turns SDL events into held state as they arrive and hands that state out when the engine polls.
 * Pointer positions pass through fromWindow() into button_, while keys, the wheel and the
 * controller feed keys_, and pause requests collect in pause_. Mouse and touch share the one
 * button, with fingerActive_ telling whether a finger holds it. Positions are converted on arrival
 * with the geometry set last, so setGeometry() must come before the events measured in a new
 * window size.
 */
#include "platform/core/sdl_input.h"

#include <utility>

namespace cf {

void SdlPointerInput::setGeometry(const Letterbox& letterbox, int windowW, int windowH) {
    letterbox_ = letterbox;
    // A size of zero or less becomes 1, which keeps the divisions below defined.
    windowW_ = windowW > 0 ? windowW : 1;
    windowH_ = windowH > 0 ? windowH : 1;
    // The viewport is taken to be centred, with equal bars on both sides, so the drawable's size
    // follows from it: a width of 1000 at x = 140 gives 1280, and over a window 640 points wide
    // the factor is 2.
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
            // SDL also reports touches as mouse events under this id. The finger cases handle
            // those touches, so taking both would press twice.
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            press(fromWindow(static_cast<float>(e.button.x), static_cast<float>(e.button.y)),
                  false);
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            release(fromWindow(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
            break;
        case SDL_MOUSEMOTION:
            // While a finger is down the mouse may not pull the position away from it.
            if (e.motion.which == SDL_TOUCH_MOUSEID || fingerActive_) break;
            button_.moveTo(
                fromWindow(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
            break;
        case SDL_FINGERDOWN:
            if (fingerActive_) break;  // only the first touch steers
            fingerActive_ = true;
            finger_ = e.tfinger.fingerId;
            // SDL gives finger positions as fractions of the window, and fromWindow() wants
            // points: 0.5 across a window of 500 is 250.
            press(fromWindow(e.tfinger.x * windowW_, e.tfinger.y * windowH_), true);
            break;
        case SDL_FINGERMOTION:
            if (fingerActive_ && e.tfinger.fingerId == finger_) {
                button_.moveTo(fromWindow(e.tfinger.x * windowW_, e.tfinger.y * windowH_));
            }
            break;
        case SDL_FINGERUP:
            // Only the finger that pressed can release. After goneToBackground() has cleared
            // fingerActive_, the late lift of that finger is ignored here.
            if (fingerActive_ && e.tfinger.fingerId == finger_) {
                fingerActive_ = false;
                release(fromWindow(e.tfinger.x * windowW_, e.tfinger.y * windowH_));
            }
            break;
        case SDL_KEYDOWN:
            // A request already pending is kept, so Escape never replaces a Background one. The
            // same press also goes to key() as Key::Back.
            if (e.key.keysym.sym == SDLK_ESCAPE && !e.key.repeat && !pause_) {
                pause_ = PauseReason::Key;
            }
            key(e.key);
            break;
        case SDL_KEYUP:
            key(e.key);
            break;
        case SDL_MOUSEWHEEL:
            // SDL negates the wheel's values when the direction is flipped, and the factor undoes
            // that. preciseY keeps the fractions of a step that smooth wheels and touchpads send.
            keys_.scroll(e.wheel.preciseY *
                         (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f));
            break;
        case SDL_CONTROLLERDEVICEADDED:
            // For this event `which` is a device index, as openController() needs; in the other
            // controller events it is the instance id, compared with controllerId_.
            if (!controller_) openController(e.cdevice.which);
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            if (controller_ && e.cdevice.which == controllerId_) {
                SDL_GameControllerClose(controller_);
                controller_ = nullptr;
                controllerId_ = -1;
                // The player's hands left with it, as when the window goes away.
                goneToBackground();
                // Another controller still plugged in takes over. One that fails to open leaves
                // controller_ null, so the loop tries the next.
                for (int i = 0; i < SDL_NumJoysticks() && !controller_; ++i) {
                    if (SDL_IsGameController(i)) openController(i);
                }
            }
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            if (e.cbutton.which == controllerId_) controllerButton(e.cbutton);
            break;
        case SDL_CONTROLLERAXISMOTION:
            // The event only signals a change: controllerAxis() reads both axes afresh, because
            // the tilt depends on the two together.
            if (e.caxis.which == controllerId_) controllerAxis();
            break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_FOCUS_LOST:
                case SDL_WINDOWEVENT_HIDDEN:
                case SDL_WINDOWEVENT_MINIMIZED:
                    goneToBackground();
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

void SdlPointerInput::goneToBackground() {
    // Going to the background outranks a key press in the same frame.
    pause_ = PauseReason::Background;
    // A button or key held as the window left is let go.
    button_.letGo();
    // Further motion from the finger still on the screen is now ignored until a new touch begins.
    fingerActive_ = false;
    keys_.letGo();
}

void SdlPointerInput::key(const SDL_KeyboardEvent& e) {
    if (e.repeat) return;
    std::optional<Key> k;
    // These are the symbols of the player's keyboard layout, not key positions, so the letter keys
    // move with the layout.
    switch (e.keysym.sym) {
        case SDLK_LEFT:
        case SDLK_a:
            k = Key::Left;
            break;
        case SDLK_RIGHT:
        case SDLK_d:
            k = Key::Right;
            break;
        case SDLK_UP:
        case SDLK_w:
            k = Key::Up;
            break;
        case SDLK_DOWN:
        case SDLK_s:
            k = Key::Down;
            break;
        case SDLK_LSHIFT:
        case SDLK_RSHIFT:
            k = Key::Shift;
            break;
        case SDLK_SPACE:
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            k = Key::Confirm;
            break;
        case SDLK_ESCAPE:
            k = Key::Back;
            break;
        case SDLK_r:
            k = Key::Retry;
            break;
        case SDLK_TAB:
            k = Key::Tab;
            break;
        case SDLK_PAGEUP:
            k = Key::PageUp;
            break;
        case SDLK_PAGEDOWN:
            k = Key::PageDown;
            break;
        default:
            break;
    }
    // Alt+Enter is the window's (fullscreen), not a confirm.
    if (!k || (k == Key::Confirm && (e.keysym.mod & KMOD_ALT))) return;
    keys_.key(*k, e.type == SDL_KEYDOWN);
}

void SdlPointerInput::openController(int deviceIndex) {
    // On failure controller_ stays null and controllerId_ stays -1, so a controller added later
    // gets its try.
    controller_ = SDL_GameControllerOpen(deviceIndex);
    if (controller_) {
        controllerId_ = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller_));
    }
}

void SdlPointerInput::controllerButton(const SDL_ControllerButtonEvent& e) {
    const bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
    std::optional<Key> k;
    switch (e.button) {
        case SDL_CONTROLLER_BUTTON_A:
            k = Key::Confirm;
            break;
        case SDL_CONTROLLER_BUTTON_B:
            // As Escape: back on a menu, the pause in a stage.
            if (down && !pause_) pause_ = PauseReason::Key;
            k = Key::Back;
            break;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
            k = Key::Shift;
            break;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            k = Key::Left;
            break;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            k = Key::Right;
            break;
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            k = Key::Up;
            break;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            k = Key::Down;
            break;
        case SDL_CONTROLLER_BUTTON_START:
            if (down && !pause_) pause_ = PauseReason::Key;
            break;
        default:
            break;
    }
    // Start sets no key and only asks for the pause, and unmapped buttons end here too.
    if (k) keys_.key(*k, down);
}

void SdlPointerInput::controllerAxis() {
    keys_.setStick(stickTilt(SDL_GameControllerGetAxis(controller_, SDL_CONTROLLER_AXIS_LEFTX),
                             SDL_GameControllerGetAxis(controller_, SDL_CONTROLLER_AXIS_LEFTY)));
}

ControlState SdlPointerInput::pollControls(uint64_t) { return keys_.next(); }

// Reading takes the request away, so each is delivered once; pausePending() looks without taking.
std::optional<PauseReason> SdlPointerInput::pollPause(uint64_t) {
    return std::exchange(pause_, std::nullopt);
}

PointerState SdlPointerInput::poll(uint64_t, const PointerState&) {
    PointerState s;
    button_.next(s);
    // touch_ changes only on a press, so after a finger lifts the pointer still counts as touch
    // until the mouse button is pressed.
    s.isTouch = touch_;
    return s;
}

}  // namespace cf
