/*
 * Checks the generator's raw output, its integer and float ranges, and the independence of its two
 * shared streams. Fixed seeds make the results repeatable, and draws() collects raw outputs so
 * that sequences can be compared. The range tests take large samples and check bounds, shares and
 * how close they come to the ends. The last test works on the shared gameplay and visual
 * generators and reseeds them before each run.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <set>
#include <vector>

#include "platform/base/random.h"

namespace cf {
namespace {

// Advances the caller's generator by n outputs, so a second call continues the sequence unless the
// generator is reseeded.
std::vector<uint32_t> draws(Random& r, int n) {
    std::vector<uint32_t> out;
    out.reserve(n);
    for (int i = 0; i < n; ++i) {
        out.push_back(r.nextU32());
    }
    return out;
}

TEST(RandomTest, MatchesTheReferencePcg32Output) {
    // Published output of the reference PCG32 demo (seed 42, stream 54). Replays depend on this
    // sequence never changing.
    Random r(42);
    EXPECT_EQ(draws(r, 6), (std::vector<uint32_t>{0xa15c02b7, 0x7b47f409, 0xba1d3330, 0x83d2f293,
                                                  0xbfa4784b, 0xcbed606e}));
}

TEST(RandomTest, SeedRestartsTheSequence) {
    Random a(2024);
    const auto first = draws(a, 50);
    a.seed(2024);
    EXPECT_EQ(draws(a, 50), first);
    Random b(2025);
    EXPECT_NE(draws(b, 50), first);
}

TEST(RandomTest, IntRangeExcludesTheUpperEndAndCoversTheRest) {
    struct Case {
        int a, b;
    };
    for (const Case c : {Case{0, 4}, Case{-3, 3}, Case{-10, -5}, Case{5, 6}}) {
        SCOPED_TRACE(::testing::Message() << "range(" << c.a << ", " << c.b << ")");
        Random r(7);
        std::set<int> seen;
        for (int i = 0; i < 10000; ++i) {
            const int v = r.range(c.a, c.b);
            ASSERT_GE(v, c.a);
            ASSERT_LT(v, c.b);
            seen.insert(v);
        }
        // Ten thousand draws over at most six values should hit each one, so the distinct count
        // equals the span: range(-3, 3) gives -3 to 2, six values.
        EXPECT_EQ(seen.size(), static_cast<std::size_t>(c.b - c.a));
    }
    Random r(7);
    // With no value to pick, an empty or reversed range returns its first argument.
    EXPECT_EQ(r.range(7, 7), 7);
    EXPECT_EQ(r.range(9, 2), 9);
}

TEST(RandomTest, IntRangeIsUnbiasedForSpansNearTwoToThe32) {
    // Span 3·2^30: a plain modulo makes the lowest third come up half the time, and a multiply
    // without rejection makes every third value twice as likely. Both should be one third.
    Random r(99);
    const int a = INT_MIN;
    const int b = 1 << 30;
    const int n = 30000;
    int lowThird = 0;
    int multiplesOfThree = 0;
    bool sawNegative = false;
    bool sawPositive = false;
    for (int i = 0; i < n; ++i) {
        const int v = r.range(a, b);
        ASSERT_LT(v, b);
        // The offset can reach almost 3·2^30, more than an int holds, so it is computed in 64
        // bits.
        const int64_t offset = static_cast<int64_t>(v) - a;
        lowThird += offset < (int64_t{1} << 30);
        multiplesOfThree += offset % 3 == 0;
        sawNegative |= v < 0;
        sawPositive |= v > 0;
    }
    // At 30000 draws the standard deviation of this share is about 0.003, so 0.02 rarely fails by
    // chance yet catches a share of one half.
    EXPECT_NEAR(static_cast<double>(lowThird) / n, 1.0 / 3, 0.02);
    EXPECT_NEAR(static_cast<double>(multiplesOfThree) / n, 1.0 / 3, 0.02);
    EXPECT_TRUE(sawNegative && sawPositive);

    for (int i = 0; i < 1000; ++i) {
        const int v = r.range(INT_MIN, INT_MAX);
        ASSERT_LT(v, INT_MAX);
    }
}

TEST(RandomTest, FloatRangeStaysInsideAndReachesNearBothEnds) {
    struct Case {
        float a, b, lo, hi;
    };
    for (const Case c : {Case{0.0F, 1.0F, 0.0F, 1.0F}, Case{-5.0F, -2.0F, -5.0F, -2.0F},
                         Case{3.0F, 1.0F, 1.0F, 3.0F}, Case{-1e30F, 1e38F, -1e30F, 1e38F}}) {
        SCOPED_TRACE(::testing::Message() << "range(" << c.a << ", " << c.b << ")");
        Random r(5);
        // The extremes start at the opposite ends, so the first draw replaces both.
        float low = c.hi;
        float high = c.lo;
        for (int i = 0; i < 100000; ++i) {
            const float v = r.range(c.a, c.b);
            ASSERT_GE(v, c.lo);
            ASSERT_LE(v, c.hi);
            low = std::min(low, v);
            high = std::max(high, v);
        }
        const float width = c.hi - c.lo;
        // The closest of 100000 draws lies about 1/100000 of the width from an end on average,
        // which leaves tenfold room.
        EXPECT_LT(low - c.lo, width * 1e-4F);
        EXPECT_LT(c.hi - high, width * 1e-4F);
    }
    Random r(5);
    EXPECT_EQ(r.range(2.5F, 2.5F), 2.5F);
}

TEST(RandomTest, FloatRangeReachesBothEndsExactly) {
    // Found by searching seeds: the first draw's top 24 bits are all zeros, then all ones.
    constexpr uint64_t kSeedLowest = 7926344;
    constexpr uint64_t kSeedHighest = 72881006;
    // Stops here if the seeds no longer give these extreme draws, since the end checks below
    // depend on them.
    ASSERT_EQ(Random(kSeedLowest).nextU32() >> 8, 0U);
    ASSERT_EQ(Random(kSeedHighest).nextU32() >> 8, 0xFFFFFFU);
    EXPECT_EQ(Random(kSeedLowest).range(-0.3F, 0.7F), -0.3F);
    EXPECT_EQ(Random(kSeedHighest).range(-0.3F, 0.7F), 0.7F);
    EXPECT_EQ(Random(kSeedHighest).range(0.7F, -0.3F), 0.7F);
}

TEST(RandomTest, VisualDrawsNeverShiftGameplay) {
    Random::seedAll(123);
    const auto gameplayOnly = draws(Random::gameplay(), 20);

    Random::seedAll(123);
    std::vector<uint32_t> interleaved;
    for (int i = 0; i < 20; ++i) {
        // Visual draws come before each gameplay draw, so shared state would already change the
        // first entry.
        Random::visual().nextU32();
        Random::visual().range(0.0F, 1.0F);
        interleaved.push_back(Random::gameplay().nextU32());
    }
    EXPECT_EQ(interleaved, gameplayOnly);

    Random::seedAll(123);
    const auto visualFirst = draws(Random::visual(), 20);
    EXPECT_NE(visualFirst, gameplayOnly);
    Random::seedAll(123);
    EXPECT_EQ(draws(Random::visual(), 20), visualFirst);
    Random::seedAll(1);
}

}  // namespace
}  // namespace cf
