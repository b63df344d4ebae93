#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "japanese_line_rule.h"
#include "platform/ui/fonts.h"
#include "platform/ui/text_layout.h"

namespace cf {
namespace {

// Every code point is 10 px wide: breaks become exact and easy to reason about.
size_t codePoints(std::string_view s) {
    size_t n = 0;
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}
float tenPerCodePoint(std::string_view s) { return 10.0f * static_cast<float>(codePoints(s)); }
const MeasureFn kFake = tenPerCodePoint;

std::vector<std::string> texts(const std::vector<LaidLine>& lines) {
    std::vector<std::string> out;
    for (const auto& l : lines) out.push_back(l.text);
    return out;
}

// Lines reassemble the text (less spaces dropped at line ends), fit, report their real width and
// respect the Japanese rules.
void expectGoodJapaneseLayout(const std::string& text, const std::vector<LaidLine>& lines,
                              float maxWidth, const MeasureFn& measure) {
    size_t pos = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        const LaidLine& line = lines[i];
        SCOPED_TRACE("line " + std::to_string(i) + " \"" + line.text + "\"");
        ASSERT_FALSE(line.text.empty());
        EXPECT_LE(line.width, maxWidth);
        EXPECT_EQ(line.width, measure(line.text));
        ASSERT_EQ(text.compare(pos, line.text.size(), line.text), 0) << "text lost or reordered";
        pos += line.text.size();
        while (text.compare(pos, 3, "\u3000") == 0) pos += 3;
    }
    EXPECT_EQ(pos, text.size());
    testing::expectJapaneseBreaks(texts(lines));
}

const std::vector<std::string> kJapanese = {
    "今日は「晴れ」です。ちょっと待ってー。",
    "「ねえ、ちょっと待って！」と彼女は言った。",
    "（注意）弾幕はゆっくり動く。よく見て、よけてください。",
    "ステージクリア！　スコアは…まあまあ、かな？",
    "『曲線』を描く弾が、画面いっぱいに広がっていく。キャッチーな動きだ。",
    "ショットボタンを押すと、自機の周りに小さなバリアが出る。",
};

TEST(BreakLines, JapaneseNeverBreaksBeforeClosingMarksOrAfterOpeningOnes) {
    // From just wider than the widest unbreakable cluster ("て！」", "ちょっ") to whole lines.
    for (const std::string& text : kJapanese) {
        for (float width = 40; width <= 300; width += 10) {
            SCOPED_TRACE(text + " @" + std::to_string(width));
            expectGoodJapaneseLayout(text, breakLines(text, width, kFake), width, kFake);
        }
    }
}

TEST(BreakLines, FillsEachLineGreedily) {
    struct Case {
        std::string text;
        float width;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        // Segments: 今|日|は|「晴|れ」|で|す。|ちょっ|と|待っ|てー。
        {"今日は「晴れ」です。ちょっと待ってー。",
         50,
         {"今日は「晴", "れ」です。", "ちょっと", "待ってー。"}},
        {"今日は「晴れ」です。ちょっと待ってー。",
         40,
         {"今日は", "「晴れ」", "です。", "ちょっと", "待っ", "てー。"}},
        // The space after "jumps" is not counted: "jumps over" fits 100 px exactly.
        {"The quick brown fox jumps over the lazy dog.",
         100,
         {"The quick", "brown fox", "jumps over", "the lazy", "dog."}},
        {"The quick brown fox jumps over the lazy dog.",
         99,
         {"The quick", "brown fox", "jumps", "over the", "lazy dog."}},
        {"a   b", 20, {"a", "b"}},
        {"a   b", 50, {"a   b"}},
        {"fits exactly", 120, {"fits exactly"}},
        {"fits exactly", 119.9f, {"fits", "exactly"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + " @" + std::to_string(c.width));
        const auto lines = breakLines(c.text, c.width, kFake);
        EXPECT_EQ(texts(lines), c.lines);
        for (const auto& line : lines) EXPECT_EQ(line.width, tenPerCodePoint(line.text));
    }
}

TEST(BreakLines, NewlinesEndLines) {
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"", {}},
        {"\n", {""}},
        {"a\nb", {"a", "b"}},
        {"a\n", {"a"}},
        {"a\n\nb", {"a", "", "b"}},
        {"a  \r\nb", {"a", "b"}},
        {"一行目\n二行目", {"一行目", "二行目"}},
        {"  indented\nx", {"  indented", "x"}},
        {"   ", {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto lines = breakLines(c.text, 1000, kFake);
        EXPECT_EQ(texts(lines), c.lines);
        for (const auto& line : lines) EXPECT_EQ(line.width, tenPerCodePoint(line.text));
    }
}

TEST(BreakLines, RunsWithoutOpportunitiesBreakBetweenCharacters) {
    struct Case {
        std::string text;
        float width;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        // No cut avoids a leading "ー", so the line is simply filled.
        {"ーーーーーー", 40, {"ーーーー", "ーー"}},
        // The greedy cut would start a line with ")" or end one with "(": cut one earlier.
        {"abcdefgh)ijk", 80, {"abcdefg", "h)ijk"}},
        {"abcdefg(hijk", 80, {"abcdefg", "(hijk"}},
        // Nor with small kana ("っ", "ャ").
        {"abcdefgっhijk", 70, {"abcdef", "gっhijk"}},
        {"abcdefgャhijk", 70, {"abcdef", "gャhijk"}},
        // A run cut by characters starts on a fresh line even if its first chunk would fit.
        {"a cde((((fg", 60, {"a", "cde", "((((fg"}},
        {"see https://example.com/averyveryverylongpathname now",
         100,
         {"see", "https://", "example.co", "m/", "averyveryv", "erylongpat", "hname now"}},
        // Grapheme clusters (e + combining acute) are never split.
        {"e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301",
         50,
         {"e\u0301e\u0301", "e\u0301e\u0301", "e\u0301e\u0301"}},
        // Narrower than one character: one per line, no endless loop.
        {"漢字 ab", 5, {"漢", "字", "a", "b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + " @" + std::to_string(c.width));
        EXPECT_EQ(texts(breakLines(c.text, c.width, kFake)), c.lines);
    }
}

// The renderer draws a run of ASCII letters and digits that fits as it stands, without a
// layout: the layout must agree, at the exact fit too.
TEST(BreakLines, ALetterAndDigitRunThatFitsIsOneLineAsItStands) {
    for (const std::string text : {"0", "29", "Stage1", "abcdefghij"}) {
        const float exact = tenPerCodePoint(text);
        for (float width : {exact, exact + 35}) {
            SCOPED_TRACE(text + " @" + std::to_string(width));
            const std::vector<LaidLine> lines = breakLines(text, width, kFake);
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0].text, text);
            EXPECT_EQ(lines[0].width, exact);
        }
    }
}

TEST(BreakLines, GivesPiecesBackWhenTheWholeLineMeasuresWider) {
    // Summed piece widths can underestimate a line (kerning or shaping across pieces). Model that
    // with 15 px extra for every space, plain or no-break, between two words.
    const MeasureFn wider = [](std::string_view s) {
        float w = tenPerCodePoint(s);
        for (size_t i = 1; i + 1 < s.size(); ++i) {
            if (s[i] == ' ' && s[i + 1] != ' ') w += 15;
            if (s.compare(i, 2, "\u00A0") == 0 && i + 2 < s.size()) w += 15;
        }
        return w;
    };
    struct Case {
        float width;
        std::vector<std::string> lines;
    };
    // "ab cd" sums to 50 but measures 65; "ab cd ef" sums to 80 but measures 110.
    for (const Case& c : {Case{50, {"ab", "cd", "ef"}}, Case{80, {"ab cd", "ef"}}}) {
        SCOPED_TRACE(c.width);
        const auto lines = breakLines("ab cd ef", c.width, wider);
        EXPECT_EQ(texts(lines), c.lines);
        for (const auto& line : lines) EXPECT_EQ(line.width, wider(line.text));
    }
    // A run cut by characters is measured as a whole too, so its reported width is the real one.
    for (const auto& line : breakLines("x\u00A0y\u00A0z\u00A0w", 40, wider)) {
        EXPECT_EQ(line.width, wider(line.text)) << line.text;
    }
}

TEST(LineBreakOpportunities, AreUtf8ByteOffsets) {
    struct Case {
        std::string text;
        std::vector<size_t> offsets;
    };
    const std::vector<Case> cases = {
        {"", {}},
        {"a b", {2}},
        {"今日は「晴れ」", {3, 6, 9, 15}},  // 今|日|は|「晴|れ」
        {"aあ b", {1, 5}},
        {"a😀あ", {1, 5}},      // the emoji is a surrogate pair in UTF-16 and 4 bytes in UTF-8
        {"あ\xFFい", {3, 4}},  // an invalid byte counts as one character
        {"a\nb", {2}},
        {"ちょっと", {9}},  // no break before small kana under the strict rules
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(lineBreakOpportunities(c.text), c.offsets);
    }
}

// ---- With the real font ----------------------------------------------------------------------

class RealFont : public ::testing::Test {
protected:
    static void SetUpTestSuite() { face_ = new FontFace(findJapaneseFont()); }
    static void TearDownTestSuite() {
        delete face_;
        face_ = nullptr;
    }
    static FontFace* face_;
};
FontFace* RealFont::face_ = nullptr;

TEST_F(RealFont, FindsAFaceWithKanaKanjiAndLatinGlyphs) {
    EXPECT_EQ(face_->family, "VL PGothic");
    FontCache cache(*face_);
    TTF_Font* font = cache.get(24);
    ASSERT_NE(font, nullptr);
    for (Uint32 c : {U'あ', U'漢', U'A', U'。'}) {
        EXPECT_TRUE(TTF_GlyphIsProvided32(font, c)) << std::hex << c;
    }
    EXPECT_EQ(cache.get(24), font);  // opened once per size
    EXPECT_NE(cache.get(12), font);
}

TEST_F(RealFont, LatinOnlyFontsAreRejectedWithThePackageToInstall) {
    const std::filesystem::path latin = "/usr/share/fonts/truetype/dejavu";
    const std::filesystem::path japanese = face_->file.parent_path();
    if (!std::filesystem::is_directory(latin)) GTEST_SKIP() << "no Latin-only font directory";
    try {
        const FontFace wrong = findJapaneseFontIn({latin});
        FAIL() << "accepted " << wrong.family << " (" << wrong.file << ")";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("fonts-vlgothic"), std::string::npos) << e.what();
    }
    // The same search over a directory that does hold the Japanese font finds it.
    EXPECT_EQ(findJapaneseFontIn({latin, japanese}).file, face_->file);
}

TEST_F(RealFont, TextFallsBackToALatinFontNamingTheMissingPackage) {
    const std::filesystem::path latin = "/usr/share/fonts/truetype/dejavu";
    const std::filesystem::path japanese = face_->file.parent_path();
    if (!std::filesystem::is_directory(latin)) GTEST_SKIP() << "no Latin-only font directory";
    const TextFont fallback = findTextFontIn({latin});
    EXPECT_EQ(fallback.face.family, "DejaVu Sans");
    EXPECT_NE(fallback.missing.find("fonts-vlgothic"), std::string::npos) << fallback.missing;
    const TextFont full = findTextFontIn({latin, japanese});
    EXPECT_EQ(full.face.file, face_->file);
    EXPECT_EQ(full.missing, "");
    try {
        findTextFontIn({});
        FAIL() << "a font from nowhere";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("fonts-dejavu-core"), std::string::npos) << e.what();
    }
}

