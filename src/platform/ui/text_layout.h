#pragma once

// Line breaking for Japanese and English text, independent of any font: the caller supplies the
// width of a string. Break opportunities come from ICU's line breaker with locale "ja@lb=strict",
// so no line starts with a closing mark or small kana and none ends with an opening mark.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace cf {

struct LaidLine {
    std::string text;  // UTF-8, trailing spaces trimmed
    float width;       // measure(text), 0 for an empty line
};

// Width of a UTF-8 string in pixels.
using MeasureFn = std::function<float(std::string_view utf8)>;

// Breaks text into lines no wider than maxWidth at ICU's "ja@lb=strict" opportunities, greedily.
// "\n" (and the other mandatory breaks: "\r\n", U+2028, ...) ends a line; a final "\n" does not
// start an extra empty line, so "" gives no lines, "a\n" one and "a\n\nb" three. Spaces at the
// end of a line are dropped; spaces at the start of a paragraph are kept (indentation).
// A run wider than the line with no opportunity is broken between grapheme clusters, backing off
// so that no line starts with a closing mark or small kana, nor ends with an opening mark, when
// the run allows it. A single cluster wider than maxWidth gets a line of its own.
// Cost: about one measure call per break opportunity plus one per line.
std::vector<LaidLine> breakLines(std::string_view utf8, float maxWidth, const MeasureFn& measure);

// Offsets (UTF-8 bytes, strictly between 0 and utf8.size(), ascending) where a line may start,
// including the ones after mandatory breaks. Invalid UTF-8 bytes count as one character each.
std::vector<size_t> lineBreakOpportunities(std::string_view utf8);

}  // namespace cf
