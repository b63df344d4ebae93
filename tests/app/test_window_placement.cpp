// Where the window opens: the largest window of the picture's shape that fits the display with
// its frame, centred; a remembered place only while it still fits; a damaged file ignored.

#include <gtest/gtest.h>

#include <fstream>

#include "app/window_placement.h"
#include "platform/scratch_dir.h"

namespace cf {
namespace {

struct FitCase {
    const char* name;
    Area usable;
    Frame frame;
    Area expected;
};

class FitWindow : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitWindow, TakesTheLargestPortraitThatFitsWithItsFrame) {
    const FitCase& c = GetParam();
    const Area a = fitWindow(c.usable, c.frame);
    EXPECT_EQ(a.x, c.expected.x);
    EXPECT_EQ(a.y, c.expected.y);
    EXPECT_EQ(a.w, c.expected.w);
    EXPECT_EQ(a.h, c.expected.h);
    if (c.usable.w > 0) {
        const Area outer{a.x - c.frame.left, a.y - c.frame.top, a.w + c.frame.left + c.frame.right,
                         a.h + c.frame.top + c.frame.bottom};
        EXPECT_TRUE(c.usable.contains(outer)) << "the frame stands off the screen";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Displays, FitWindow,
    ::testing::Values(
        // A laptop's 1366 × 768 under a 32-pixel panel, a 30-pixel title bar.
        FitCase{"Laptop", {0, 0, 1366, 736}, {30, 2, 2, 2}, {485, 30, 396, 704}},
        FitCase{"FullHd", {0, 0, 1920, 1040}, {30, 2, 2, 2}, {676, 30, 567, 1008}},
        // Never past twice the picture's size, however large the screen.
        FitCase{"Huge", {0, 0, 7680, 4320}, {0, 0, 0, 0}, {3340, 1272, 1000, 1776}},
        // A tall second display to the right: the window lands on it, at most twice the picture.
        FitCase{"SecondDisplay", {1920, 0, 1080, 1920}, {0, 0, 0, 0}, {1960, 72, 1000, 1776}},
        // A narrow display fits by its width.
        FitCase{"Narrow", {0, 0, 400, 1200}, {0, 0, 0, 0}, {0, 245, 400, 710}},
        // A display that reports no usable area: the picture's own size.
        FitCase{"NoBounds", {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 500, 888}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WindowPlacement, ARememberedPlaceIsUsedOnlyWhileItFits) {
    testing::ScratchDir dir;
    const auto file = dir.path() / "window.json";
    WindowPlacement p;
    p.content = {100, 40, 400, 711};
    p.frame = Frame{30, 2, 2, 2};
    ASSERT_TRUE(writePlacement(file, p));
    const std::optional<WindowPlacement> back = readPlacement(file);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->content.y, 40);
    ASSERT_TRUE(back->frame);
    EXPECT_EQ(back->frame->top, 30);
    EXPECT_FALSE(back->fullscreen);
    const Frame guess{40, 4, 4, 4};
    EXPECT_TRUE(stillFits(*back, {0, 0, 1366, 768}, guess));
    // A smaller monitor now, or one that went away (the place lies beyond it).
    EXPECT_FALSE(stillFits(*back, {0, 0, 800, 600}, guess));
    EXPECT_FALSE(stillFits(*back, {1366, 0, 1920, 1080}, guess));
}

TEST(WindowPlacement, ADamagedFileReadsAsNone) {
    testing::ScratchDir dir;
    const auto file = dir.path() / "window.json";
    EXPECT_FALSE(readPlacement(file)) << "no file";
    for (const char* text : {"", "{", "[1, 2]", R"({"x": 1, "y": 2, "width": 3})",
                             R"({"x": 1, "y": 2, "width": "400", "height": 700})",
                             R"({"x": 1, "y": 2, "width": 400, "height": 1e12})",
                             R"({"x": 1, "y": 2, "width": 400, "height": 700, "fullscreen": 1})",
                             R"({"x": 1, "y": 2, "width": 400, "height": 700, "frame": [1]})"}) {
        std::ofstream(file) << text;
        EXPECT_FALSE(readPlacement(file)) << text;
    }
}

}  // namespace
}  // namespace cf
