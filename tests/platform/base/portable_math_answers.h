#pragma once
// Known answers of the portable functions: a hash of their bits over many inputs each, and a few
// exact values. The desktop tests and the browser build's check (tests/web) run this same table,
// so a build that computes one bit differently anywhere fails it. A change to the functions that
// moves any bit must come with new hashes here and re-recorded replays.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "platform/base/portable_math.h"

namespace cf::portable_answers {

// The bits of a float or double, or the value of given bits (std::bit_cast, which the browser's
// C++ library lacks).
template <class To, class From>
To sameBits(From v) {
    static_assert(sizeof(To) == sizeof(From));
    To out;
    std::memcpy(&out, &v, sizeof out);
    return out;
}

// Inputs from integer arithmetic alone, so that every build sweeps the same values.
class Inputs {
public:
    explicit Inputs(uint64_t seed) : state_(seed) {}
    uint64_t next() {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return state_ >> 11U;
    }
    // Uniform on [low, high], float arithmetic only.
    float within(float low, float high) {
        const float u = static_cast<float>(next() >> 29U) * 0x1p-24f;
        return low + (high - low) * u;
    }
    double withinDouble(double low, double high) {
        const double u = static_cast<double>(next()) * 0x1p-53;
        return low + (high - low) * u;
    }
    // Any float at all: huge, tiny, subnormal, infinite, not a number.
    float anyBits() { return sameBits<float>(static_cast<uint32_t>(next() >> 16U)); }
    float wholeWithin(int low, int high) {
        return static_cast<float>(low +
                                  static_cast<int>(next() % static_cast<uint64_t>(high - low + 1)));
    }

private:
    uint64_t state_;
};

// FNV-1a over the results' bits; every NaN counts as one value (builds may carry different
// payloads, and no game decision reads them).
class BitHash {
public:
    void add(float v) { addWord(std::isnan(v) ? 0x7fc00000U : sameBits<uint32_t>(v)); }
    void add(double v) {
        const uint64_t b = std::isnan(v) ? 0x7ff8000000000000ULL : sameBits<uint64_t>(v);
        addWord(static_cast<uint32_t>(b));
        addWord(static_cast<uint32_t>(b >> 32U));
    }
    uint64_t value() const { return h_; }

private:
    void addWord(uint32_t w) {
        for (int i = 0; i < 4; ++i) h_ = (h_ ^ ((w >> (8 * i)) & 0xffU)) * 1099511628211ULL;
    }
    uint64_t h_ = 1469598103934665603ULL;
};

struct Sweep {
    const char* name;
    uint64_t hash;
};

constexpr int kSweepCount = 100000;

// The hash of each function over its sweep (names as in `sweeps`).
inline std::vector<Sweep> sweeps() {
    std::vector<Sweep> out;
    auto unary = [&](const char* name, uint64_t seed, float low, float high, auto f) {
        Inputs in(seed);
        BitHash h;
        for (int i = 0; i < kSweepCount; ++i) h.add(f(in.within(low, high)));
        for (int i = 0; i < kSweepCount / 10; ++i) h.add(f(in.anyBits()));
        out.push_back({name, h.value()});
    };
    auto binary = [&](const char* name, uint64_t seed, float low, float high, float low2,
                      float high2, auto f) {
        Inputs in(seed);
        BitHash h;
        for (int i = 0; i < kSweepCount; ++i) {
            const float a = in.within(low, high);
            h.add(f(a, in.within(low2, high2)));
        }
        for (int i = 0; i < kSweepCount / 10; ++i) {
            const float a = in.anyBits();
            h.add(f(a, in.anyBits()));
        }
        out.push_back({name, h.value()});
    };
    unary("sin", 1, -64, 64, [](float x) { return portable::sin(x); });
    unary("cos", 2, -64, 64, [](float x) { return portable::cos(x); });
    unary("asin", 3, -1, 1, [](float x) { return portable::asin(x); });
    unary("exp", 4, -110, 92, [](float x) { return portable::exp(x); });
    unary("exp2", 5, -160, 130, [](float x) { return portable::exp2(x); });
    binary("atan2", 6, -8, 8, -8, 8, [](float y, float x) { return portable::atan2(y, x); });
    binary("pow", 7, 0, 16, -12, 12, [](float x, float y) { return portable::pow(x, y); });
    binary("hypot", 8, -100, 100, -100, 100,
           [](float x, float y) { return portable::hypot(x, y); });
    {
        // A negative base takes whole exponents only.
        Inputs in(9);
        BitHash h;
        for (int i = 0; i < kSweepCount; ++i) {
            const float x = in.within(-4, 0);
            h.add(portable::pow(x, in.wholeWithin(-20, 20)));
        }
        out.push_back({"pow of a negative base", h.value()});
    }
    {
        Inputs in(10);
        BitHash h;
        for (int i = 0; i < kSweepCount; ++i) {
            const double x = in.withinDouble(-1e4, 1e4);
            h.add(portable::sin(x));
            h.add(portable::cos(x));
        }
        out.push_back({"sin and cos of doubles", h.value()});
    }
    return out;
}

// The hashes this table was made with (the desktop build, then checked in the browser's).
inline std::vector<Sweep> expectedSweeps() {
    return {
        {"sin", 0x6bd1cb62318b8b1aULL},
        {"cos", 0xa8e6c82457898c8cULL},
        {"asin", 0x7aae325acd448747ULL},
        {"exp", 0x3da6d260f558e6d1ULL},
        {"exp2", 0x2cc494e6745bfbe5ULL},
        {"atan2", 0xddeaea80f4e28502ULL},
        {"pow", 0xd9b323d344bc3d3dULL},
        {"hypot", 0x7a56a4b8ce529d02ULL},
        {"pow of a negative base", 0xff34edc7bebaf0ffULL},
        {"sin and cos of doubles", 0x25a02038c58a25f3ULL},
    };
}

struct Exact {
    const char* what;
    float got;
    float want;
};

// Values that are exact by definition, and the special values of the C library's functions.
inline std::vector<Exact> exactValues() {
    constexpr float inf = std::numeric_limits<float>::infinity();
    constexpr float pi = 3.14159274f;  // π rounded to float
    return {
        {"sin(0)", portable::sin(0.0f), 0.0f},
        {"sin(-0)", portable::sin(-0.0f), -0.0f},
        {"cos(0)", portable::cos(0.0f), 1.0f},
        {"sin(1e-30)", portable::sin(1e-30f), 1e-30f},
        {"sin(π/2 as float)", portable::sin(1.57079637f), 1.0f},
        {"cos(π as float)", portable::cos(pi), -1.0f},
        {"atan2(0, 0)", portable::atan2(0.0f, 0.0f), 0.0f},
        {"atan2(-0, 0)", portable::atan2(-0.0f, 0.0f), -0.0f},
        {"atan2(0, -0)", portable::atan2(0.0f, -0.0f), pi},
        {"atan2(-0, -0)", portable::atan2(-0.0f, -0.0f), -pi},
        {"atan2(0, -1)", portable::atan2(0.0f, -1.0f), pi},
        {"atan2(1, 0)", portable::atan2(1.0f, 0.0f), 1.57079637f},
        {"atan2(-1, -0)", portable::atan2(-1.0f, -0.0f), -1.57079637f},
        {"atan2(1, 1)", portable::atan2(1.0f, 1.0f), 0.785398185f},
        {"atan2(∞, -∞)", portable::atan2(inf, -inf), 2.3561945f},
        {"atan2(-1, ∞)", portable::atan2(-1.0f, inf), -0.0f},
        {"atan2(1, -∞)", portable::atan2(1.0f, -inf), pi},
        {"asin(1)", portable::asin(1.0f), 1.57079637f},
        {"asin(-1)", portable::asin(-1.0f), -1.57079637f},
        {"asin(-0)", portable::asin(-0.0f), -0.0f},
        {"exp(0)", portable::exp(0.0f), 1.0f},
        {"exp(-∞)", portable::exp(-inf), 0.0f},
        {"exp(∞)", portable::exp(inf), inf},
        {"exp(89)", portable::exp(89.0f), inf},
        {"exp2(10)", portable::exp2(10.0f), 1024.0f},
        {"exp2(-149)", portable::exp2(-149.0f), 0x1p-149f},
        {"exp2(-3)", portable::exp2(-3.0f), 0.125f},
        {"pow(2, 10)", portable::pow(2.0f, 10.0f), 1024.0f},
        {"pow(0.5, 3)", portable::pow(0.5f, 3.0f), 0.125f},
        {"pow(-2, 3)", portable::pow(-2.0f, 3.0f), -8.0f},
        {"pow(-2, 2)", portable::pow(-2.0f, 2.0f), 4.0f},
        {"pow(9, 0.5)", portable::pow(9.0f, 0.5f), 3.0f},
        {"pow(NaN, 0)", portable::pow(std::numeric_limits<float>::quiet_NaN(), 0.0f), 1.0f},
        {"pow(1, NaN)", portable::pow(1.0f, std::numeric_limits<float>::quiet_NaN()), 1.0f},
        {"pow(-1, ∞)", portable::pow(-1.0f, inf), 1.0f},
        {"pow(0.5, ∞)", portable::pow(0.5f, inf), 0.0f},
        {"pow(0.5, -∞)", portable::pow(0.5f, -inf), inf},
        {"pow(-0, -3)", portable::pow(-0.0f, -3.0f), -inf},
        {"pow(-0, 3)", portable::pow(-0.0f, 3.0f), -0.0f},
        {"pow(-0, 2)", portable::pow(-0.0f, 2.0f), 0.0f},
        {"pow(-∞, 3)", portable::pow(-inf, 3.0f), -inf},
        {"pow(-∞, -3)", portable::pow(-inf, -3.0f), -0.0f},
        {"pow(2, 200)", portable::pow(2.0f, 200.0f), inf},
        {"hypot(3, 4)", portable::hypot(3.0f, 4.0f), 5.0f},
        {"hypot(3·2^100, 4·2^100)", portable::hypot(0x3p100f, 0x4p100f), 0x5p100f},
        {"hypot(∞, NaN)", portable::hypot(inf, std::numeric_limits<float>::quiet_NaN()), inf},
    };
}

// Functions of no number: each must give NaN.
inline std::vector<std::pair<const char*, float>> notANumber() {
    constexpr float inf = std::numeric_limits<float>::infinity();
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    return {{"sin(∞)", portable::sin(inf)},
            {"cos(-∞)", portable::cos(-inf)},
            {"sin(NaN)", portable::sin(nan)},
            {"atan2(NaN, 1)", portable::atan2(nan, 1)},
            {"asin(1.0000001)", portable::asin(1.0000001f)},
            {"exp(NaN)", portable::exp(nan)},
            {"pow(-2, 0.5)", portable::pow(-2.0f, 0.5f)},
            {"hypot(NaN, 1)", portable::hypot(nan, 1)}};
}

inline std::string hex(uint64_t v) {
    std::string out = "0x";
    for (int shift = 60; shift >= 0; shift -= 4) out += "0123456789abcdef"[(v >> shift) & 15U];
    return out;
}

// Everything that differs from the table, one line each; empty when the build agrees.
inline std::vector<std::string> mismatches() {
    std::vector<std::string> out;
    const std::vector<Sweep> got = sweeps();
    const std::vector<Sweep> want = expectedSweeps();
    for (size_t i = 0; i < got.size(); ++i) {
        if (i >= want.size() || got[i].hash != want[i].hash) {
            out.push_back(std::string(got[i].name) + ": hash " + hex(got[i].hash) +
                          (i < want.size() ? ", table " + hex(want[i].hash) : ""));
        }
    }
    for (const Exact& e : exactValues()) {
        if (sameBits<uint32_t>(e.got) != sameBits<uint32_t>(e.want)) {
            out.push_back(std::string(e.what) + " gave " + std::to_string(e.got));
        }
    }
    for (const auto& [what, v] : notANumber()) {
        if (!std::isnan(v)) out.push_back(std::string(what) + " gave " + std::to_string(v));
    }
    return out;
}

}  // namespace cf::portable_answers
