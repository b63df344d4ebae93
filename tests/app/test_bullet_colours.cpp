// What sets the ship's hit point and the white bullets apart, read from the shipped pictures and
// every stage's templates: the hit point's ring has a hue that no bullet of any stage has, and
// white bullets glow in a colour that the background stars lack.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Reads the asset folder's JSON and SVG files directly and compares colours by their hue angle.
// `paletteTints` maps palette names to tints, `collect` walks each stage template and the prefabs
// it names to list the tinted sprites, and `svgColours` pulls paint colours out of a picture by
// pattern. The tests then hold those lists apart with `hueApart` limits in degrees. One set of
// seen prefabs is shared by all stages, so a prefab that several stages use is expanded once.
const fs::path kAssets = CURVEFIRE_ASSET_DIR;

struct Rgb {
    float r, g, b;
};

// Takes six hex digits with or without a leading '#': "#ff8000" gives r = 1, g = 128/255 and b =
// 0. The string must not be empty, since `front` needs a character.
Rgb fromHex(const std::string& hex) {
    const unsigned v = std::stoul(hex.substr(hex.front() == '#' ? 1 : 0), nullptr, 16);
    return {((v >> 16) & 255) / 255.0f, ((v >> 8) & 255) / 255.0f, (v & 255) / 255.0f};
}

// Black would divide by zero, so it returns 0 and counts as grey.
float saturation(Rgb c) {
    const float hi = std::max({c.r, c.g, c.b}), lo = std::min({c.r, c.g, c.b});
    return hi > 0 ? (hi - lo) / hi : 0;
}

// Degrees from 0 up to 360. A red that leans to blue comes out negative and is wrapped: (1, 0,
// 0.5) gives -0.5, then -30, then 330. Greys return 0, the same as pure red, so hue alone cannot
// tell them apart.
float hue(Rgb c) {
    const float hi = std::max({c.r, c.g, c.b}), lo = std::min({c.r, c.g, c.b});
    if (hi == lo) return 0;
    float h = hi == c.r   ? (c.g - c.b) / (hi - lo)
              : hi == c.g ? 2 + (c.b - c.r) / (hi - lo)
                          : 4 + (c.r - c.g) / (hi - lo);
    h *= 60;
    return h < 0 ? h + 360 : h;
}

// Takes the short way round the colour circle: hues 350 and 10 differ by 340, and the result is
// 360 - 340 = 20.
float hueApart(Rgb a, Rgb b) {
    const float d = std::fabs(hue(a) - hue(b));
    return std::min(d, 360 - d);
}

std::string fileText(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Every colour an SVG paints with.
std::vector<Rgb> svgColours(const fs::path& p) {
    const std::string text = fileText(p);
    static const std::regex colour(R"re((?:fill|stop-color)="(#[0-9a-fA-F]{6})")re");
    std::vector<Rgb> out;
    for (std::sregex_iterator it(text.begin(), text.end(), colour), end; it != end; ++it) {
        out.push_back(fromHex((*it)[1]));
    }
    return out;
}

// A bullet's picture as drawn: its palette's tint, times the renderer's colour.
struct Drawn {
    std::string sprite;
    Rgb colour;
};

void collect(const json& j, const std::map<std::string, Rgb>& palettes, std::vector<Drawn>& out,
             std::set<std::string>& seen) {
    if (j.is_object()) {
        if (j.contains("prefab") && j["prefab"].is_string()) {
            const std::string name = j["prefab"];
            // The name goes into `seen` before its file is read, so prefabs that refer to
            // themselves or to each other end the recursion.
            if (seen.insert(name).second) {
                std::ifstream in(kAssets / "prefabs" / (name + ".json"));
                collect(json::parse(in), palettes, out, seen);
            }
        }
        const bool sprite = j.contains("type") && j["type"] == "SpriteRenderer";
        if (sprite && j.contains("sprite")) {
            const std::string name = j["sprite"]["sprite"];
            // The palette is what follows the last underscore: "orb_big_red" looks up "red". Names
            // without an underscore or with an unknown ending are left out.
            const auto cut = name.rfind('_');
            const auto palette =
                cut == std::string::npos ? palettes.end() : palettes.find(name.substr(cut + 1));
            if (palette != palettes.end()) {
                Rgb c = palette->second;
                // The product can shift the hue, so the tint alone would not do: (1, 0.5, 0) has
                // hue 30, but times (0.5, 1, 1) it is (0.5, 0.5, 0) with hue 60.
                if (j.contains("color")) {
                    c = {c.r * j["color"][0].get<float>(), c.g * j["color"][1].get<float>(),
                         c.b * j["color"][2].get<float>()};
                }
                out.push_back({name, c});
            }
        }
        for (const auto& [key, value] : j.items()) collect(value, palettes, out, seen);
    } else if (j.is_array()) {
        for (const json& v : j) collect(v, palettes, out, seen);
    }
}

std::map<std::string, Rgb> paletteTints() {
    std::ifstream in(kAssets / "art" / "atlas.json");
    const json atlas = json::parse(in);
    std::map<std::string, Rgb> out;
    for (const auto& [name, p] : atlas["palettes"].items()) out[name] = fromHex(p["COLOR1"]);
    return out;
}

TEST(BulletColours, NoStagesBulletSharesTheHitPointsHue) {
    const std::map<std::string, Rgb> palettes = paletteTints();
    std::vector<Drawn> drawn;
    std::set<std::string> seen;
    int stages = 0;
    for (const auto& entry : fs::directory_iterator(kAssets / "prefabs" / "stages")) {
        std::ifstream in(entry.path());
        collect(json::parse(in), palettes, drawn, seen);
        ++stages;
    }
    // Without these floors, a nearly empty folder would let the loop at the end pass having
    // compared next to nothing.
    EXPECT_GE(stages, 25);
    ASSERT_GT(drawn.size(), 25u);
    // The ring is the dot's most saturated bright colour; its outline is dark, as no bullet's
    // edge is.
    std::vector<Rgb> dot = svgColours(kAssets / "art" / "hit_dot.svg");
    auto bright = [](Rgb c) { return std::max({c.r, c.g, c.b}) > 0.5f; };
    // Dark colours score -1, below any saturation, so a strongly coloured dark outline cannot be
    // taken for the ring.
    const Rgb ring = *std::max_element(dot.begin(), dot.end(), [&](Rgb a, Rgb b) {
        return (bright(a) ? saturation(a) : -1) < (bright(b) ? saturation(b) : -1);
    });
    EXPECT_GT(saturation(ring), 0.6);
    EXPECT_TRUE(std::any_of(dot.begin(), dot.end(), [](Rgb c) {
        return std::max({c.r, c.g, c.b}) < 0.1f;
    }));
    for (const Drawn& d : drawn) {
        EXPECT_GE(hueApart(d.colour, ring), 30) << d.sprite << " is drawn in the hit point's hue";
    }
}

TEST(BulletColours, WhiteBulletsGlowInAColourTheStarsLack) {
    const Rgb glow = paletteTints().at("white");
    EXPECT_GT(saturation(glow), 0.4) << "a white bullet's glow must be a colour";
    for (const char* tile : {"stars_0.svg", "stars_1.svg"}) {
        for (Rgb star : svgColours(kAssets / "art" / tile)) {
            // A pale star's hue says little, and a pure white one would count as red.
            if (saturation(star) < 0.15f) continue;  // white and near-white stars
            EXPECT_GE(hueApart(glow, star), 45) << tile;
        }
    }
}

}  // namespace
