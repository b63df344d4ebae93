#include "platform/base/random.h"

#include <algorithm>
#include <utility>

namespace cf {
namespace {

constexpr uint64_t kMultiplier = 6364136223846793005ULL;
// Stream 54 as in the reference PCG32 demo, so its published output can check ours.
constexpr uint64_t kIncrement = (54ULL << 1U) | 1U;

// splitmix64: turns the gameplay seed into an unrelated visual seed.
uint64_t mixSeed(uint64_t x) {
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30U)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27U)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31U);
}

}  // namespace

Random::Random(uint64_t seed) { this->seed(seed); }

void Random::seed(uint64_t seed) {
    state_ = 0;
    nextU32();
    state_ += seed;
    nextU32();
}

uint32_t Random::nextU32() {
    const uint64_t old = state_;
    state_ = old * kMultiplier + kIncrement;
    const auto xorshifted = static_cast<uint32_t>(((old >> 18U) ^ old) >> 27U);
    const auto rot = static_cast<uint32_t>(old >> 59U);
    return (xorshifted >> rot) | (xorshifted << ((0U - rot) & 31U));
}

int Random::range(int a, int b) {
    if (a >= b) {
        return a;
    }
    // Lemire's multiply-and-reject: unbiased even for spans near 2^32.
    const auto span = static_cast<uint32_t>(static_cast<int64_t>(b) - a);
    uint64_t product = static_cast<uint64_t>(nextU32()) * span;
    auto low = static_cast<uint32_t>(product);
    if (low < span) {
        const uint32_t threshold = (0U - span) % span;
        while (low < threshold) {
            product = static_cast<uint64_t>(nextU32()) * span;
            low = static_cast<uint32_t>(product);
        }
    }
    return static_cast<int>(static_cast<int64_t>(a) + static_cast<int64_t>(product >> 32U));
}

float Random::range(float a, float b) {
    if (a > b) {
        std::swap(a, b);
    }
    // 24 bits fill a float's mantissa; dividing by 2^24 − 1 rather than 2^24 makes b reachable.
    const double u = static_cast<double>(nextU32() >> 8U) / 16777215.0;
    // Blend in double: exact at both ends and no overflow for wide ranges such as ±FLT_MAX.
    const double v = static_cast<double>(a) * (1.0 - u) + static_cast<double>(b) * u;
    return std::clamp(static_cast<float>(v), a, b);
}

Random& Random::gameplay() {
    static Random r(1);
    return r;
}

Random& Random::visual() {
    static Random r(mixSeed(1));
    return r;
}

void Random::seedAll(uint64_t seed) {
    gameplay().seed(seed);
    visual().seed(mixSeed(seed));
}

}  // namespace cf
