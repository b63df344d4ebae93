/*
 * Renders short MML scores to interleaved stereo samples and judges them by measurement: pitch
 * from zero crossings, loudness over a time window, length in frames and the step between
 * neighbouring samples. The free helpers do this measuring, one channel at a time, with windows
 * given in seconds. The later tests turn rendered samples into WAV bytes and compare them with
 * what MusicLibrary hands out, whether it rendered the clip, read it from the cache directory or
 * had it made ahead. Those comparisons need a text to render to the same samples each time, which
 * a test of its own checks. The cache tests work in a temporary directory that their fixture makes
 * and removes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

#include "platform/audio/synth.h"

namespace cf {
namespace {

// Samples lie left, right, left, right, so c is 0 or 1: c = 1 takes indices 1, 3, 5. Doubles keep
// the later squares and differences from overflowing.
std::vector<double> channel(const Pcm& pcm, int c) {
    std::vector<double> out;
    for (std::size_t i = static_cast<std::size_t>(c); i < pcm.samples.size(); i += 2) {
        out.push_back(pcm.samples[i]);
    }
    return out;
}

// The window [from, to) is cut at the end of x, and one that starts past the end gives 0, so a
// check for silence also holds when the sound is already over. Renders at another rate must pass
// it.
double rms(const std::vector<double>& x, double from, double to, int sampleRate = 44100) {
    auto a = static_cast<std::size_t>(from * sampleRate);
    auto b = std::min(x.size(), static_cast<std::size_t>(to * sampleRate));
    double sum = 0.0;
    for (std::size_t i = a; i < b; ++i) sum += x[i] * x[i];
    return b > a ? std::sqrt(sum / static_cast<double>(b - a)) : 0.0;
}

// Frequency from upward zero crossings (interpolated) over a steady stretch of the note.
double pitch(const Pcm& pcm, double from, double to) {
    std::vector<double> x = channel(pcm, 0);
    auto a = static_cast<std::size_t>(from * pcm.sampleRate);
    auto b = std::min(x.size(), static_cast<std::size_t>(to * pcm.sampleRate));
    double first = -1, last = -1;
    // Starts at -1 because the first crossing only opens a period: three crossings make two
    // periods. With fewer than two crossings the result is 0, not a division by zero.
    int periods = -1;
    for (std::size_t i = a + 1; i < b; ++i) {
        if (x[i - 1] < 0 && x[i] >= 0) {
            // The straight line between the two samples gives the crossing: from -1 to 3 it lies a
            // quarter of a frame after i - 1. Whole frames alone would blur high notes.
            double t = static_cast<double>(i - 1) + x[i - 1] / (x[i - 1] - x[i]);
            if (first < 0) first = t;
            last = t;
            ++periods;
        }
    }
    return periods > 0 ? periods * pcm.sampleRate / (last - first) : 0.0;
}

// Rounds instead of cutting off, since lengths can fall between frames: 0.375 s is 16537.5 frames
// at 44100 Hz and counts as 16538.
std::size_t frames(double seconds, int sampleRate = 44100) {
    return static_cast<std::size_t>(std::llround(seconds * sampleRate));
}

TEST(Synth, PitchFollowsNotesOctavesAndAccidentals) {
    struct Case {
        const char* text;
        double hz;
        int sampleRate;
    };
    const Case cases[] = {
        {"A @5 o4 a2", 440.0, 44100},      {"A @3 o4 a2", 440.0, 44100},
        {"A @5 o4 a2", 440.0, 22050},      {"A @5 o5 a2", 880.0, 44100},
        {"A @5 o4 >a2", 880.0, 44100},     {"A @5 o4 <a2", 220.0, 44100},
        {"A @5 o3 >>a2", 880.0, 44100},    {"A @5 o4 c2", 261.626, 44100},
        {"A @5 o4 a+2", 466.164, 44100},   {"A @5 o4 b-2", 466.164, 44100},
        {"A @5 o4 g##2", 440.0, 44100},    {"A @5 o2 a2", 110.0, 44100},
        {"A @5 o4 c4&e4", 329.628, 44100},  // a slur ends on the second pitch
    };
    for (const Case& c : cases) {
        Pcm pcm = renderMml(c.text, c.sampleRate);
        // At 120 beats a minute a half note lasts 1 s, so this window skips the attack and, in the
        // slur, the first quarter, which ends at 0.5 s. The tolerance of 0.2 % is far finer than a
        // semitone, about 6 %.
        EXPECT_NEAR(pitch(pcm, 0.6, 0.95), c.hz, c.hz * 0.002) << c.text << " @" << c.sampleRate;
    }
}

TEST(Synth, LengthArithmetic) {
    // #LOOP pieces end exactly where the music ends, without release tails.
    struct Case {
        const char* text;
        double seconds;
    };
    // A quarter lasts 60 / tempo seconds and each dot adds half of the previous part: c4.. at t120
    // is 0.5 + 0.25 + 0.125 = 0.875. A repeat without a count plays twice, and the last pass
    // leaves at the colon, so [c8 : r8]3 is five eighths, 1.25 s. Lines of one part follow each
    // other, different parts run side by side, and the longest sets the length.
    const Case cases[] = {
        {"A t120 l4 c", 0.5},        {"A t60 l2 c", 2.0},
        {"A t120 c8.", 0.375},       {"A t120 c4..", 0.875},
        {"A t120 l8 c c.", 0.625},   {"A t120 l8. c", 0.375},
        {"A t120 c4&c16", 0.625},    {"A t120 c4&16", 0.625},
        {"A t120 c4 & 8 & 8", 1.0},  {"A t120 r4 r8", 0.75},
        {"A t120 [c8]4", 1.0},       {"A t120 [c8]", 0.5},
        {"A t120 [c8 : r8]3", 1.25}, {"A t120 [[c16]2 r8]3", 1.5},
        {"A t120 [c4\nA d4]2", 2.0}, {"A t120 c4\nA c4", 1.0},
        {"AB t120 c4", 0.5},         {"A t120 c4\nB t120 c2", 1.0},
        {"A t240 c4 t60 c4", 1.25},  {"A t120 c4 | d4 | ; a comment c1\n", 1.0},
    };
    for (const Case& c : cases) {
        Pcm pcm = renderMml(std::string("#LOOP\n") + c.text);
        // Two samples per frame, and no frame more or less: an extra one would be heard as a gap
        // when the piece loops.
        EXPECT_EQ(pcm.samples.size(), 2 * frames(c.seconds)) << c.text;
        // Not exact, because rounding to whole frames moves the length by up to half a frame,
        // about 0.00001 s.
        EXPECT_NEAR(pcm.seconds(), c.seconds, 1e-4) << c.text;
    }
}

TEST(Synth, TieHoldsOneNoteWhileSeparateNotesReattack) {
    std::string env = "A @2 @E30,0,100,30 o4 ";
    Pcm tied = renderMml(env + "c2&c2");
    Pcm whole = renderMml(env + "c1");
    Pcm twice = renderMml(env + "c2c2");
    // Comparing the whole vectors shows that the tie restarts neither envelope nor wave at the
    // join. The render with two separate notes proves that this comparison does notice a new
    // attack.
    EXPECT_EQ(tied.samples, whole.samples);
    EXPECT_NE(twice.samples, whole.samples);
}

TEST(Synth, NoteEdgesRampInsteadOfClicking) {
    // A triangle starts at its peak and a sine cut mid-cycle stops off zero: both would click
    // without the minimum attack and release ramps, even with a zero-time envelope.
    const char* texts[] = {"A @3 @E0,0,100,0 o4 c8 r8 c8", "A @5 @E0,0,100,0 o4 c8. r8 c8."};
    for (const char* text : texts) {
        Pcm pcm = renderMml(text);
        std::vector<double> x = channel(pcm, 0);
        double peak = 0.0, jump = 0.0;
        for (std::size_t i = 1; i < x.size(); ++i) {
            peak = std::max(peak, std::abs(x[i]));
            jump = std::max(jump, std::abs(x[i] - x[i - 1]));
        }
        // The steepest slope of either wave at 262 Hz is below 0.04 of its peak per sample.
        EXPECT_GT(peak, 1000.0) << text;
        // A sine at 262 Hz moves at most 2π · 262 / 44100 ≈ 0.037 of its peak per sample. The
        // limit leaves some room for the ramps, while a drop from the peak to zero would measure
        // 1.
        EXPECT_LT(jump, 0.06 * peak) << text;
        // The loop compares neighbours only, so a click from silence into the very first sample
        // needs its own check.
        EXPECT_LT(std::abs(x.front()), 0.02 * peak) << text;
    }
}

TEST(Synth, PanAndEcho) {
    Pcm left = renderMml("A p-100 @5 c4");
    Pcm right = renderMml("A p100 @5 c4");
    EXPECT_GT(rms(channel(left, 0), 0, 0.5), 1000.0);
    // Exactly zero, with no tolerance: a full pan must leave nothing in the other channel.
    EXPECT_EQ(rms(channel(left, 1), 0, 0.5), 0.0);
    EXPECT_EQ(rms(channel(right, 0), 0, 0.5), 0.0);
    EXPECT_GT(rms(channel(right, 1), 0, 0.5), 1000.0);

    // A 16th at t120 lasts 0.125 s; the echo repeats it 0.3 s later and extends the sound.
    Pcm dry = renderMml("A @5 c16");
    Pcm wet = renderMml("A @5 @D300,40,50 c16");
    EXPECT_EQ(rms(channel(dry, 0), 0.32, 0.4), 0.0);
    // The first repeat sounds from 0.3 to about 0.425 s, so the window lies inside it and well
    // after the dry note.
    EXPECT_GT(rms(channel(wet, 0), 0.32, 0.4), 300.0);
    EXPECT_GT(wet.seconds(), 0.9);

    // In a loop the echo of the last note rings on over the start.
    Pcm seam = renderMml("#LOOP\nA t120 @5 @D200,0,100 r4 c4");
    EXPECT_GT(rms(channel(seam, 0), 0.05, 0.15), 1000.0);
    Pcm drySeam = renderMml("#LOOP\nA t120 @5 r4 c4");
    EXPECT_LT(rms(channel(drySeam, 0), 0.05, 0.15), 30.0);
}

TEST(Synth, LoudMixIsLimitedBelowFullScale) {
    // Eight parts play the same note at v15, the highest volume the parser takes, so their waves
    // add up. The lower bound keeps the limiter from passing by merely turning the mix far down.
    Pcm pcm = renderMml("ABCDEFGH v15 @2 o3 c1");
    std::vector<double> x = channel(pcm, 0);
    double peak = 0.0;
    for (double s : x) peak = std::max(peak, std::abs(s));
    EXPECT_LT(peak, 32767.0);
    EXPECT_GT(peak, 25000.0);
}

TEST(Synth, RenderingIsDeterministic) {
    const char* text = "#LOOP\nA @6 @E0,80,0,10 o5 [c8 g8]4\nB @7 o6 [c16]8\nC @4 @V20,5,50 c2";
    EXPECT_EQ(renderMml(text).samples, renderMml(text).samples);

    // Noise that is really noise: it sounds, and a later hit is not a copy of the first.
    std::vector<double> x = channel(renderMml("A @6 @E0,80,0,10 o5 [c8 g8]4"), 0);
    // At 120 beats a minute c8 g8 takes 0.5 s, so this is where the same note starts again with
    // the same envelope. Only the noise itself can make the two stretches differ.
    auto hit = static_cast<long>(frames(0.5));
    EXPECT_GT(rms(x, 0, 0.05), 300.0);
    EXPECT_FALSE(std::equal(x.begin(), x.begin() + 1000, x.begin() + hit));
}

TEST(Synth, ParseErrorsNameLineAndColumn) {
    struct Case {
        const char* text;
        int line;
        int column;
    };
    // Lines and columns count from 1, and comment and blank lines count too. The column is that of
    // the offending command, not of its number: c0 is reported at the c. An unclosed repeat is
    // reported at its opening bracket, and a tie with no note to go to at the &.
    const Case cases[] = {
        {"A cdx", 1, 5},   {"A c\nB v16", 2, 3}, {"; a comment\n\nA c @Q1", 3, 5},
        {"A [cd", 1, 3},   {"A cd]2", 1, 5},     {"A c\nA [d", 2, 3},
        {"a cde", 1, 1},   {"Ac", 1, 2},         {"A o9", 1, 3},
        {"A c4&r4", 1, 5}, {"A c4&", 1, 5},      {"A l", 1, 3},
        {"A c0", 1, 3},    {"A [c]0", 1, 5},     {"A c :", 1, 5},
        {"A @E1,2", 1, 3}, {"A o8 >c", 1, 6},    {"  #FOO", 1, 3},
    };
    for (const Case& c : cases) {
        try {
            renderMml(c.text);
            // Reached only if the render returned normally; the remaining cases still run.
            ADD_FAILURE() << "no error for: " << c.text;
        } catch (const MmlError& e) {
            EXPECT_EQ(e.line, c.line) << c.text << " → " << e.what();
            EXPECT_EQ(e.column, c.column) << c.text << " → " << e.what();
            std::string where =
                "line " + std::to_string(c.line) + ", column " + std::to_string(c.column);
            // The position must also be in the message, for a reader who sees only the text.
            EXPECT_NE(std::string(e.what()).find(where), std::string::npos) << e.what();
        }
    }
}

uint32_t le32(const std::vector<uint8_t>& b, std::size_t at) {
    // Bytes are promoted to int before the shift, so the top one is cast first: 0x80 << 24 would
    // not fit an int. The bytes 0x22, 0x56, 0, 0 give 0x5622 = 22050.
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
}
uint16_t le16(const std::vector<uint8_t>& b, std::size_t at) {
    return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

TEST(Synth, WavHeaderAndSamples) {
    Pcm pcm;
    pcm.sampleRate = 22050;
    pcm.samples = {1, -2, 32767, -32768};
    std::vector<uint8_t> w = toWav(pcm);
    // 44 bytes of header and four samples of two bytes. ASSERT, because the reads below index up
    // to byte 51 without a bounds check.
    ASSERT_EQ(w.size(), 44u + 8u);
    EXPECT_EQ(std::string(w.begin(), w.begin() + 4), "RIFF");
    // The RIFF size leaves out its own tag and the size field: 52 - 8 = 44.
    EXPECT_EQ(le32(w, 4), w.size() - 8);
    EXPECT_EQ(std::string(w.begin() + 8, w.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(le32(w, 16), 16u);
    EXPECT_EQ(le16(w, 20), 1u);  // PCM
    EXPECT_EQ(le16(w, 22), 2u);  // stereo
    EXPECT_EQ(le32(w, 24), 22050u);
    // Bytes per second: a frame is two channels of two bytes.
    EXPECT_EQ(le32(w, 28), 22050u * 4);
    EXPECT_EQ(le16(w, 32), 4u);
    EXPECT_EQ(le16(w, 34), 16u);
    EXPECT_EQ(std::string(w.begin() + 36, w.begin() + 40), "data");
    EXPECT_EQ(le32(w, 40), 8u);
    EXPECT_EQ(static_cast<int16_t>(le16(w, 44)), 1);
    // The bytes 0xFE 0xFF read as 65534, and the cast to a signed type brings back -2.
    EXPECT_EQ(static_cast<int16_t>(le16(w, 46)), -2);
    EXPECT_EQ(static_cast<int16_t>(le16(w, 48)), 32767);
    EXPECT_EQ(static_cast<int16_t>(le16(w, 50)), -32768);
    EXPECT_DOUBLE_EQ(pcm.seconds(), 2.0 / 22050.0);
}

// The shipped music: every file renders, has the intended length, stays below full scale with
// no DC, and the loops have neither gaps nor a jump at the seam.
TEST(ShippedMusic, RendersWithinIntendedShape) {
    std::filesystem::path dir = std::filesystem::path(CURVEFIRE_ASSET_DIR) / "music";
    // The library only supplies the names here; the texts are read and rendered below, without a
    // cache.
    MusicLibrary library(dir, std::nullopt);
    std::vector<std::string> names = library.names();
    // The loop below sees only files that exist, so a missing one has to be caught here.
    for (const char* required : {"menu", "stage1", "stage2", "stage3", "stage4", "stage5", "se_hit",
                                 "se_clear", "se_button"}) {
        EXPECT_TRUE(std::find(names.begin(), names.end(), required) != names.end()) << required;
    }
    for (const std::string& name : names) {
        std::ifstream in(dir / (name + ".mml"), std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        Pcm pcm;
        // ASSERT ends the test on a failed render, because x.back() and x.front() below need
        // samples.
        ASSERT_NO_THROW(pcm = renderMml(text)) << name;
        bool isEffect = name.starts_with("se_");
        if (isEffect) {
            double hi = name == "se_clear" ? 2.5 : 1.0;
            double lo = name == "se_clear" ? 1.0 : 0.03;
            EXPECT_GE(pcm.seconds(), lo) << name;
            EXPECT_LE(pcm.seconds(), hi) << name;
        } else {
            EXPECT_GE(pcm.seconds(), 30.0) << name;
            EXPECT_LE(pcm.seconds(), 60.0) << name;
        }
        for (int c = 0; c < 2; ++c) {
            std::vector<double> x = channel(pcm, c);
            double peak = 0.0, sum = 0.0, jump = 0.0;
            for (std::size_t i = 0; i < x.size(); ++i) {
                peak = std::max(peak, std::abs(x[i]));
                sum += x[i];
                if (i > 0) jump = std::max(jump, std::abs(x[i] - x[i - 1]));
            }
            EXPECT_LT(peak, 32000.0) << name;
            EXPECT_GT(peak, 3000.0) << name;
            EXPECT_LT(std::abs(sum / static_cast<double>(x.size())), 50.0) << name << " DC";
            if (isEffect) continue;
            // When the piece loops, the first sample follows the last. That step may be no larger
            // than the largest one inside the piece, so it stands out no more than the music
            // itself.
            EXPECT_LE(std::abs(x.back() - x.front()), jump) << name << " seam";
            // Half-second windows start every quarter second, so a quiet stretch of 0.75 s or more
            // holds at least one whole window wherever it begins.
            for (double t = 0.0; t + 0.5 <= pcm.seconds(); t += 0.25) {
                EXPECT_GT(rms(x, t, t + 0.5), 200.0) << name << " quiet at " << t << " s";
            }
        }
    }
}

class MusicCache : public ::testing::Test {
protected:
    // The random suffix keeps runs at the same time out of each other's files. The cache directory
    // is left for the library to create, and readme.txt is there to be ignored by names().
    void SetUp() override {
        std::mt19937 rng(std::random_device{}());
        root_ = std::filesystem::temp_directory_path() / ("cf_synth_test_" + std::to_string(rng()));
        std::filesystem::create_directories(root_ / "music");
        write("blip", "A @5 o5 c16");
        write("notes", "A t150 @1 l8 cdeg");
        std::ofstream(root_ / "music" / "readme.txt") << "not music";
    }
    // Runs after the test body's locals are destroyed, so no library is still using the directory.
    void TearDown() override { std::filesystem::remove_all(root_); }

    void write(const std::string& name, const std::string& text) {
        std::ofstream(root_ / "music" / (name + ".mml"), std::ios::binary) << text;
    }
    std::vector<std::filesystem::path> cacheFiles() const {
        std::vector<std::filesystem::path> out;
        if (!std::filesystem::exists(root_ / "cache")) return out;
        for (const auto& e : std::filesystem::directory_iterator(root_ / "cache")) {
            out.push_back(e.path());
        }
        return out;
    }

    std::filesystem::path root_;
};

TEST_F(MusicCache, SecondStartUpReadsTheCacheInsteadOfRendering) {
    std::vector<uint8_t> first;
    {
        MusicLibrary lib(root_ / "music", root_ / "cache");
        EXPECT_EQ(lib.names(), (std::vector<std::string>{"blip", "notes"}));
        EXPECT_EQ(lib.renderCount(), 0);  // nothing is rendered until asked for
        const std::vector<uint8_t>& w = lib.wav("blip");
        // The same address shows that a second request returns the stored bytes instead of a new
        // copy.
        EXPECT_EQ(&lib.wav("blip"), &w);
        EXPECT_EQ(lib.renderCount(), 1);
        // w refers into lib, which ends with this block, so the bytes are copied for the
        // comparisons below.
        first = w;
        EXPECT_EQ(first, toWav(renderMml("A @5 o5 c16")));
        EXPECT_EQ(cacheFiles().size(), 1u);
    }
    MusicLibrary again(root_ / "music", root_ / "cache");
    EXPECT_EQ(again.wav("blip"), first);
    EXPECT_EQ(again.renderCount(), 0);

    // A changed text renders anew and replaces its stale cache file.
    write("blip", "A @5 o5 d16");
    MusicLibrary changed(root_ / "music", root_ / "cache");
    EXPECT_NE(changed.wav("blip"), first);
    EXPECT_EQ(changed.renderCount(), 1);
    EXPECT_EQ(cacheFiles().size(), 1u);
}

TEST_F(MusicCache, DamagedCacheFileIsRenderedAgain) {
    { MusicLibrary(root_ / "music", root_ / "cache").wav("notes"); }
    ASSERT_EQ(cacheFiles().size(), 1u);
    std::filesystem::resize_file(cacheFiles()[0], 100);
    MusicLibrary lib(root_ / "music", root_ / "cache");
    EXPECT_EQ(lib.wav("notes"), toWav(renderMml("A t150 @1 l8 cdeg")));
    EXPECT_EQ(lib.renderCount(), 1);
}

TEST_F(MusicCache, RenderingAheadMakesEachClipOnceWhileTheGameAsks) {
    write("loop", "#LOOP\nA t120 @3 l4 cdef gab>c\nB t120 @5 l1 c c");
    MusicLibrary lib(root_ / "music", std::nullopt);
    // A loop's length comes from its score, with nothing rendered.
    EXPECT_DOUBLE_EQ(lib.seconds("loop"), 4.0);
    EXPECT_EQ(lib.renderCount(), 0);
    EXPECT_FALSE(lib.beingMade("notes")) << "nobody is making it: asking makes it";
    lib.renderAhead({"notes"});
    // Until the worker has made it, asking would wait.
    EXPECT_TRUE(lib.beingMade("loop"));  // the last the worker makes
    // Asked for at the same time from this thread: waited for or made here, never twice.
    EXPECT_EQ(lib.wav("loop"),
              toWav(renderMml("#LOOP\nA t120 @3 l4 cdef gab>c\nB t120 @5 l1 c c")));
    EXPECT_EQ(lib.wav("notes"), toWav(renderMml("A t150 @1 l8 cdeg")));
    EXPECT_EQ(lib.wav("blip"), toWav(renderMml("A @5 o5 c16")));
    // Three clips, three renders, whichever thread made each of them.
    EXPECT_EQ(lib.renderCount(), 3);
    EXPECT_NEAR(lib.seconds("loop"), 4.0, 1e-4);
    for (const char* name : {"loop", "notes", "blip"}) EXPECT_FALSE(lib.beingMade(name)) << name;
}

TEST_F(MusicCache, LengthsMadeAheadForASilentRunMatchAndRenderNoMusic) {
    write("loop", "#LOOP\nA t120 @3 l4 cdef gab>c\nB t120 @5 l1 c c");
    write("broken", "A c\nA cx");
    MusicLibrary asked(root_ / "music", std::nullopt);
    MusicLibrary ahead(root_ / "music", std::nullopt);
    // With false the worker prepares lengths and leaves looped music unrendered.
    ahead.renderAhead({"notes"}, false);
    for (const char* name : {"blip", "loop", "notes"}) {
        EXPECT_DOUBLE_EQ(ahead.seconds(name), asked.seconds(name)) << name;
    }
    // Only the effects are rendered; the loop's length is its score's.
    EXPECT_EQ(ahead.renderCount(), 2);
    // A broken clip is still reported to the one who asks for it.
    EXPECT_THROW(ahead.seconds("broken"), MmlError);
}

TEST_F(MusicCache, ALibraryGoingMidRenderStopsAndKeepsNoHalfMadeClip) {
    const std::atomic<bool> stop{true};
    // The flag is set before the start, so the render must give up with an exception rather than
    // return a partial result.
    EXPECT_THROW(renderMml("A t150 @1 l8 cdeg", 44100, &stop), RenderStopped);

    // A piece long enough that the library is usually gone while the worker is on it; whenever
    // the stop comes, what is left in the cache is whole.
    std::string longPiece = "A t200 @1 l16";
    // The < takes back the octave that > added; without it the repeats would climb out of range.
    // Eight 16ths of 0.075 s a hundred times make 60 s of music.
    for (int i = 0; i < 100; ++i) longPiece += " cdefgab>c<";
    write("long", longPiece);
    {
        MusicLibrary lib(root_ / "music", root_ / "cache");
        lib.renderAhead({"long"});
    }
    MusicLibrary again(root_ / "music", root_ / "cache");
    // Holds whether the cache has the finished clip or nothing for it; a partial file taken as
    // whole would differ here.
    EXPECT_EQ(again.wav("long"), toWav(renderMml(longPiece)));
    EXPECT_EQ(again.wav("notes"), toWav(renderMml("A t150 @1 l8 cdeg")));
}

TEST_F(MusicCache, WorksWithoutCacheAndReportsBadNamesAndFiles) {
    MusicLibrary lib(root_ / "music", std::nullopt);
    EXPECT_EQ(lib.wav("notes"), toWav(renderMml("A t150 @1 l8 cdeg")));
    EXPECT_THROW(lib.wav("missing"), std::out_of_range);
    write("broken", "A c\nA cx");
    // Made after the broken file is on disk, so the file is there whenever this library reads the
    // directory.
    MusicLibrary withBroken(root_ / "music", std::nullopt);
    try {
        withBroken.wav("broken");
        ADD_FAILURE() << "no error";
    } catch (const MmlError& e) {
        EXPECT_EQ(e.line, 2);
        EXPECT_EQ(e.column, 4);
        // Line and column alone would not say which of the music files is meant.
        EXPECT_NE(std::string(e.what()).find("broken.mml"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace cf
