/*
 * Checks the atlas cache from outside: which outcome a build reports, which files it leaves on
 * disk and what it logs. Each cache test starts from a fixture that writes a small art folder,
 * then builds atlases through a cache folder next to it. The expected atlas mostly comes from
 * Atlas::build, which bypasses the cache, and expectSame compares the two through the public
 * interface and pixel by pixel. The last test needs no art: it changes environment variables of
 * the whole process and puts them back at its end.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "platform/base/log.h"
#include "platform/render/atlas.h"
#include "platform/render/atlas_cache.h"
#include "platform/scratch_dir.h"

namespace cf {
namespace {

using testing::readFile;
using testing::ScratchDir;
using testing::writeFile;
using Outcome = AtlasCache::Outcome;

// Copies w * 4 bytes of each row, so the padding that the pitch may add is left out of the
// comparison. This relies on four bytes per pixel.
std::string pixelsOf(const Atlas& a) {
    const SDL_Surface* s = a.surface();
    std::string out;
    for (int y = 0; y < s->h; ++y) {
        out.append(static_cast<const char*>(s->pixels) + y * s->pitch, s->w * 4);
    }
    return out;
}

// A tuple gives the sprite an equality to test with. A field missing from this list is not
// compared, so a new field of AtlasSprite has to be added here.
auto fields(const AtlasSprite& s) {
    return std::make_tuple(s.rect.x, s.rect.y, s.rect.w, s.rect.h, s.frames, s.frame, s.pivot.x,
                           s.pivot.y, s.border, s.trim.x, s.trim.y, s.trim.w, s.trim.h);
}

// Everything a reader of the atlas can see is the same in both.
void expectSame(const Atlas& read, const Atlas& built) {
    EXPECT_EQ(read.scale(), built.scale());
    // These two are ASSERTs because the loops below index the atlas that was read by the sizes of
    // the built one. A failure leaves only this helper; the calling test goes on.
    ASSERT_EQ(read.names(), built.names());
    ASSERT_EQ(read.sprites().size(), built.sprites().size());
    for (size_t i = 0; i < built.sprites().size(); ++i) {
        EXPECT_EQ(fields(read.sprites()[i]), fields(built.sprites()[i])) << "sprite " << i;
    }
    for (const std::string& name : built.names()) {
        ASSERT_NE(read.find(name), nullptr) << name;
        // The two atlases hold their sprites in separate arrays, so pointers cannot be compared
        // directly. The distance from each array's start is the sprite's index, which must agree.
        EXPECT_EQ(read.find(name) - read.sprites().data(),
                  built.find(name) - built.sprites().data())
            << name;
        EXPECT_EQ(read.findRotated(name, 90) - read.sprites().data(),
                  built.findRotated(name, 90) - built.sprites().data())
            << name;
        // A hint from the other atlas, and the one this atlas leaves, give the same answer.
        uint32_t hint = Atlas::kNoHint;
        built.find(name, hint);
        for (int again = 0; again < 2; ++again) EXPECT_EQ(read.find(name, hint), read.find(name));
    }
    // Compared inside EXPECT_TRUE, since EXPECT_EQ would print both images as strings on a
    // failure.
    EXPECT_TRUE(pixelsOf(read) == pixelsOf(built)) << "the pixels differ";
}

// A small art folder (two colours of a pre-rotated, sliced picture and a second picture) and
// a cache folder beside it.
class AtlasCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        art_ = dir_.path() / "art";
        std::filesystem::create_directories(art_);
        writeFile(art_ / "dot.svg",
                  "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"-5 -10 10 20\">"
                  "<ellipse rx=\"5\" ry=\"10\" fill=\"#COLOR1\"/></svg>");
        writeFile(art_ / "box.svg",
                  "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 10 10\">"
                  "<rect x=\"2\" y=\"2\" width=\"6\" height=\"6\" fill=\"#0000ff\"/></svg>");
        writeFile(art_ / "atlas.json", R"({
            "palettes": {"red": {"COLOR1": "#ff0000"}, "teal": {"COLOR1": "#00c0c0"}},
            "pictures": [
                {"name": "dot", "svg": "dot.svg", "w": 10, "h": 20, "variants": "all",
                 "rotations": 8, "symmetry": 2, "pivot": [0.5, 0.2]},
                {"name": "box", "svg": "box.svg", "w": 12, "h": 12, "border": 3}]})");
        // Done last, so that logged() finds only lines written by the test body.
        Log::clearLines();
    }
    // Each call makes a new AtlasCache, so the object itself carries nothing from one build to the
    // next.
    Outcome build(Atlas& atlas, float scale = 1.0f) {
        return AtlasCache(dir_.path() / "cache").build(atlas, art_, scale);
    }
    std::filesystem::path file(float scale = 1.0f) const {
        return AtlasCache(dir_.path() / "cache").fileFor(scale);
    }
    bool logged(const std::string& part) const {
        for (const std::string& line : Log::lines()) {
            if (line.find(part) != std::string::npos) return true;
        }
        return false;
    }

    ScratchDir dir_;
    std::filesystem::path art_;
};

TEST_F(AtlasCacheTest, ASecondStartReadsTheSameAtlasBack) {
    Atlas first;
    ASSERT_EQ(build(first), Outcome::Built);
    ASSERT_TRUE(std::filesystem::exists(file()));
    Atlas second;
    ASSERT_EQ(build(second), Outcome::Read);
    Atlas reference;
    // Built without the cache, so a mistake made alike in writing and reading would still show
    // against it.
    reference.build(art_, 1.0f);
    expectSame(second, reference);
    expectSame(first, reference);
    // The same atlas makes the same file, byte for byte.
    const std::string kept = readFile(file());
    // With the file left in place the third build would be Read and write nothing to compare.
    std::filesystem::remove(file());
    Atlas third;
    ASSERT_EQ(build(third), Outcome::Built);
    EXPECT_TRUE(readFile(file()) == kept);
}

TEST_F(AtlasCacheTest, ChangedPicturesOrScaleAreBuiltAgain) {
    Atlas atlas;
    ASSERT_EQ(build(atlas), Outcome::Built);
    struct Change {
        const char* what;
        std::function<void()> make;
        float scale;
    };
    // The changes add up: none is undone before the next. The scale comes last because the final
    // check needs the file for 1.0 to match the art as it then stands.
    const std::vector<Change> changes = {
        {"an SVG's colour",
         [&] {
             std::string svg = readFile(art_ / "box.svg");
             // The new colour is as long as the old one, so the file's size stays the same and
             // only its contents tell the change.
             svg.replace(svg.find("#0000ff"), 7, "#00ff00");
             writeFile(art_ / "box.svg", svg);
         },
         1.0f},
        {"the manifest",
         [&] {
             std::string m = readFile(art_ / "atlas.json");
             m.replace(m.find("\"border\": 3"), 11, "\"border\": 2");
             writeFile(art_ / "atlas.json", m);
         },
         1.0f},
        {"a new file in the art folder", [&] { writeFile(art_ / "spare.svg", "<svg/>"); }, 1.0f},
        {"the scale", [] {}, 1.5f},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        c.make();
        Atlas rebuilt;
        EXPECT_EQ(build(rebuilt, c.scale), Outcome::Built);
        Atlas reference;
        reference.build(art_, c.scale);
        expectSame(rebuilt, reference);
        Atlas again;
        // A second build with nothing changed must be Read, which shows that the rebuilt atlas
        // replaced the outdated file.
        EXPECT_EQ(build(again, c.scale), Outcome::Read);
    }
    // Each scale keeps its own file: going back to the first costs nothing.
    Atlas back;
    EXPECT_EQ(build(back, 1.0f), Outcome::Read);
}

// A window resized again and again: only the scales used last keep their files, the one used
// most lately among them even if it was made first.
TEST_F(AtlasCacheTest, OnlyTheScalesUsedLastAreKept) {
    const float scales[] = {1.0f, 1.25f, 1.5f, 1.75f, 2.0f, 2.25f};
    for (float s : scales) {
        Atlas atlas;
        build(atlas, s);
    }
    // Lists the scales whose file exists, in the fixed order of this loop and not in the order of
    // use.
    auto kept = [&] {
        std::vector<float> out;
        for (float s : {1.0f, 1.25f, 1.5f, 1.75f, 2.0f, 2.25f, 2.5f}) {
            if (std::filesystem::exists(file(s))) out.push_back(s);
        }
        return out;
    };
    EXPECT_EQ(kept(), (std::vector<float>{1.5f, 1.75f, 2.0f, 2.25f}));
    Atlas reused;
    // Reading counts as use. Before it the order from oldest is 1.5, 1.75, 2.0, 2.25; after it
    // 1.75 is the oldest, so building 2.5 removes that one and 1.5 stays.
    EXPECT_EQ(build(reused, 1.5f), Outcome::Read);
    Atlas larger;
    EXPECT_EQ(build(larger, 2.5f), Outcome::Built);
    EXPECT_EQ(kept(), (std::vector<float>{1.5f, 2.0f, 2.25f, 2.5f}));
    EXPECT_TRUE(logged("removed the atlas of a scale not used lately"));
}

TEST_F(AtlasCacheTest, ADamagedFileIsIgnoredAndWrittenAgain) {
    Atlas atlas;
    ASSERT_EQ(build(atlas), Outcome::Built);
    const std::string good = readFile(file());
    Atlas reference;
    reference.build(art_, 1.0f);
    struct Damage {
        const char* what;
        std::string contents;
    };
    // Flipping one bit with XOR changes the byte whatever its value, and keeps the file's length.
    auto flipped = [&](size_t at) {
        std::string s = good;
        s[at] = static_cast<char>(s[at] ^ 0x40);
        return s;
    };
    // The offsets follow the file's layout: bytes 2 and 40 and the third from the end must lie in
    // the parts their labels name. If the layout changes, check them again.
    const std::vector<Damage> damages = {
        {"empty", ""},
        {"cut short in the header", good.substr(0, 12)},
        {"cut short in the pixels", good.substr(0, good.size() - 100)},
        {"a pixel changed", flipped(good.size() - 3)},
        {"a sprite's rectangle changed", flipped(40)},
        {"another file format", flipped(2)},
        {"trailing bytes", good + "extra"},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        writeFile(file(), d.contents);
        Atlas rebuilt;
        ASSERT_EQ(build(rebuilt), Outcome::Built);
        expectSame(rebuilt, reference);
        EXPECT_TRUE(readFile(file()) == good) << "not written again";
    }
    EXPECT_TRUE(logged("is damaged"));
}

TEST_F(AtlasCacheTest, AnUnwritableCacheOnlyCostsTheTime) {
    // A file where the cache folder should be: nothing can be kept there.
    writeFile(dir_.path() / "cache", "in the way");
    Atlas atlas;
    // The outcome is still Built when the file cannot be stored; the log line is what tells the
    // difference.
    EXPECT_EQ(build(atlas), Outcome::Built);
    EXPECT_NE(atlas.find("dot_red"), nullptr);
    EXPECT_TRUE(logged("not kept"));
}

TEST(UserCacheFolder, FollowsXdgThenHome) {
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    // Copied before the first setenv, which may invalidate the pointers from getenv. After this,
    // xdg and home serve only to tell whether each variable was set.
    const std::string savedXdg = xdg ? xdg : "", savedHome = home ? home : "";
    setenv("XDG_CACHE_HOME", "/tmp/xdg", 1);
    EXPECT_EQ(userCacheFolder(), std::filesystem::path("/tmp/xdg/curvefire"));
    // An empty value counts as unset, so the folder under HOME is used.
    setenv("XDG_CACHE_HOME", "", 1);
    setenv("HOME", "/home/player", 1);
    EXPECT_EQ(userCacheFolder(), std::filesystem::path("/home/player/.cache/curvefire"));
    unsetenv("XDG_CACHE_HOME");
    unsetenv("HOME");
    // With neither variable set the result is an empty path.
    EXPECT_EQ(userCacheFolder(), std::filesystem::path());
    // Both variables are unset by now, so one that was missing at the start needs no restoring.
    if (xdg) setenv("XDG_CACHE_HOME", savedXdg.c_str(), 1);
    if (home) setenv("HOME", savedHome.c_str(), 1);
}

}  // namespace
}  // namespace cf
