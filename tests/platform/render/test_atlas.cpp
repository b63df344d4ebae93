/*
 * Tests the sprite atlas in two settings: the game's own art folder, built once and shared by a
 * suite, and small manifests written to a scratch folder. The shared suite gets sprites by name,
 * then reads the pixels behind their rectangles to check colour, rotation and packing. The scratch
 * suite writes its drawings and atlas.json before it builds, then checks sizes, pivots, error
 * messages, lookup hints and what is left after a failed rebuild. A turned picture's frames are
 * reached as name@k or by index from the first frame, and several checks rely on both giving the
 * same sprite.
 */
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "platform/render/atlas.h"
#include "platform/scratch_dir.h"

namespace cf {
namespace {

using testing::ScratchDir;
using testing::writeFile;

const std::filesystem::path kArt = std::filesystem::path(CURVEFIRE_ASSET_DIR) / "art";

// With int channels a failed comparison prints numbers, where Uint8 values would print as
// characters.
struct Rgba {
    int r, g, b, a;
};

// Steps down by pitch, the bytes in a row, because a row may be padded beyond its w * 4 bytes of
// pixels. Nothing here checks x and y, so the caller must keep them inside the surface.
Rgba pixel(const SDL_Surface* s, int x, int y) {
    const auto* p = static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * 4;
    return {p[0], p[1], p[2], p[3]};  // RGBA32 is bytes R, G, B, A in memory
}

// Alpha-weighted second moments about the sprite centre: which way the shape is stretched.
struct Moments {
    // A wide shape has a large xx and a tall one a large yy. The sign of xy gives the diagonal:
    // with y down, positive means stretched from upper left to lower right.
    double xx = 0, yy = 0, xy = 0;
};

// The sums are not divided by the total alpha, so they grow with the sprite's area and opacity.
// Compare them within one sprite, or look at the sign, but not at sizes across sprites.
Moments moments(const SDL_Surface* s, const SDL_Rect& r) {
    Moments m;
    const double cx = r.w / 2.0, cy = r.h / 2.0;
    for (int y = 0; y < r.h; ++y) {
        for (int x = 0; x < r.w; ++x) {
            const double a = pixel(s, r.x + x, r.y + y).a;
            // The half moves the sample to the pixel's centre. In a sprite 10 wide, x = 0 gives
            // -4.5 and x = 9 gives 4.5, so a mirrored shape cancels out in xy instead of leaning
            // to one side.
            const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
            m.xx += a * dx * dx;
            m.yy += a * dy * dy;
            m.xy += a * dx * dy;
        }
    }
    return m;
}

// The game's atlas, built once: rasterising everything takes a noticeable fraction of a second.
class GameAtlas : public ::testing::Test {
protected:
    // Every test of the suite reads this same atlas, so a test that changes it affects the ones
    // that run after it.
    static void SetUpTestSuite() {
        atlas_ = std::make_unique<Atlas>();
        atlas_->build(kArt, 1.0f);
    }
    static void TearDownTestSuite() { atlas_.reset(); }
    static std::unique_ptr<Atlas> atlas_;
};
std::unique_ptr<Atlas> GameAtlas::atlas_;

TEST_F(GameAtlas, EveryManifestEntryIsThereWithItsSizeAndFrames) {
    const auto manifest = nlohmann::json::parse(testing::readFile(kArt / "atlas.json"));
    std::vector<std::string> palettes;
    for (const auto& [name, colours] : manifest["palettes"].items()) palettes.push_back(name);

    // Holds base names without any @k, since names() is expected to list a turned picture once and
    // not once per frame.
    std::set<std::string> expected;
    for (const auto& entry : manifest["pictures"]) {
        const std::string name = entry["name"];
        std::vector<std::string> variants;
        if (entry.contains("variants")) {
            // The word "all" stands for every palette in the manifest; otherwise the entry lists
            // its own. Either way the loop runs over a temporary array, which the range-for keeps
            // alive until it ends.
            for (const auto& p :
                 entry["variants"] == "all" ? nlohmann::json(palettes) : entry["variants"]) {
                variants.push_back(name + "_" + p.get<std::string>());
            }
        } else {
            variants.push_back(name);
        }
        // An entry without "rotations" counts as one frame.
        const int frames = entry.value("rotations", 1);
        for (const std::string& v : variants) {
            SCOPED_TRACE(v);
            expected.insert(v);
            const AtlasSprite* base = atlas_->find(v);
            ASSERT_NE(base, nullptr);
            EXPECT_EQ(base->frames, frames);
            // The manifest's sizes can be compared directly because the suite builds at scale 1
            // and the base sprite is the unturned frame.
            EXPECT_EQ(base->rect.w, entry["w"].get<int>());
            EXPECT_EQ(base->rect.h, entry["h"].get<int>());
            if (frames == 1) {
                // A picture with a single frame has no @0 alias; it is found by its plain name
                // alone.
                EXPECT_EQ(atlas_->find(v + "@0"), nullptr);
                continue;
            }
            for (int k = 0; k < frames; ++k) {
                const AtlasSprite* frame = atlas_->find(v + "@" + std::to_string(k));
                ASSERT_NE(frame, nullptr) << "frame " << k;
                EXPECT_EQ(frame->frame, k);
                EXPECT_EQ(frame, base + k);  // contiguous, so callers may index from the base
            }
            EXPECT_EQ(atlas_->find(v + "@0"), base);
            // Frame numbers run from 0 to frames - 1, so one past the end must be unknown and not
            // run on into the next picture.
            EXPECT_EQ(atlas_->find(v + "@" + std::to_string(frames)), nullptr);
        }
    }
    const std::vector<std::string> names = atlas_->names();
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), expected);
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    // Compares vectors, so the static list must match in order as well as in content.
    EXPECT_EQ(Atlas::pictureNames(kArt), names) << "the loader's list of names differs";
    EXPECT_EQ(atlas_->find("no_such_picture"), nullptr);
}

