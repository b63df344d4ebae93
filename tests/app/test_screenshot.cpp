// The headless screenshot of the Gallery: a PNG drawn by the window's path, and the Japanese
// paragraph laid out at allowed breaks (read back from the dump of the laid-out lines). The
// story's text over its drifting stars, which must not show through as marks beside the text.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "app/binary_run.h"
#include "japanese_line_rule.h"

namespace fs = std::filesystem;

namespace {

// Runs the binary with command-line flags and judges it by what it leaves behind: the exit code,
// the error text, the PNG and the JSON dump. The first test takes both files from one run, then
// looks up the paragraph's component in the dump to check its lines. The second feeds flag sets
// that must be refused.
class ScreenshotTest : public cf::testing::BinaryRun<> {};

// Returns a pointer into the dump, so the dump must outlive it; null when no object at that path
// has a component of that type.
const nlohmann::json* component(const nlohmann::json& dump, const std::string& path,
                                const std::string& type) {
    for (const auto& o : dump["objects"]) {
        if (o["path"] != path) continue;
        for (const auto& c : o["components"]) {
            if (c["type"] == type) return &c;
        }
    }
    return nullptr;
}

TEST_F(ScreenshotTest, GalleryPictureAndItsJapaneseLineBreaks) {
    fs::path png = dir_ / "g.png", dump = dir_ / "d.json";
    cf::testing::RunResult r = run("--scene Gallery --frames 2 --screenshot " + png.string() +
                                   " --at-frame 1 --dump " + dump.string());
    ASSERT_EQ(r.code, 0) << r.err;

    SDL_Surface* s = IMG_Load(png.string().c_str());
    ASSERT_NE(s, nullptr) << IMG_GetError();
    EXPECT_EQ(s->w, 500);
    EXPECT_EQ(s->h, 888);
    SDL_FreeSurface(s);

    std::ifstream in(dump);
    auto d = nlohmann::json::parse(in);
    const auto* text = component(d, "Canvas/JapanesePanel/Japanese", "LineBreakText");
    ASSERT_NE(text, nullptr);
    const auto& f = (*text)["fields"];
    const auto& lines = f["lines"];
    ASSERT_GE(lines.size(), 3u) << "the paragraph needs several lines to test anything";
    std::string joined;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string line = lines[i];
        ASSERT_FALSE(line.empty());
        EXPECT_LE(f["lineWidths"][i].get<double>(), f["layoutWidth"].get<double>()) << line;
        // Joined without a separator, so a break that swallowed or added even a space would show
        // in the comparison with the full text.
        joined += line;
    }
    cf::testing::expectJapaneseBreaks(lines.get<std::vector<std::string>>());
    EXPECT_EQ(joined, f["text"].get<std::string>()) << "nothing lost or added";
}

// The brightest channel of any pixel in a rectangle of a PNG.
int brightest(const fs::path& png, SDL_Rect area) {
    SDL_Surface* loaded = IMG_Load(png.string().c_str());
    if (!loaded) return -1;
    SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    int most = 0;
    for (int y = area.y; y < area.y + area.h; ++y) {
        const auto* row = static_cast<const Uint8*>(s->pixels) + y * s->pitch;
        for (int x = area.x; x < area.x + area.w; ++x) {
            most = std::max({most, int{row[4 * x]}, int{row[4 * x + 1]}, int{row[4 * x + 2]}});
        }
    }
    SDL_FreeSurface(s);
    return most;
}

// A bright star drifting behind the story's panel stood beside a 、 and read as 、、 on a phone.
// The panel under the text must dim the stars to under half the text's white. Measured in
// the panel's empty lower part (the same glass as under the two lines), at frames where bright
// stars pass behind it. The fluttering light crosses the tap hint at frame 180: behind its
// plate nothing there may outshine the hint's own letters (235 at most).
TEST_F(ScreenshotTest, StarsBehindTheStoryCannotPassForText) {
    const SDL_Rect underText{60, 380, 380, 290};  // of 500 x 888: the panel below the lines
    const SDL_Rect hintRow{144, 715, 270, 40};
    for (int frame : {60, 180, 300}) {
        const fs::path png = dir_ / ("story" + std::to_string(frame) + ".png");
        cf::testing::RunResult r = run("--scene prologue --set Lang=1 --frames 300 --screenshot " +
                                       png.string() + " --at-frame " + std::to_string(frame));
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_LT(brightest(png, underText), 128) << "frame " << frame;  // under half the white
        EXPECT_GE(brightest(png, {40, 280, 420, 70}), 250) << "the first line is drawn white";
        EXPECT_LE(brightest(png, hintRow), 237) << "frame " << frame << ": a light over the hint";
    }
}

TEST_F(ScreenshotTest, BadScreenshotFlagsAreUsageErrors) {
    const char* cases[] = {
        "--scene Gallery --frames 2 --at-frame 1",                     // without a file
        "--scene Gallery --frames 2 --screenshot x.png --at-frame 0",  // counts from 1
        "--scene Gallery --frames 2 --screenshot x.png --at-frame 3",  // after the end
        "--scene Gallery --frames 2 --screenshot x.png --at-frame one",
    };
    for (const char* args : cases) {
        cf::testing::RunResult r = run(args);
        EXPECT_EQ(r.code, 2) << args;
        EXPECT_NE(r.err.find("curvefire:"), std::string::npos) << args;
    }
}

}  // namespace
