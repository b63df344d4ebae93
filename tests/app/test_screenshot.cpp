// The headless screenshot of the Gallery: a PNG drawn by the window's path, and the Japanese
// paragraph laid out at allowed breaks (read back from the dump of the laid-out lines).
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "app/binary_run.h"
#include "japanese_line_rule.h"

namespace fs = std::filesystem;

namespace {

class ScreenshotTest : public cf::testing::BinaryRun<> {};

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
        joined += line;
    }
    cf::testing::expectJapaneseBreaks(lines.get<std::vector<std::string>>());
    EXPECT_EQ(joined, f["text"].get<std::string>()) << "nothing lost or added";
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