TEST_F(GameAtlas, HasThePicturesTheGameAsksFor) {
    for (const char* name :
         {"bullet_round_red", "bullet_rice_blue@63", "bullet_star_green", "bullet_square_white",
          "ship", "rose_0", "rose_4", "stars_0", "stars_1", "badge_cleared", "badge_playable",
          "badge_locked", "laser", "laser_warning", "panel", "button", "button_pressed", "particle",
          "white"}) {
        EXPECT_NE(atlas_->find(name), nullptr) << name;
    }
    EXPECT_GT(atlas_->find("panel")->border, 0);
    // The white square is opaque white everywhere, for UI rectangles and fades.
    const AtlasSprite* white = atlas_->find("white");
    for (int y = 0; y < white->rect.h; ++y) {
        for (int x = 0; x < white->rect.w; ++x) {
            const Rgba p = pixel(atlas_->surface(), white->rect.x + x, white->rect.y + y);
            // Stops at the first wrong pixel instead of reporting each one.
            ASSERT_EQ(std::tie(p.r, p.g, p.b, p.a), std::make_tuple(255, 255, 255, 255));
        }
    }
}

TEST_F(GameAtlas, ColourVariantsAreBakedIn) {
    const SDL_Surface* s = atlas_->surface();
    // Uses the result of find unchecked, so the name must exist in the atlas.
    auto centre = [&](const char* name) {
        const SDL_Rect r = atlas_->find(name)->rect;
        return pixel(s, r.x + r.w / 2, r.y + r.h / 2);
    };
    const Rgba red = centre("bullet_round_red"), blue = centre("bullet_round_blue");
    EXPECT_EQ(red.a, 255);
    EXPECT_EQ(blue.a, 255);
    // The centre may be shaded, so the checks ask for a clear lead of one channel over another and
    // not for an exact colour.
    EXPECT_GT(red.r, red.b + 20);
    EXPECT_GT(blue.b, blue.r + 20);
    EXPECT_GT(red.r, blue.r);
    EXPECT_GT(blue.b, red.b);
}