TEST_F(RealFont, MeasuresAndSpacesLines) {
    FontCache cache(*face_);
    const float one = cache.measure("あ", 24);
    EXPECT_GT(one, 10.0f);
    EXPECT_NEAR(cache.measure("あいう", 24), 3 * one, 2.0f);
    EXPECT_NEAR(cache.measure("あいう", 48), 6 * one, 4.0f);  // size is part of the memo key
    EXPECT_EQ(cache.measure("", 24), 0.0f);
    EXPECT_GT(cache.measure("WWW", 24), cache.measure("iii", 24));  // proportional
    // Lines are spaced by ascent + descent + gap, which differs from the em size in general.
    EXPECT_GE(cache.lineSkip(24), TTF_FontHeight(cache.get(24)));
    EXPECT_NEAR(cache.lineSkip(48), 2 * cache.lineSkip(24), 2);
}

TEST_F(RealFont, RenderedLinesAreCachedWithBoundedLru) {
    FontCache cache(*face_, 2);
    SDL_Surface* a = cache.renderLine("スコア", 24);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(cache.renderLine("スコア", 24), a);
    EXPECT_EQ(cache.stats().hits, 1u);
    EXPECT_EQ(cache.stats().misses, 1u);
    EXPECT_EQ(a->w, static_cast<int>(cache.measure("スコア", 24)));
    EXPECT_EQ(a->h, TTF_FontHeight(cache.get(24)));
    EXPECT_EQ(a->format->format, SDL_PIXELFORMAT_ARGB8888);
    EXPECT_EQ(cache.renderLine("", 24), nullptr);

    // Size is part of the key; the least recently used line goes first.
    cache.renderLine("スコア", 32);  // miss: evicts nothing (2 held)
    cache.renderLine("スコア", 24);  // hit: now the most recent
    cache.renderLine("Score", 24);   // miss: evicts the 32 px line
    const auto before = cache.stats();
    EXPECT_EQ(before.lines, 2u);
    cache.renderLine("スコア", 24);
    EXPECT_EQ(cache.stats().hits, before.hits + 1);
    cache.renderLine("スコア", 32);
    EXPECT_EQ(cache.stats().misses, before.misses + 1);
}

