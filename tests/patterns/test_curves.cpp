// The curves alone, without a scene: points of each family against values worked by hand.

#include <gtest/gtest.h>

#include <cmath>

#include "patterns/rose_curve.h"
#include "patterns/sine_curve.h"

namespace cf::curve {
namespace {

TEST(Curves, Rose) {
    struct Case {
        float angle, k, size, x, y;
    };
    const float h = std::sqrt(0.5f);
    const Case cases[] = {
        {0, 1, 1, 0, 0},                 // every rose starts at the origin
        {90, 1, 1, 0, 1},                // k = 1: the circle of diameter 1 through the origin
        {45, 1, 1, 0.5f, 0.5f},          //
        {45, 2, 3, 3 * h, 3 * h},        // k = 2: a petal's tip at 45 degrees, size long
        {30, 3, 2, std::sqrt(3.0f), 1},  // k = 3: a tip at 30 degrees
        {60, 3, 2, 0, 0},                // and back at the origin between petals
        {90, 0.4f, 1, 0, std::sin(36 * kDegToRad)},  // a ratio that is not whole
        {-90, 1, 1, 0, 1},                           // r < 0 reflects through the origin
    };
    for (const Case& c : cases) {
        const RosePoint p = rose(c.angle, c.k, c.size);
        EXPECT_NEAR(p.x, c.x, 1e-5) << c.angle << " k " << c.k;
        EXPECT_NEAR(p.y, c.y, 1e-5) << c.angle << " k " << c.k;
    }
}

TEST(Curves, SineSwingHasAPeriodOf3Point6) {
    const float cases[][2] = {{0, 0}, {0.9f, 1}, {1.8f, 0}, {2.7f, -1}, {3.6f, 0}, {-0.9f, -1}};
    for (const auto& c : cases) EXPECT_NEAR(sineSwing(c[0]), c[1], 1e-5) << c[0];
}

TEST(Curves, BreathIsATriangleWaveOfItsPeak) {
    struct Case {
        float peak, nn, amplitude;
    };
    const Case cases[] = {
        {2, 0, 0}, {2, 1, 1},  {2, 2, 2},       {2, 3, 1}, {2, 4, 0},  // one period
        {2, 5, 1}, {2, -1, 1}, {2, 8.5f, 0.5f},                        // periodic both ways
        {1, 2, 0},                                                     // a whole period: closed
        {0, 3, 0},                                                     // no breath
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(breath(c.peak, c.nn), c.amplitude, 1e-5) << c.peak << " at " << c.nn;
    }
}

TEST(Curves, SineOffsetIsFixedInTheWorld) {
    struct Case {
        float along, degPerUnit, amplitude, offset;
    };
    const Case cases[] = {
        {0, 180, 0.25f, 0},         {0.5f, 180, 0.25f, 0.25f},   {1, 180, 0.25f, 0},
        {1.5f, 180, 0.25f, -0.25f}, {-0.5f, 180, 0.25f, -0.25f}, {0.5f, 90, 2, std::sqrt(2.0f)},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(sineOffset(c.along, c.degPerUnit, c.amplitude), c.offset, 1e-5) << c.along;
    }
}

}  // namespace
}  // namespace cf::curve