TEST_F(GameAtlas, PreRotatedFramesTurnTheShapeCounterClockwise) {
    const SDL_Surface* s = atlas_->surface();
    const AtlasSprite* upright = atlas_->find("bullet_rice_blue");
    // With 64 frames each step is 360 / 64 = 5.625°, so 90° is frame 16 and 45° is frame 8.
    const AtlasSprite* quarter = atlas_->findRotated("bullet_rice_blue", 90.0f);
    const AtlasSprite* eighth = atlas_->findRotated("bullet_rice_blue", 45.0f);
    ASSERT_EQ(quarter, atlas_->find("bullet_rice_blue@16"));
    ASSERT_EQ(eighth, atlas_->find("bullet_rice_blue@8"));

    EXPECT_GT(upright->rect.h, upright->rect.w);
    EXPECT_GT(quarter->rect.w, quarter->rect.h);
    const Moments m0 = moments(s, upright->rect), m16 = moments(s, quarter->rect);
    // The sprite's box could be right while the drawing in it is not turned, so the moments check
    // that the pixels themselves changed from tall to wide.
    EXPECT_GT(m0.yy, 2 * m0.xx);
    EXPECT_GT(m16.xx, 2 * m16.yy);
    // Turned 45° counter-clockwise the tip leans up-left: with y down, x and y grow together.
    EXPECT_GT(moments(s, eighth->rect).xy, 0.0);
}

TEST_F(GameAtlas, FindRotatedRoundsToTheNearestFrameAndWraps) {
    const AtlasSprite* base = atlas_->find("bullet_rice_red");
    struct Case {
        float degrees;
        int frame;
    };
    // Steps are 5.625°, so the first boundary is at 2.8125°: 2.8 stays at 0 and 2.9 goes to 1.
    // Angles wrap both ways: 450 is 90, and -90 is 270, or 270 / 5.625 = 48. 359 / 5.625 is 63.8,
    // which rounds to 64 and must wrap to 0, not run past the last frame.
    for (const Case c : {Case{0.0f, 0},
                         {2.8f, 0},
                         {2.9f, 1},
                         {90.0f, 16},
                         {450.0f, 16},
                         {-90.0f, 48},
                         {-2.9f, 63},
                         {359.0f, 0},
                         {-720.0f, 0}}) {
        EXPECT_EQ(atlas_->findRotated("bullet_rice_red", c.degrees), base + c.frame) << c.degrees;
    }
    // Pictures without frames come back as they are, whatever the angle.
    EXPECT_EQ(atlas_->findRotated("bullet_round_red", 77.0f), atlas_->find("bullet_round_red"));
    EXPECT_EQ(atlas_->findRotated("nothing", 10.0f), nullptr);
}

TEST_F(GameAtlas, SymmetricShapesShareFrames) {
    // A square looks the same every 90°, so frame 16 of 64 is frame 0 again, frame 1 is not.
    const AtlasSprite* square = atlas_->find("bullet_square_cyan");
    // Equal rectangles mean both frames use the same pixels of the atlas, not two copies that look
    // alike.
    EXPECT_TRUE(SDL_RectEquals(&square[16].rect, &square[0].rect));
    EXPECT_FALSE(SDL_RectEquals(&square[1].rect, &square[0].rect));
}