TEST_F(RealFont, RenderedLinesAreWhiteOnTransparent) {
    FontCache cache(*face_);
    SDL_Surface* s = cache.renderLine("漢字", 32);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(SDL_LockSurface(s), 0);
    size_t opaque = 0;
    size_t clear = 0;
    for (int y = 0; y < s->h; ++y) {
        const auto* row =
            reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < s->w; ++x) {
            const Uint32 p = row[x];
            const Uint32 alpha = p >> 24;
            if (alpha == 0) ++clear;
            if (alpha == 255) {
                ++opaque;
                EXPECT_EQ(p & 0xFFFFFFu, 0xFFFFFFu);
            }
        }
    }
    SDL_UnlockSurface(s);
    EXPECT_GT(opaque, 50u);
    EXPECT_GT(clear, opaque);  // background is transparent
}

TEST_F(RealFont, CacheKeepsItsByteBudget) {
    FontCache probe(*face_);
    SDL_Surface* line = probe.renderLine("一行", 24);
    const size_t oneLine = static_cast<size_t>(line->pitch) * static_cast<size_t>(line->h);
    FontCache cache(*face_, 512, oneLine * 3);
    for (int i = 0; i < 20; ++i) cache.renderLine("行" + std::to_string(i % 10), 24);
    EXPECT_LE(cache.stats().bytes, oneLine * 3);
    EXPECT_GE(cache.stats().lines, 1u);
}

