#pragma once
// The window's fullscreen switch as a service: whatever owns a window (the window runner)
// provides it, and the game asks it without knowing the window. With no window (headless, tests)
// nothing is provided and asking does nothing.

namespace cf {

class WindowMode {
public:
    virtual ~WindowMode() = default;
    // True when the window now is as asked.
    virtual bool setFullscreen(bool on) = 0;
    virtual bool fullscreen() const = 0;
};

// The service in force, or null; the provider removes itself (null) before it goes away.
void provideWindowMode(WindowMode* service);
WindowMode* windowMode();

}  // namespace cf