TEST_F(GameAtlas, SpritesDoNotOverlapAndStayInside) {
    const SDL_Surface* s = atlas_->surface();
    std::vector<SDL_Rect> rects;
    for (const std::string& name : atlas_->names()) {
        const AtlasSprite* base = atlas_->find(name);
        // Takes the turned frames too, by index from the base, since names() gives just the base
        // names.
        for (int k = 0; k < base->frames; ++k) rects.push_back(base[k].rect);
    }
    for (std::size_t i = 0; i < rects.size(); ++i) {
        const SDL_Rect& a = rects[i];
        ASSERT_TRUE(a.x >= 0 && a.y >= 0 && a.x + a.w <= s->w && a.y + a.h <= s->h);
        for (std::size_t j = i + 1; j < rects.size(); ++j) {
            const SDL_Rect& b = rects[j];
            if (SDL_RectEquals(&a, &b)) continue;  // shared frames of a symmetric shape
            // Touching edges do not count as an intersection: a sprite at x = 0 with width 10 may
            // have a neighbour at x = 10.
            ASSERT_FALSE(SDL_HasIntersection(&a, &b))
                << a.x << "," << a.y << " " << a.w << "×" << a.h << " and " << b.x << "," << b.y
                << " " << b.w << "×" << b.h;
        }
    }
    EXPECT_LE(s->w, 4096);
    EXPECT_LE(s->h, 4096);
    // The pixel helper depends on this format, as it reads four bytes per pixel in the order R, G,
    // B, A.
    EXPECT_EQ(s->format->format, static_cast<Uint32>(SDL_PIXELFORMAT_RGBA32));
}

// Writes the atlas over the night background for looking at:
// test_platform --gtest_also_run_disabled_tests --gtest_filter='*DISABLED_SavesPng*'
TEST_F(GameAtlas, DISABLED_SavesPng) {
    const char* env = std::getenv("CURVEFIRE_ATLAS_PNG");
    const std::string path = env ? env : "/tmp/curvefire_atlas.png";
    SDL_Surface* s = atlas_->surface();
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, s->w, s->h, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(out, nullptr, SDL_MapRGBA(out->format, 7, 10, 26, 255));
    // Blending lets the background show through the transparent parts. The mode is set to none
    // afterwards because the surface belongs to the atlas the whole suite shares.
    SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_BLEND);
    SDL_BlitSurface(s, nullptr, out, nullptr);
    SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_NONE);
    EXPECT_EQ(IMG_SavePNG(out, path.c_str()), 0) << IMG_GetError();
    SDL_FreeSurface(out);
}

// Small hand-made manifests in a scratch folder.
class SmallAtlas : public ::testing::Test {
protected:
    void write(const std::string& file, const std::string& text) {
        writeFile(dir_.path() / file, text);
    }
    void SetUp() override {
        // The ellipse is centred on the origin and touches all four sides of its 10 by 20 view
        // box. #COLOR1 is a placeholder that a palette fills in. The XML declaration and the
        // comment make the loader find the svg element further down.
        write("dot.svg",
              "<?xml version=\"1.0\"?>\n<!-- a dot -->\n"
              "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"-5 -10 10 20\">"
              "<ellipse rx=\"5\" ry=\"10\" fill=\"#COLOR1\"/></svg>");
    }
    ScratchDir dir_;
};

