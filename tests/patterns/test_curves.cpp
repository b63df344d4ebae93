// The curves alone, without a scene: points of each family against values worked by hand.

#include <gtest/gtest.h>

#include <cmath>

#include "patterns/curve_helpers.h"
#include "patterns/ellipse_curve.h"
#include "patterns/parabola_curve.h"
#include "patterns/rose_curve.h"
#include "patterns/sine_curve.h"
#include "patterns/spiral_curve.h"
#include "patterns/trochoid_curve.h"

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

TEST(Curves, PingPongAndTheAimingTurn) {
    const float waves[][3] = {{0, 2, 0}, {1, 2, 1},  {2, 2, 2},    {3, 2, 1},   {4, 2, 0},
                              {6, 2, 2}, {-1, 2, 1}, {20, 15, 10}, {30, 15, 0}, {3, 0, 0}};
    for (const auto& w : waves) EXPECT_NEAR(pingPong(w[0], w[1]), w[2], 1e-5) << w[0];
    struct Aim {
        Vec3 from, to;
        float turn;
    };
    const Aim aims[] = {
        {{0, 1, 0}, {0, 0, 0}, 180},   // straight down
        {{1, 0, 0}, {0, 0, 0}, 90},    // left
        {{-1, 0, 0}, {0, 0, 0}, 270},  // right
        {{0, 0, 0}, {0, 0, 0}, 90},    // atan2(0, 0) = 0
    };
    for (const Aim& a : aims) EXPECT_NEAR(aimTurn(a.from, a.to), a.turn, 1e-4);
}

TEST(Curves, TrochoidCoefficientsAndPoints) {
    struct Case {
        float teien, douen;
        int n;
        float f, s;
    };
    const Case coefficients[] = {
        {3, 1, 1, 4, 4},   // epi: R + r, (R + r) / r
        {3, 1, -1, 2, 2},  // hypo: R − r, (R − r) / r
        {2, 0.5f, -1, 1.5f, 3},
        {1, 1, -1, 0, 0},  // r = R inside: both 0
    };
    for (const Case& c : coefficients) {
        const TrochoidCoefficients k = trochoidCoefficients(c.teien, c.douen, c.n);
        EXPECT_FLOAT_EQ(k.fKeisu, c.f) << c.teien << " " << c.douen << " " << c.n;
        EXPECT_FLOAT_EQ(k.sKeisu, c.s);
    }
    // The epitrochoid x = (R + r) cos θ − d cos((R + r)θ / r), y = (R + r) sin θ − d sin(…)
    // and the hypotrochoid x = (R − r) cos θ + d cos((R − r)θ / r), y = (R − r) sin θ − d sin(…):
    // the sign stands in the x term only.
    const float d = 0.5f;
    for (float th : {0.0f, 30.0f, 90.0f, 200.0f, 725.0f}) {
        const float t = th * kDegToRad;
        const Vec2 epi = trochoid(th, trochoidCoefficients(3, 1, 1), d, 1);
        EXPECT_NEAR(epi.x, 4 * std::cos(t) - d * std::cos(4 * t), 1e-4) << th;
        EXPECT_NEAR(epi.y, 4 * std::sin(t) - d * std::sin(4 * t), 1e-4) << th;
        const Vec2 hypo = trochoid(th, trochoidCoefficients(3, 1, -1), d, -1);
        EXPECT_NEAR(hypo.x, 2 * std::cos(t) + d * std::cos(2 * t), 1e-4) << th;
        EXPECT_NEAR(hypo.y, 2 * std::sin(t) - d * std::sin(2 * t), 1e-4) << th;
        // r = R inside stands still at (d, 0).
        const Vec2 still = trochoid(th, trochoidCoefficients(1, 1, -1), d, -1);
        EXPECT_NEAR(glm::length(still - Vec2(d, 0)), 0, 1e-6) << th;
    }
}

TEST(Curves, RollingRadiusFromTheCoefficients) {
    const struct {
        int a, b;
        float r;
    } cases[] = {{2, 5, 0.95f}, {1, 1, 0.81f}, {10, 10, 1.8f}, {3, 5, 1.05f}, {2, 6, 0.96f}};
    for (const auto& c : cases) EXPECT_NEAR(rollingRadius(c.a, c.b), c.r, 1e-6) << c.a << c.b;
}

