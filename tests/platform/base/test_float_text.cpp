// The browser build reads and writes floats by strtod and printf (its C++ library has no
// floating-point from_chars or to_chars): held here to the library's own answers.

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <limits>
#include <string>

#include "platform/base/float_text.h"

namespace cf {
namespace {

// Runs one text through both readers and compares the error code, the place where reading stopped
// and, on success, the value.
template <class T>
void expectSameRead(const std::string& text) {
    // Both start at -7, so a reader that reports success without storing anything is caught by the
    // value check.
    T expected = T(-7), got = T(-7);
    const auto want = std::from_chars(text.data(), text.data() + text.size(), expected);
    const auto have = float_text_fallback::read(text.data(), text.data() + text.size(), got);
    EXPECT_EQ(have.ec, want.ec) << '"' << text << '"';
    // Compared as offsets: "2.5x" must stop at 3, "1e" at 1 because the exponent has no digits,
    // and a text that holds no number at 0.
    EXPECT_EQ(have.ptr - text.data(), want.ptr - text.data()) << '"' << text << '"';
    if (want.ec == std::errc()) {
        if (std::isnan(expected)) {
            EXPECT_TRUE(std::isnan(got)) << text;
        } else {
            // Comparing bytes tells -0 from 0, which == would treat as equal. NaN is taken apart
            // above because it never equals itself.
            EXPECT_EQ(std::memcmp(&got, &expected, sizeof got), 0) << '"' << text << '"';
        }
    }
}

TEST(FloatText, TheFallbackReadsAsFromChars) {
    // Several texts are ones that strtod takes and from_chars does not: a leading plus, a leading
    // space, and the hexadecimal form, of which from_chars reads only the 0.
    for (const char* text : {"0",
                             "-0",
                             "1",
                             "1.5",
                             ".5",
                             "5.",
                             "-2.25e3",
                             "1e-7",
                             "3.4028235e38",
                             "1e39",
                             "1e400",
                             "0.1",
                             "123456789.123456789",
                             "1e",
                             "1e+",
                             "2.5x",
                             "0x1p3",
                             "+1",
                             " 1",
                             "",
                             "-",
                             ".",
                             "inf",
                             "-inf",
                             "infinity",
                             "nan",
                             "abc",
                             "7e-46",
                             "1.17549435e-38",
                             "4.9e-324",
                             "2.2250738585072014e-308",
                             "0.30000000000000004"}) {
        // Each text is read at both widths because the range differs: 1e39 is an ordinary double
        // but overflows a float.
        expectSameRead<double>(text);
        expectSameRead<float>(text);
    }
}

TEST(FloatText, TheFallbackWritesTextThatReadsBackExactly) {
    for (double d : {0.0, -0.0, 0.1, 1.0 / 3.0, 2.5e-300, 1e300, 123456.789, -7.0,
                     std::numeric_limits<double>::max(), std::numeric_limits<double>::min(),
                     std::numeric_limits<double>::denorm_min(), 0.30000000000000004}) {
        const std::string text = float_text_fallback::write(d);
        // No value in the list is 1, so a text that fails to parse leaves 1 here and the
        // comparison fails.
        double back = 1;
        // The library reads the text back, not the fallback's own reader, so that matching errors
        // in the two halves cannot cancel out.
        std::from_chars(text.data(), text.data() + text.size(), back);
        EXPECT_EQ(std::bit_cast<uint64_t>(back), std::bit_cast<uint64_t>(d)) << text;
    }
    for (float f : {0.1f, 1.0f / 3.0f, 3.4028235e38f, 1e-45f, -2.5f}) {
        const std::string text = float_text_fallback::write(f);
        float back = 1;
        // Read as a float directly; going through double would round twice and might hide a
        // missing digit.
        std::from_chars(text.data(), text.data() + text.size(), back);
        EXPECT_EQ(std::bit_cast<uint32_t>(back), std::bit_cast<uint32_t>(f)) << text;
    }
}

}  // namespace
}  // namespace cf
