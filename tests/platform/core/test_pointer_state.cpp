// The button as a frame reads it, from the window's events and from a script alike: one change a
// frame, and every press held for two frames before its release is heard.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/input.h"
#include "platform/core/sdl_input.h"

namespace cf {
namespace {

// One frame's button changes, in order (true: down), and what the frame reads.
struct Frame {
    std::vector<bool> changes;
    bool held, wentDown, released;
};

struct Presses {
    const char* name;
    std::vector<Frame> frames;
};

SDL_Event button(bool down) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = 100;
    e.button.y = 200;
    return e;
}

std::vector<PointerState> fromWindow(const Presses& p) {
    SdlPointerInput input;
    std::vector<PointerState> read;
    PointerState previous;
    for (size_t f = 0; f < p.frames.size(); ++f) {
        for (bool down : p.frames[f].changes) input.handle(button(down));
        previous = input.poll(f + 1, previous);
        read.push_back(previous);
    }
    return read;
}

std::vector<PointerState> fromScript(const Presses& p) {
    std::vector<ScriptedInput::Event> events;
    for (size_t f = 0; f < p.frames.size(); ++f) {
        for (bool down : p.frames[f].changes) events.push_back({f + 1, {100, 200}, down});
    }
    ScriptedInput input(std::move(events), 888.0f);
    std::vector<PointerState> read;
    PointerState previous;
    for (size_t f = 0; f < p.frames.size(); ++f) {
        previous = input.poll(f + 1, previous);  // the engine hands back what it read
        read.push_back(previous);
    }
    return read;
}

class PointerPresses : public ::testing::TestWithParam<Presses> {};

TEST_P(PointerPresses, ReadTheSameFromTheWindowAndFromAScript) {
    const Presses& p = GetParam();
    for (const auto& [source, read] :
         {std::pair{"window", fromWindow(p)}, std::pair{"script", fromScript(p)}}) {
        for (size_t f = 0; f < p.frames.size(); ++f) {
            const Frame& want = p.frames[f];
            const PointerState& got = read[f];
            EXPECT_EQ(got.held, want.held) << source << " frame " << f + 1;
            EXPECT_EQ(got.wentDown, want.wentDown) << source << " frame " << f + 1;
            EXPECT_EQ(got.released, want.released) << source << " frame " << f + 1;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Frames, PointerPresses,
    ::testing::Values(
        Presses{"HeldOverFrames",
                {{{true}, true, true, false},
                 {{}, true, false, false},
                 {{false}, false, false, true},
                 {{}, false, false, false}}},
        // The quick click: held for two frames, so that a physics step falls within it.
        Presses{"DownAndUpInOneFrame",
                {{{true, false}, true, true, false},
                 {{}, true, false, false},
                 {{}, false, false, true},
                 {{}, false, false, false}}},
        Presses{"TwoQuickClicksInARow",
                {{{true, false}, true, true, false},
                 {{true, false}, true, false, false},
                 {{}, false, false, true},
                 {{}, true, true, false},
                 {{}, true, false, false},
                 {{}, false, false, true}}},
        // Let go and pressed again within a frame: both heard, one a frame, release first.
        Presses{"UpAndDownAgainInOneFrame",
                {{{true}, true, true, false},
                 {{false, true}, true, false, false},
                 {{}, false, false, true},
                 {{}, true, true, false},
                 {{}, true, false, false}}},
        Presses{"QuickClickThenPressedAgain",
                {{{true, false, true}, true, true, false},
                 {{}, true, false, false},
                 {{}, false, false, true},
                 {{}, true, true, false},
                 {{false}, true, false, false},
                 {{}, false, false, true}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cf