TEST(Curves, ParabolaAndItsRestartAtEachReversal) {
    EXPECT_EQ(parabola(2, 0.5f, {1, -1, 3}), Vec3(3, 1, 3));
    EXPECT_EQ(parabola(-2, 0, {0, 1.5f, 0}), Vec3(-2, 1.5f, 0)) << "no opening: a line";
    // The right end after odd reversals, the left after even ones.
    const float starts[][2] = {{1, 3}, {2, -3}, {3, 3}, {4, -3}, {11, 3}};
    for (const auto& s : starts) {
        EXPECT_FLOAT_EQ(reversalStart(static_cast<int>(s[0]), 3), s[1]) << s[0];
    }
}

TEST(Curves, Spirals) {
    // Fermat: θ = angleKeisu t, r = keisu √θ · 0.017453292.
    const float root2 = std::sqrt(2.0f) * kDegToRad * 10;
    EXPECT_NEAR(glm::length(fermat(0, 10, 1)), 0, 1e-7) << "on the origin at t = 0";
    EXPECT_NEAR(glm::length(fermat(2, 10, 1) - root2 * Vec2(std::cos(2.0f), std::sin(2.0f))), 0,
                1e-6);
    EXPECT_NEAR(glm::length(fermat(4, 10, 0.5f)) / root2, 1, 1e-5) << "θ alone sets r";
    // Logarithmic: r = keisu e^(sisu t) · 0.017453292, θ = angleKeisu t.
    const Vec2 l = logarithmic(1, 100, std::log(2.0f), 3.14159265f);
    EXPECT_NEAR(l.x, -200 * kDegToRad, 1e-4);
    EXPECT_NEAR(l.y, 0, 1e-4);
    EXPECT_NEAR(glm::length(logarithmic(2, 100, -std::log(2.0f), 1)), 25 * kDegToRad, 1e-5)
        << "a negative exponent winds in";
    // Out for 15 seconds and back for 15.
    const float sweep[][2] = {{0, 0}, {7.5f, 7.5f}, {15, 15}, {20, 10}, {30, 0}, {31, 1}};
    for (const auto& s : sweep) EXPECT_NEAR(logarithmicSweep(s[0]), s[1], 1e-5) << s[0];
}

TEST(Curves, EllipseItsNormalsAndTheSwirl) {
    EXPECT_NEAR(glm::length(ellipse(0, 2, 1) - Vec2(2, 0)), 0, 1e-6);
    EXPECT_NEAR(glm::length(ellipse(90, 2, 1) - Vec2(0, 1)), 0, 1e-6);
    EXPECT_NEAR(glm::length(ellipse(450, 2, 1) - Vec2(0, 1)), 0, 1e-5) << "never wrapped";
    struct Normal {
        Vec3 p;
        float turn;
    };
    const Normal normals[] = {
        {{2, 0, 0}, 90},              // heads left, into the ellipse
        {{-2, 0, 0}, 90},             // heads left, out of it
        {{0.001f, 1, 0}, 179.9857f},  // heads down, in
        {{-0.001f, 1, 0}, 0.0143f},   // heads up, out
        {{0, 0, 0}, 90},              // no normal on the origin: left, never a NaN
    };
    for (const Normal& n : normals) EXPECT_NEAR(normalTurn(n.p), n.turn, 1e-3) << n.p.x;
    // The direction (p.x, 4 p.y) is the outward normal of x² / 4 + y² = 1 at p: the heading is
    // along that line.
    for (float deg : {20.0f, 60.0f, 135.0f, 250.0f, 300.0f}) {
        const Vec2 e = ellipse(deg, 2, 1);
        const float turn = normalTurn({e.x, e.y, 0}) * kDegToRad;
        const Vec2 heading{-std::sin(turn), std::cos(turn)};
        const Vec2 normal = glm::normalize(Vec2(e.x, 4 * e.y));
        EXPECT_NEAR(std::fabs(glm::dot(heading, normal)), 1, 1e-5) << deg;
        EXPECT_LT(glm::dot(heading, normal) * e.x, 0) << deg << ": inwards on the right half";
    }
    const int swing[][2] = {{0, -67}, {1, -51}, {2, -35}, {8, 61}, {9, 45}, {16, -67}, {24, 61}};
    for (const auto& s : swing) EXPECT_FLOAT_EQ(ringSwirl(s[0]), static_cast<float>(s[1])) << s[0];
}

}  // namespace
}  // namespace cf::curve
