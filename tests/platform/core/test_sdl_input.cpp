// The window's events as pause requests: what a frame's batch of SDL events asks for.

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "platform/core/sdl_input.h"

namespace cf {
namespace {

SDL_Event windowEvent(Uint8 which) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = which;
    return e;
}

SDL_Event key(SDL_Keycode sym, bool repeat = false) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = sym;
    e.key.repeat = repeat;
    return e;
}

struct Batch {
    const char* name;
    std::vector<SDL_Event> events;
    std::optional<PauseReason> asked;
};

class PauseEvents : public ::testing::TestWithParam<Batch> {};

TEST_P(PauseEvents, AskForWhatThePlayerDid) {
    SdlPointerInput input;
    for (const SDL_Event& e : GetParam().events) input.handle(e);
    EXPECT_EQ(input.pollPause(1), GetParam().asked);
    EXPECT_EQ(input.pollPause(2), std::nullopt);  // heard once
}

using R = PauseReason;
INSTANTIATE_TEST_SUITE_P(
    Windows, PauseEvents,
    ::testing::Values(
        Batch{"Escape", {key(SDLK_ESCAPE)}, R::Key},
        Batch{"HeldEscapeRepeats", {key(SDLK_ESCAPE, true)}, std::nullopt},
        Batch{"OtherKey", {key(SDLK_SPACE)}, std::nullopt},
        Batch{"FocusLost", {windowEvent(SDL_WINDOWEVENT_FOCUS_LOST)}, R::Background},
        Batch{"Minimised", {windowEvent(SDL_WINDOWEVENT_MINIMIZED)}, R::Background},
        Batch{"Hidden", {windowEvent(SDL_WINDOWEVENT_HIDDEN)}, R::Background},
        // X11 hides and shows the window while the renderer is made: not the player leaving.
        Batch{"HiddenAndShownAgain",
              {windowEvent(SDL_WINDOWEVENT_HIDDEN), windowEvent(SDL_WINDOWEVENT_SHOWN)},
              std::nullopt},
        // A key press cannot turn leaving into a toggle that would resume.
        Batch{"EscapeThenAway",
              {key(SDLK_ESCAPE), windowEvent(SDL_WINDOWEVENT_FOCUS_LOST)},
              R::Background},
        Batch{"AwayThenEscape",
              {windowEvent(SDL_WINDOWEVENT_FOCUS_LOST), key(SDLK_ESCAPE)},
              R::Background}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WindowInput, LeavingLetsGoOfAHeldButton) {
    SdlPointerInput input;
    SDL_Event down{};
    down.type = SDL_MOUSEBUTTONDOWN;
    down.button.button = SDL_BUTTON_LEFT;
    input.handle(down);
    input.poll(1, {});
    input.handle(windowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    const PointerState s = input.poll(2, {});
    EXPECT_FALSE(s.held);
    EXPECT_TRUE(s.released);
}

}  // namespace
}  // namespace cf
