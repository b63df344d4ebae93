#include "platform/base/portable_math.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

// Argument reduction to a small interval, then a truncated Taylor series in double: each
// truncation is below half a double's unit in the last place, so the float forms round as the
// exact value would. The constants were worked out to 120 digits and written as exact doubles.

namespace cf::portable {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

constexpr double kPi = 0x1.921fb54442d18p+1;
constexpr double kHalfPi = 0x1.921fb54442d18p+0;
constexpr double kQuarterPi = 0x1.921fb54442d18p-1;
constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;
// π/2 in pieces of 24 bits (the last one rounded): k times a piece is exact for |k| < 2^29.
constexpr double kHalfPiPieces[5] = {0x1.921fb4p+0, 0x1.4442d0p-24, 0x1.846988p-48, 0x1.8cc516p-72,
                                     0x1.01b839a25204ap-96};
// ln 2 as 32 bits and the rest: k times the first is exact for the k that exp meets.
constexpr double kLn2High = 0x1.62e42feep-1;
constexpr double kLn2Low = 0x1.a39ef35793c76p-33;
constexpr double kInverseLn2 = 0x1.71547652b82fep+0;
// atan(i/8) for i = 0 to 8.
constexpr double kAtanEighths[9] = {
    0.0,
    0x1.fd5ba9aac2f6ep-4,
    0x1.f5b75f92c80ddp-3,
    0x1.6f61941e4def1p-2,
    0x1.dac670561bb4fp-2,
    0x1.1e00babdefeb4p-1,
    0x1.4978fa3269ee1p-1,
    0x1.700a7c5784634p-1,
    0x1.921fb54442d18p-1,
};

// std::bit_cast, which the browser's C++ library lacks.
uint64_t bitsOf(double v) {
    uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

double fromBits(uint64_t b) {
    double v;
    std::memcpy(&v, &b, sizeof v);
    return v;
}

// The nearest whole number (ties to even) for |v| < 2^51, by the rounding of an addition.
double nearestWhole(double v) {
    constexpr double kShift = 0x1.8p52;
    return (v + kShift) - kShift;
}

// v × 2^k for k where 2^k is a normal double.
double timesPowerOfTwo(double v, int k) {
    return v * fromBits(static_cast<uint64_t>(k + 1023) << 52U);
}

// sin and cos of r in [−π/4, π/4].
double sinNear0(double r) {
    const double r2 = r * r;
    const double tail =
        -1.0 / 6 +
        r2 * (1.0 / 120 +
              r2 * (-1.0 / 5040 +
                    r2 * (1.0 / 362880 +
                          r2 * (-1.0 / 39916800 +
                                r2 * (1.0 / 6227020800 + r2 * (-1.0 / 1307674368000 +
                                                               r2 * (1.0 / 355687428096000)))))));
    return r + r * r2 * tail;
}

double cosNear0(double r) {
    const double r2 = r * r;
    const double tail =
        1.0 / 24 + r2 * (-1.0 / 720 +
                         r2 * (1.0 / 40320 +
                               r2 * (-1.0 / 3628800 +
                                     r2 * (1.0 / 479001600 + r2 * (-1.0 / 87178291200 +
                                                                   r2 * (1.0 / 20922789888000))))));
    return 1 - r2 * 0.5 + r2 * r2 * tail;
}

// x = k·π/2 + r with r in about [−π/4, π/4]; quadrant is k mod 4.
struct Reduced {
    double r;
    unsigned quadrant;
};

Reduced reduce(double x) {
    if (std::fabs(x) <= kQuarterPi) return {x, 0};
    const double v = x * kTwoOverPi;
    const bool moderate = std::fabs(v) < 0x1p51;
    // Beyond 2^51 the product is whole or half-whole already: take its floor.
    const double k = moderate ? nearestWhole(v) : std::floor(v);
    double r = x;
    for (double piece : kHalfPiPieces) r -= k * piece;
    if (moderate) return {r, static_cast<unsigned>(static_cast<int64_t>(k) & 3)};
    double quarter = std::fmod(k, 4.0);  // exact
    if (quarter < 0) quarter += 4;
    return {r, static_cast<unsigned>(quarter)};
}

// atan(a) for a >= 0 (infinity included): a nearby eighth's angle plus the series of the rest.
double atanOfPositive(double a) {
    const bool inverted = a > 1;
    if (inverted) a = 1 / a;
    const int eighth = static_cast<int>(a * 8 + 0.5);
    const double c = eighth / 8.0;
    // tan(atan a − atan c), at most 1/16.
    const double t = (a - c) / (1 + a * c);
    const double t2 = t * t;
    const double series =
        t + t * t2 *
                (-1.0 / 3 +
                 t2 * (1.0 / 5 +
                       t2 * (-1.0 / 7 + t2 * (1.0 / 9 + t2 * (-1.0 / 11 + t2 * (1.0 / 13))))));
    const double angle = kAtanEighths[eighth] + series;
    return inverted ? kHalfPi - angle : angle;
}

// 1/n! for n = 13 down to 0, worked out once by the compiler (its division rounds as the
// machine's does).
constexpr std::array<double, 14> kInverseFactorials = [] {
    std::array<double, 14> out{};
    double factorial = 1;
    for (int n = 1; n <= 13; ++n) factorial *= n;  // exact: 13! < 2^53
    for (int n = 13; n >= 0; --n) {
        out[static_cast<size_t>(13 - n)] = 1 / factorial;
        if (n > 0) factorial /= n;
    }
    return out;
}();

// e^r for r in about [−0.35, 0.35]: the series to r^13.
double expNear0(double r) {
    double sum = 0;
    for (double inverse : kInverseFactorials) sum = inverse + r * sum;
    return sum;
}

// e^x for x in [−110, 90], which covers every float result.
double expOfModerate(double x) {
    const double k = nearestWhole(x * kInverseLn2);
    const double r = (x - k * kLn2High) - k * kLn2Low;
    return timesPowerOfTwo(expNear0(r), static_cast<int>(k));
}

// ln x for a positive, finite, normal x.
double logOfPositive(double x) {
    const uint64_t bits = bitsOf(x);
    int exponent = static_cast<int>((bits >> 52U) & 0x7ffU) - 1023;
    double m = fromBits((bits & ((uint64_t{1} << 52U) - 1)) | (uint64_t{1023} << 52U));
    if (m > 0x1.6a09e667f3bcdp+0) {  // √2: keep m in [√2/2, √2]
        m *= 0.5;
        ++exponent;
    }
    // ln m = 2 atanh s, s = (m − 1)/(m + 1) at most 0.172 in size.
    const double s = (m - 1) / (m + 1);
    const double s2 = s * s;
    constexpr double kInverseOdd[] = {1.0 / 21, 1.0 / 19, 1.0 / 17, 1.0 / 15, 1.0 / 13,
                                      1.0 / 11, 1.0 / 9,  1.0 / 7,  1.0 / 5,  1.0 / 3};
    double sum = 0;
    for (double inverse : kInverseOdd) sum = inverse + s2 * sum;
    const double lnM = 2 * (s + s * s2 * sum);
    const double e = exponent;
    return e * kLn2High + (lnM + e * kLn2Low);
}

// From 2^23 on every float is whole, from 2^24 on even; below, a cast to int is exact.
bool isWhole(float y) {
    return !(std::fabs(y) < 0x1p23f) || static_cast<float>(static_cast<int32_t>(y)) == y;
}

bool isOddWhole(float y) {
    return std::fabs(y) < 0x1p24f && isWhole(y) && (static_cast<int32_t>(y) & 1) != 0;
}

}  // namespace

double sin(double x) {
    if (!std::isfinite(x)) return kNaN;
    if (x == 0) return x;  // keeps the sign of zero
    const Reduced v = reduce(x);
    switch (v.quadrant) {
        case 0:
            return sinNear0(v.r);
        case 1:
            return cosNear0(v.r);
        case 2:
            return -sinNear0(v.r);
        default:
            return -cosNear0(v.r);
    }
}

double cos(double x) {
    if (!std::isfinite(x)) return kNaN;
    const Reduced v = reduce(x);
    switch (v.quadrant) {
        case 0:
            return cosNear0(v.r);
        case 1:
            return -sinNear0(v.r);
        case 2:
            return -cosNear0(v.r);
        default:
            return sinNear0(v.r);
    }
}

float sin(float x) { return static_cast<float>(sin(static_cast<double>(x))); }
float cos(float x) { return static_cast<float>(cos(static_cast<double>(x))); }

float atan2(float y, float x) {
    if (std::isnan(x) || std::isnan(y)) return x + y;
    const double ay = std::fabs(static_cast<double>(y));
    const double ax = std::fabs(static_cast<double>(x));
    double angle;  // for the upper half plane, in [0, π]
    if (ay == 0) {
        angle = std::signbit(x) ? kPi : 0;
    } else if (ax == 0) {
        angle = kHalfPi;
    } else if (std::isinf(ax) && std::isinf(ay)) {
        angle = std::signbit(x) ? kPi - kQuarterPi : kQuarterPi;
    } else {
        angle = atanOfPositive(ay / ax);
        if (std::signbit(x)) angle = kPi - angle;
    }
    return static_cast<float>(std::copysign(angle, static_cast<double>(y)));
}

float asin(float x) {
    const double a = std::fabs(static_cast<double>(x));
    if (!(a <= 1)) return std::numeric_limits<float>::quiet_NaN();
    const double angle = atanOfPositive(a / std::sqrt((1 - a) * (1 + a)));
    return static_cast<float>(std::copysign(angle, static_cast<double>(x)));
}

float exp(float x) {
    if (std::isnan(x)) return x;
    if (x > 90) return std::numeric_limits<float>::infinity();
    if (x < -110) return 0;
    return static_cast<float>(expOfModerate(x));
}

float exp2(float x) {
    if (std::isnan(x)) return x;
    if (x > 130) return std::numeric_limits<float>::infinity();
    if (x < -160) return 0;
    const double k = nearestWhole(x);
    const double r = (static_cast<double>(x) - k) * (kLn2High + kLn2Low);  // x − k is exact
    return static_cast<float>(timesPowerOfTwo(expNear0(r), static_cast<int>(k)));
}

float pow(float x, float y) {
    if (y == 0 || x == 1) return 1;
    if (std::isnan(x) || std::isnan(y)) return x + y;
    const float ax = std::fabs(x);
    if (std::isinf(y)) {
        if (ax == 1) return 1;
        return (ax < 1) == (y < 0) ? std::numeric_limits<float>::infinity() : 0.0f;
    }
    const bool odd = isOddWhole(y);
    const float sign = odd && std::signbit(x) ? -1.0f : 1.0f;
    if (ax == 0 || std::isinf(ax)) {
        // 0^y is 0 for y > 0 and ∞ for y < 0; ∞^y the other way round.
        const bool large = (ax == 0) == (y < 0);
        return sign * (large ? std::numeric_limits<float>::infinity() : 0.0f);
    }
    if (x < 0 && !isWhole(y)) return std::numeric_limits<float>::quiet_NaN();
    const double e = static_cast<double>(y) * logOfPositive(ax);
    if (e > 90) return sign * std::numeric_limits<float>::infinity();
    if (e < -110) return sign * 0.0f;
    return sign * static_cast<float>(expOfModerate(e));
}

float hypot(float x, float y) {
    if (std::isinf(x) || std::isinf(y)) return std::numeric_limits<float>::infinity();
    const double dx = x, dy = y;  // their squares are exact and far from overflow in double
    return static_cast<float>(std::sqrt(dx * dx + dy * dy));
}

}  // namespace cf::portable