TEST_F(RealFont, LaysOutParagraphsWithinTheWidth) {
    FontCache cache(*face_);
    const MeasureFn measure = cache.measurer(24);
    for (const std::string& text : kJapanese) {
        for (float width : {120.0f, 200.0f, 333.0f}) {
            SCOPED_TRACE(text + " @" + std::to_string(width));
            expectGoodJapaneseLayout(text, breakLines(text, width, measure), width, measure);
        }
    }
    const auto english = breakLines("Bullets curve, spiral and bloom; keep moving.", 200, measure);
    ASSERT_GE(english.size(), 2u);
    for (const auto& line : english) {
        EXPECT_LE(line.width, 200.0f);
        EXPECT_NE(line.text.back(), ' ');
    }
}

// Writes a sample of both languages to a PNG to look at (not a check):
//   test_platform --gtest_also_run_disabled_tests --gtest_filter='*RenderSample*'
// The file goes to $CURVEFIRE_TEXT_SAMPLE or the test temp directory.
TEST_F(RealFont, DISABLED_RenderSampleParagraphs) {
    const char* env = std::getenv("CURVEFIRE_TEXT_SAMPLE");
    const std::string path = env ? env : ::testing::TempDir() + "text_sample.png";
    const std::string ja =
        "夜空に浮かぶ曲線は、どれも数式から生まれた弾の道すじだ。「よけられるかな？」と思った"
        "ら、まずは落ち着いて、ゆっくり動こう。ちょっとした隙間（すきま）が、必ずどこかにある。"
        "ステージをクリアすると、その曲線の式が画面に表示される…あなたは全部集められるだろうか。";
    const std::string en =
        "Every curve in the night sky is the path of a bullet born from a formula. If you "
        "wonder whether you can dodge it, stay calm and move slowly: there is always a gap "
        "somewhere. Clear a stage to see its curve's equation, quickly, jumping typography.";
    const int size = 28;
    const float width = 440;
    FontCache cache(*face_);
    const int skip = cache.lineSkip(size);
    auto ja_lines = breakLines(ja, width, cache.measurer(size));
    auto en_lines = breakLines(en, width, cache.measurer(size));
    const int h = static_cast<int>(ja_lines.size() + en_lines.size() + 3) * skip;
    std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> canvas(
        SDL_CreateRGBSurfaceWithFormat(0, 500, h, 32, SDL_PIXELFORMAT_ARGB8888), &SDL_FreeSurface);
    ASSERT_NE(canvas, nullptr);
    SDL_FillRect(canvas.get(), nullptr, SDL_MapRGB(canvas->format, 24, 26, 48));
    // The layout box, to see that no line overflows it.
    const SDL_Rect box{30, 0, static_cast<int>(width), h};
    SDL_FillRect(canvas.get(), &box, SDL_MapRGB(canvas->format, 34, 38, 66));
    int y = skip;
    for (const auto* lines : {&ja_lines, &en_lines}) {
        for (const auto& line : *lines) {
            if (SDL_Surface* s = cache.renderLine(line.text, size)) {
                SDL_Rect dst{30, y, s->w, s->h};
                SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_BLEND);
                SDL_BlitSurface(s, nullptr, canvas.get(), &dst);
            }
            y += skip;
        }
        y += skip;
    }
    ASSERT_EQ(IMG_SavePNG(canvas.get(), path.c_str()), 0) << IMG_GetError();
    std::printf("wrote %s\n", path.c_str());
}

}  // namespace
}  // namespace cf