TEST_F(SmallAtlas, ScaleMultipliesSizesAndTurnsThePivot) {
    write("atlas.json", R"({
        "palettes": {"red": {"COLOR1": "#ff0000"}},
        "pictures": [{"name": "dot", "svg": "dot.svg", "w": 10, "h": 20, "palette": "red",
                      "rotations": 4, "pivot": [0.5, 0.0], "border": 3}]})");
    Atlas atlas;
    // At scale 2 the 10 by 20 picture becomes 20 by 40 and its border of 3 becomes 6. Four
    // rotations are 90° apart, so frame 1 swaps the sides to 40 by 20.
    atlas.build(dir_.path(), 2.0f);
    EXPECT_EQ(atlas.scale(), 2.0f);
    const AtlasSprite* dot = atlas.find("dot");
    ASSERT_NE(dot, nullptr);
    EXPECT_EQ(dot->rect.w, 20);
    EXPECT_EQ(dot->rect.h, 40);
    EXPECT_EQ(dot->border, 6);
    EXPECT_EQ(dot[1].rect.w, 40);
    EXPECT_EQ(dot[1].rect.h, 20);
    // The top-middle pivot, turned a quarter counter-clockwise, ends at the left middle.
    EXPECT_FLOAT_EQ(dot[0].pivot.x, 0.5f);
    EXPECT_FLOAT_EQ(dot[0].pivot.y, 0.0f);
    // Each quarter turn takes a pivot (x, y) to (y, 1 - x), so the four frames have (0.5, 0), (0,
    // 0.5), (0.5, 1) and (1, 0.5).
    EXPECT_NEAR(dot[1].pivot.x, 0.0f, 1e-6);
    EXPECT_NEAR(dot[1].pivot.y, 0.5f, 1e-6);
    EXPECT_NEAR(dot[2].pivot.y, 1.0f, 1e-6);
    EXPECT_NEAR(dot[3].pivot.x, 1.0f, 1e-6);
    const Rgba c = pixel(atlas.surface(), dot->rect.x + 10, dot->rect.y + 20);
    EXPECT_EQ(std::tie(c.r, c.g, c.b, c.a), std::make_tuple(255, 0, 0, 255));
}

TEST_F(SmallAtlas, BadFilesAreReportedByName) {
    write("garbage.svg", "this is not a picture");
    write("square.svg",
          "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 10 10\"><rect width=\"10\" "
          "height=\"10\" fill=\"#COLOR1\"/></svg>");
    write("novb.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"><rect/></svg>");
    const std::string palettes = R"("palettes": {"red": {"COLOR1": "#ff0000"}},)";
    // Wraps the given fields in an otherwise valid one-picture manifest, so each case built with
    // it fails because of those fields or the drawing they name.
    auto one = [&](const std::string& fields) {
        return "{" + palettes + R"("pictures": [{"name": "p", )" + fields + "}]}";
    };
    struct Case {
        std::string manifest;
        std::string file;     // the message names this file
        std::string problem;  // and says this
    };
    // Some cases fail on the manifest and some on the drawing, and the message must name whichever
    // file is at fault. For example, dot.svg without a palette leaves #COLOR1 unfilled, and the
    // square's 10 by 10 view box does not fit a 10 by 20 picture.
    const std::vector<Case> cases = {
        {"{\"pictures\": [", "atlas.json", "JSON"},
        {one(R"("svg": "dot.svg", "w": 10, "h": 20, "pivot": [1e999, 0])"),
         "atlas.json:1:", "number overflow"},
        {one(R"("svg": "dot.svg", "h": 20, "palette": "red")"), "atlas.json", "\"w\""},
        {one(R"("svg": "dot.svg", "w": 10, "h": 20, "variants": ["teal"])"), "atlas.json", "teal"},
        {one(R"("svg": "dot.svg", "w": 10, "h": 20, "rotations": 6, "symmetry": 4)"), "atlas.json",
         "symmetry"},
        {one(R"("svg": "missing.svg", "w": 10, "h": 20, "palette": "red")"), "missing.svg", "open"},
        {one(R"("svg": "garbage.svg", "w": 10, "h": 20, "palette": "red")"), "garbage.svg", "svg"},
        {one(R"("svg": "novb.svg", "w": 10, "h": 20)"), "novb.svg", "viewBox"},
        {one(R"("svg": "dot.svg", "w": 10, "h": 20)"), "dot.svg", "#COLOR1"},
        {one(R"("svg": "square.svg", "w": 10, "h": 20, "palette": "red")"), "square.svg",
         "viewBox"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.manifest);
        write("atlas.json", c.manifest);
        Atlas atlas;
        // The JSON library's own exceptions do not derive from std::runtime_error, so one that
        // left build unconverted would miss this catch and fail the test.
        try {
            atlas.build(dir_.path(), 1.0f);
            ADD_FAILURE() << "built without complaint";
        } catch (const std::runtime_error& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find(c.file), std::string::npos) << message;
            EXPECT_NE(message.find(c.problem), std::string::npos) << message;
        }
    }
    Atlas none;
    EXPECT_THROW(none.build(dir_.path() / "nowhere", 1.0f), std::runtime_error);
}

