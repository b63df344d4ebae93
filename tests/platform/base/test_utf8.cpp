// The UTF-8 check that stored keys, replays and --set keys pass: every well-formed sequence, and
// none of the malformed ones, overlong forms above all (they would let one key be spelt two ways).

#include <gtest/gtest.h>

#include <string>

#include "platform/base/utf8.h"

namespace cf {
namespace {

TEST(Utf8, AcceptsWellFormedTextAndRejectsOverlongAndOtherMalformedForms) {
    struct Case {
        const char* what;
        std::string bytes;
        bool valid;
    } cases[] = {
        {"ASCII", "Hint", true},
        {"two bytes, the smallest", "\xC2\x80", true},
        {"three bytes, the smallest", "\xE0\xA0\x80", true},
        {"kana", "ステージ", true},
        {"four bytes, the smallest", "\xF0\x90\x80\x80", true},
        {"the last code point", "\xF4\x8F\xBF\xBF", true},
        {"overlong NUL in two bytes", "\xC0\x80", false},
        {"overlong '/' in two bytes", "\xC1\xAF", false},
        {"overlong in three bytes", "\xE0\x9F\xBF", false},
        {"overlong NUL in three bytes", "\xE0\x80\x80", false},
        {"overlong in four bytes", "\xF0\x8F\xBF\xBF", false},
        {"a surrogate", "\xED\xA0\x80", false},
        {"beyond the last code point", "\xF4\x90\x80\x80", false},
        {"a stray continuation byte", "a\x80", false},
        {"cut short", "\xE3\x82", false},
        {"a lead without its continuation",
         "\xE3"
         "a",
         false},
    };
    for (const Case& c : cases) EXPECT_EQ(isValidUtf8(c.bytes), c.valid) << c.what;
}

}  // namespace
}  // namespace cf
