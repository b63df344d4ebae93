#pragma once
// The Japanese line-break rule every layout test holds text to: closing marks, small kana, the
// prolonged sound mark and the ellipsis never start a line; opening marks never end one.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace cf::testing {

inline constexpr std::array<std::string_view, 18> kNoLineStart = {
    "。", "、", "」", "）", "』", "！", "？", "ゃ", "ゅ",
    "ょ", "っ", "ッ", "ャ", "ァ", "ー", "…",  "・", "ぁ"};
inline constexpr std::array<std::string_view, 3> kNoLineEnd = {"「", "（", "『"};

inline std::string_view firstChar(std::string_view s) {
    size_t n = 1;
    while (n < s.size() && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) ++n;
    return s.substr(0, n);
}

inline std::string_view lastChar(std::string_view s) {
    size_t n = s.size() - 1;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    return s.substr(n);
}

// Every break between two of these lines is one the rule allows.
inline void expectJapaneseBreaks(const std::vector<std::string>& lines) {
    auto in = [](const auto& set, std::string_view c) {
        return std::find(set.begin(), set.end(), c) != set.end();
    };
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i].empty() || lines[i + 1].empty()) continue;
        EXPECT_FALSE(in(kNoLineEnd, lastChar(lines[i]))) << "line " << i << ": " << lines[i];
        EXPECT_FALSE(in(kNoLineStart, firstChar(lines[i + 1])))
            << "line " << i + 1 << ": " << lines[i + 1];
    }
}

}  // namespace cf::testing
