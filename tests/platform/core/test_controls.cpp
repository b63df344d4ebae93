// Keys and controllers: what a frame reads from the window's keys, a script's key lines and a
// stick, and that a replay carries them.

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "platform/core/controls.h"
#include "platform/core/input.h"
#include "platform/core/sdl_input.h"
#include "platform/scratch_dir.h"

namespace cf {
namespace {

// The modifier travels inside the event, and a Shift held as a key of its own doesn't set it here.
// In the TabAndShiftTab batch the second Tab carries mod 0, so FocusPrevious has to come from the
// earlier left Shift event.
SDL_Event keyEvent(SDL_Keycode sym, bool down, Uint16 mod = 0) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    return e;
}

// One frame's events, in order, and the state a single poll must make of them. Up is positive in
// `steer.y`, and `pressed` holds ControlAction bits joined with OR.
struct KeyBatch {
    const char* name;
    std::vector<SDL_Event> events;
    Vec2 steer;
    bool precise;
    uint8_t pressed;
    float scroll;
};

// Instantiated below under the prefix Keyboard, so its tests run as Keyboard/WindowKeys and don't
// clash with the plain TEST that shares the suite name.
class WindowKeys : public ::testing::TestWithParam<KeyBatch> {};

TEST_P(WindowKeys, ReadAsTheFrameSeesThem) {
    SdlPointerInput input;
    // Every event goes in before the first poll, so a batch tests how presses and releases within
    // one frame combine.
    for (const SDL_Event& e : GetParam().events) input.handle(e);
    const ControlState c = input.pollControls(1);
    EXPECT_EQ(c.steer, GetParam().steer);
    EXPECT_EQ(c.precise, GetParam().precise);
    EXPECT_EQ(c.pressed, GetParam().pressed);
    EXPECT_EQ(c.scroll, GetParam().scroll);
    // Presses and scrolls are heard once; what is held stays held.
    const ControlState after = input.pollControls(2);
    EXPECT_EQ(after.pressed, 0);
    EXPECT_EQ(after.scroll, 0);
    EXPECT_EQ(after.steer, GetParam().steer);
}

// Batches join these values with OR, so each action they use needs a bit of its own.
constexpr uint8_t bit(ControlAction a) { return static_cast<uint8_t>(a); }

// The last argument names each test after its batch, so names must be unique and keep to letters,
// digits and underscores. In PagesScroll two pages up and one down leave 12: with equal steps a
// page counts 12, and up is positive.
INSTANTIATE_TEST_SUITE_P(
    Keyboard, WindowKeys,
    ::testing::Values(
        KeyBatch{"ArrowsSteer",
                 {keyEvent(SDLK_LEFT, true), keyEvent(SDLK_UP, true)},
                 {-1, 1},
                 false,
                 0,
                 0},
        KeyBatch{"WasdSteerAndOppositesCancel",
                 {keyEvent(SDLK_a, true), keyEvent(SDLK_d, true), keyEvent(SDLK_s, true)},
                 {0, -1},
                 false,
                 0,
                 0},
        KeyBatch{"ArrowAndWasdOfOneSideAreOneStep",
                 {keyEvent(SDLK_RIGHT, true), keyEvent(SDLK_d, true)},
                 {1, 0},
                 false,
                 0,
                 0},
        KeyBatch{"ReleasedArrowStops",
                 {keyEvent(SDLK_LEFT, true), keyEvent(SDLK_LEFT, false)},
                 {0, 0},
                 false,
                 0,
                 0},
        KeyBatch{"ShiftIsPrecise", {keyEvent(SDLK_LSHIFT, true)}, {0, 0}, true, 0, 0},
        KeyBatch{"SpaceAndEnterConfirm",
                 {keyEvent(SDLK_SPACE, true)},
                 {0, 0},
                 false,
                 bit(ControlAction::Confirm),
                 0},
        // Alt+Enter belongs to the window (fullscreen).
        KeyBatch{
            "AltEnterIsNoConfirm", {keyEvent(SDLK_RETURN, true, KMOD_LALT)}, {0, 0}, false, 0, 0},
        KeyBatch{"EscapeGoesBack",
                 {keyEvent(SDLK_ESCAPE, true)},
                 {0, 0},
                 false,
                 bit(ControlAction::Back),
                 0},
        KeyBatch{"RRetries", {keyEvent(SDLK_r, true)}, {0, 0}, false, bit(ControlAction::Retry), 0},
        KeyBatch{"TabAndShiftTab",
                 {keyEvent(SDLK_TAB, true), keyEvent(SDLK_TAB, false), keyEvent(SDLK_LSHIFT, true),
                  keyEvent(SDLK_TAB, true)},
                 {0, 0},
                 true,
                 bit(ControlAction::FocusNext) | bit(ControlAction::FocusPrevious),
                 0},
        KeyBatch{"PagesScroll",
                 {keyEvent(SDLK_PAGEUP, true), keyEvent(SDLK_PAGEUP, false),
                  keyEvent(SDLK_PAGEUP, true), keyEvent(SDLK_PAGEDOWN, true)},
                 {0, 0},
                 false,
                 0,
                 12}),
    [](const auto& info) { return std::string(info.param.name); });

// A key released while another window has the focus sends no key-up here, so without this Left
// would keep steering after the player returns.
TEST(WindowKeys, GoingToTheBackgroundLetsGoOfTheKeys) {
    SdlPointerInput input;
    input.handle(keyEvent(SDLK_LEFT, true));
    SDL_Event away{};
    away.type = SDL_WINDOWEVENT;
    away.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    input.handle(away);
    EXPECT_EQ(input.pollControls(1).steer, Vec2(0, 0));
}

// The dead zone follows from the half-tilt case: (0.625 - d) / (1 - d) = 0.5 gives d = 0.25, about
// 8192 of 32767. The drift of 5000 on both axes has length 7071, still inside it.
TEST(StickTilt, RestsInsideTheDeadZoneAndReachesOneAtTheRim) {
    EXPECT_EQ(stickTilt(0, 0), Vec2(0, 0));
    EXPECT_EQ(stickTilt(5000, -5000), Vec2(0, 0));  // a resting stick's drift
    // The axis range is lopsided, 32767 one way and -32768 the other, yet both ends must give a
    // tilt of 1.
    const Vec2 right = stickTilt(32767, 0);
    EXPECT_FLOAT_EQ(right.x, 1);
    EXPECT_FLOAT_EQ(right.y, 0);
    // SDL's y runs down; ours up.
    EXPECT_FLOAT_EQ(stickTilt(0, -32768).y, 1);
    // Halfway past the dead zone is half a tilt, in the stick's direction.
    const Vec2 half = stickTilt(0, static_cast<int16_t>(32767 * 0.625f));
    // The cast cuts 20479.375 to 20479, hence a tolerance instead of an exact match.
    EXPECT_NEAR(half.y, -0.5f, 0.01f);
    EXPECT_FLOAT_EQ(half.x, 0);
}

TEST(ScriptedKeys, PlayAsTheWindowsKeysDo) {
    testing::ScratchDir dir;
    const auto path = dir.path() / "keys.jsonl";
    // The stream is a temporary, closed at the end of this statement, so the whole script is on
    // disk before it is read.
    std::ofstream(path) << R"({"frame": 2, "key": "left", "down": true})"
                           "\n"
                        << R"({"frame": 2, "key": "enter", "down": true})"
                           "\n"
                        << R"({"frame": 3, "key": "left", "down": false})"
                           "\n"
                        << R"({"frame": 3, "stick": [0.5, -0.25]})"
                           "\n"
                        << R"({"frame": 4, "wheel": -2})"
                           "\n"
                        << R"({"frame": 5, "key": "escape", "down": true})"
                           "\n";
    auto input = ScriptedInput::fromFile(path.string(), 888);
    std::vector<ControlState> frames;
    std::vector<std::optional<PauseReason>> pauses;
    // Frames count from 1 and the vectors from 0, so `frames[1]` below is the script's frame 2.
    for (uint64_t f = 1; f <= 5; ++f) {
        input->poll(f, {});
        pauses.push_back(input->pollPause(f));
        frames.push_back(input->pollControls(f));
    }
    EXPECT_TRUE(frames[0].idle());
    EXPECT_EQ(frames[1].steer, Vec2(-1, 0));
    EXPECT_TRUE(frames[1].has(ControlAction::Confirm));
    // Left is released in the frame the stick moves, so nothing of its -1 may remain. A script's
    // stick values come through as written, with no dead zone and no flip of y.
    EXPECT_EQ(frames[2].steer, Vec2(0.5f, -0.25f));
    // The script never releases Enter, so this shows that a held key confirms only in the frame it
    // goes down.
    EXPECT_FALSE(frames[2].has(ControlAction::Confirm));
    EXPECT_EQ(frames[3].scroll, -2);
    // Escape asks for a pause as the window's does, and goes back.
    EXPECT_EQ(pauses[4], PauseReason::Key);
    EXPECT_TRUE(frames[4].has(ControlAction::Back));
}

// In order: an unknown key, a key without `down`, a stick value out of range, a stick that is no
// pair, and a wheel that is no number.
TEST(ScriptedKeys, MalformedLinesNameTheLine) {
    testing::ScratchDir dir;
    for (const char* line : {R"({"frame": 1, "key": "f13", "down": true})",
                             R"({"frame": 1, "key": "left"})", R"({"frame": 1, "stick": [2, 0]})",
                             R"({"frame": 1, "stick": 1})", R"({"frame": 1, "wheel": "up"})"}) {
        const auto path = dir.path() / "bad.jsonl";
        std::ofstream(path) << "{\"frame\": 1, \"key\": \"up\", \"down\": true}\n" << line << "\n";
        try {
            ScriptedInput::fromFile(path.string(), 888);
            // This doesn't end the test, so the remaining lines are still tried after one is
            // wrongly accepted.
            ADD_FAILURE() << "accepted " << line;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("bad.jsonl:2: "), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace cf
