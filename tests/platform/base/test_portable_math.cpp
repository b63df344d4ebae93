// The portable functions: the known-answer table every build must reproduce, and how close the
// answers lie to the exact values (measured against the C library's long double functions).

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "platform/base/portable_math_answers.h"

namespace cf {
namespace {

TEST(PortableMath, ReproducesTheKnownAnswers) {
    // Each mismatch becomes a failure of its own, so one run lists them all instead of stopping at
    // the first.
    for (const std::string& m : portable_answers::mismatches()) ADD_FAILURE() << m;
}

// Distance from the exact value in units of the float's last place there.
double ulpsFrom(float got, long double exact) {
    // The unit is the gap from the nearest float to the next one away from zero: around 1.5 it is
    // 2^-23. For an exact zero the gap is the smallest subnormal, so the division below never has
    // a zero divisor.
    const float nearest = static_cast<float>(exact);
    const long double unit =
        static_cast<long double>(std::nextafter(std::fabs(nearest), INFINITY)) -
        std::fabs(static_cast<long double>(nearest));
    return static_cast<double>(std::fabs(static_cast<long double>(got) - exact) / unit);
}

TEST(PortableMath, RoundsAsTheExactValueWouldOverTheSweeps) {
    // A function of one argument gets the range 0 to 0 for the second and ignores it. For atan2
    // the first range is y and the second x, in the order of the call.
    struct Case {
        const char* name;
        float low, high, low2, high2;
        std::function<float(float, float)> f;
        std::function<long double(long double, long double)> exact;
    };
    const Case cases[] = {
        {"sin", -64, 64, 0, 0, [](float x, float) { return portable::sin(x); },
         [](long double x, long double) { return sinl(x); }},
        {"sin near 0", -1e-3f, 1e-3f, 0, 0, [](float x, float) { return portable::sin(x); },
         [](long double x, long double) { return sinl(x); }},
        {"sin of large angles", -1e6f, 1e6f, 0, 0, [](float x, float) { return portable::sin(x); },
         [](long double x, long double) { return sinl(x); }},
        {"cos", -64, 64, 0, 0, [](float x, float) { return portable::cos(x); },
         [](long double x, long double) { return cosl(x); }},
        {"asin", -1, 1, 0, 0, [](float x, float) { return portable::asin(x); },
         [](long double x, long double) { return asinl(x); }},
        {"exp", -87, 88, 0, 0, [](float x, float) { return portable::exp(x); },
         [](long double x, long double) { return expl(x); }},
        {"exp2", -126, 127, 0, 0, [](float x, float) { return portable::exp2(x); },
         [](long double x, long double) { return exp2l(x); }},
        {"atan2", -8, 8, -8, 8, [](float y, float x) { return portable::atan2(y, x); },
         [](long double y, long double x) { return atan2l(y, x); }},
        {"atan2 near an axis", -1e-4f, 1e-4f, -8, 8,
         [](float y, float x) { return portable::atan2(y, x); },
         [](long double y, long double x) { return atan2l(y, x); }},
        {"pow", 1e-3f, 16, -12, 12, [](float x, float y) { return portable::pow(x, y); },
         [](long double x, long double y) { return powl(x, y); }},
        {"hypot", -100, 100, -100, 100, [](float x, float y) { return portable::hypot(x, y); },
         [](long double x, long double y) { return hypotl(x, y); }},
    };
    for (const Case& c : cases) {
        // Built anew for each row, so a row's inputs do not depend on the rows before it and a
        // failure comes back on the next run.
        portable_answers::Inputs in(42);
        double worst = 0;
        for (int i = 0; i < 200000; ++i) {
            // Two declarators run in order, a before b. Drawing both as arguments of one call
            // would leave the order to the compiler and the inputs would differ between builds.
            const float a = in.within(c.low, c.high), b = in.within(c.low2, c.high2);
            // Both functions see the same point, since a float widens to long double without
            // change.
            worst = std::max(worst, ulpsFrom(c.f(a, b), c.exact(a, b)));
        }
        // Half a unit is correct rounding; the double evaluation may only miss it at a tie.
        EXPECT_LE(worst, 0.5001) << c.name;
    }
}

TEST(PortableMath, DoubleSinAndCosLieWithinAUnitOrTwo) {
    portable_answers::Inputs in(7);
    for (int i = 0; i < 200000; ++i) {
        const double x = in.withinDouble(-1e4, 1e4);
        // The pairs keep the exact value in long double, so the difference below is not rounded to
        // double first.
        for (auto [got, exact] :
             {std::pair{portable::sin(x), sinl(x)}, {portable::cos(x), cosl(x)}}) {
            // The unit here is the spacing of doubles, far finer than that of floats, so ulpsFrom
            // does not serve.
            const long double unit =
                std::nextafter(std::fabs(static_cast<double>(exact)), INFINITY) -
                std::fabs(static_cast<double>(exact));
            // An assertion rather than an expectation: the first miss ends the test instead of
            // printing up to 400,000 failures.
            ASSERT_LE(std::fabs(got - exact) / unit, 2.0L) << x;
        }
    }
}

}  // namespace
}  // namespace cf
