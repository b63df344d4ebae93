#pragma once
// Which vector instructions the drawing loops may use. SSE2 (__SSE2__) is part of every x86-64,
// and a WebAssembly build compiled with -msse2 -msimd128 has it too: emscripten's SSE2 headers
// map each intrinsic onto WebAssembly SIMD. AVX2 exists only on x86 and is chosen at run time,
// by the processor's features, so a portable build may carry it beside SSE2.

#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__))
#define CF_AVX2_AT_RUN_TIME 1
#else
#define CF_AVX2_AT_RUN_TIME 0
#endif

namespace cf {
#if CF_AVX2_AT_RUN_TIME
// Asked by statics that run before main, so the processor's features are read explicitly first.
inline bool processorHasAvx2() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
}
#else
constexpr bool processorHasAvx2() { return false; }
#endif
}  // namespace cf

#if defined(__SSE2__)
#include <emmintrin.h>

namespace cf::lanes {

// The divisions by 255 of the pixel loops, eight 16-bit lanes at a time. x86 takes them from the
// high half of a product, one instruction; WebAssembly has no high-half multiply (emscripten
// widens both halves to 32 bits and narrows them back, several instructions each), so there the
// same bits come from shifts and adds, which stay within 16 bits for these ranges.

// (x × 257) >> 16, which is (x + (x >> 8)) >> 8; for x ≤ 255 × 255 + 128 (a product rounded).
inline __attribute__((always_inline)) __m128i high257(__m128i x) {
#if CF_AVX2_AT_RUN_TIME
    return _mm_mulhi_epu16(x, _mm_set1_epi16(257));
#else
    return _mm_srli_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), 8);
#endif
}

// x / 255 truncated, for x ≤ 255 × 255: the high half of x × 0x8081 shifted right by 7, or
// (x + 1 + (x >> 8)) >> 8.
inline __attribute__((always_inline)) __m128i div255(__m128i x) {
#if CF_AVX2_AT_RUN_TIME
    return _mm_srli_epi16(_mm_mulhi_epu16(x, _mm_set1_epi16(-32639)), 7);
#else
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, _mm_set1_epi16(1)), _mm_srli_epi16(x, 8)),
                          8);
#endif
}

}  // namespace cf::lanes
#endif