TEST_F(SmallAtlas, FailedRebuildKeepsTheOldPictures) {
    write("atlas.json", R"({"palettes": {"red": {"COLOR1": "#ff0000"}},
        "pictures": [{"name": "dot", "svg": "dot.svg", "w": 10, "h": 20, "palette": "red"}]})");
    Atlas atlas;
    atlas.build(dir_.path(), 1.0f);
    // An array is valid JSON but not a manifest, so the rebuild fails after parsing has succeeded.
    write("atlas.json", "[]");
    EXPECT_THROW(atlas.build(dir_.path(), 1.0f), std::runtime_error);
    ASSERT_NE(atlas.find("dot"), nullptr);
    EXPECT_NE(atlas.surface(), nullptr);
    EXPECT_EQ(atlas.scale(), 1.0f);
}

TEST_F(SmallAtlas, HintedFindAnswersAsFindAfterMovesAndRebuilds) {
    // A hint left by any name (another picture, a frame of the same, an unknown one), in an atlas
    // since moved or rebuilt with its pictures in other places, must give what find gives.
    auto manifest = [&](const char* turned, const char* plain, int rotations) {
        auto picture = [](const char* name, int w, int h) {
            return nlohmann::json{
                {"name", name}, {"svg", "dot.svg"}, {"w", w}, {"h", h}, {"palette", "red"}};
        };
        nlohmann::json first = picture(turned, 10, 20);
        first["rotations"] = rotations;
        const nlohmann::json m = {{"palettes", {{"red", {{"COLOR1", "#ff0000"}}}}},
                                  {"pictures", {first, picture(plain, 5, 10)}}};
        write("atlas.json", m.dump());
    };
    // The list mixes names that exist with ones that do not, such as pip@0 while pip has a single
    // frame. A stale hint must not turn a missing name into a hit.
    const char* names[] = {"dot", "dot@0", "dot@3", "pip", "pip@0", "nothing"};
    manifest("dot", "pip", 4);
    Atlas built;
    built.build(dir_.path(), 1.0f);
    auto expectAnswersAsFind = [&](const Atlas& atlas, const char* when) {
        for (const char* from : names) {
            for (const char* to : names) {
                uint32_t hint = Atlas::kNoHint;
                // The hint always comes from built, even when another atlas is asked, so it may
                // point at a different picture there.
                built.find(from, hint);
                EXPECT_EQ(atlas.find(to, hint), atlas.find(to))
                    << when << ": " << from << ", " << to;
                // Asks once more with whatever hint the first lookup left behind.
                EXPECT_EQ(atlas.find(to, hint), atlas.find(to)) << when << ": " << to << " again";
            }
        }
        // A hint far beyond the number of sprites must be ignored, not used as an index.
        uint32_t far = 1u << 30;
        EXPECT_EQ(atlas.find("pip", far), atlas.find("pip")) << when;
    };
    expectAnswersAsFind(built, "built");
    Atlas moved = std::move(built);
    // Building into the moved-from atlas must work, and it gives built the same manifest as moved
    // for now.
    built.build(dir_.path(), 1.0f);  // the hints below are made by this one
    expectAnswersAsFind(moved, "moved");
    // Swaps the two names and doubles the frames for moved, while built keeps the old layout.
    // Hints from built now refer to other places, and dot@3 no longer exists in moved.
    manifest("pip", "dot", 8);
    moved.build(dir_.path(), 1.0f);
    ASSERT_EQ(moved.find("pip")->frames, 8);
    expectAnswersAsFind(moved, "rebuilt");
}

}  // namespace
}  // namespace cf
