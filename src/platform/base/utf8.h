#pragma once
// UTF-8 checks for text that crosses the program's edges: stored keys, flag values, file names;
// and the one way such text is quoted in a message.

#include <cstddef>
#include <string>
#include <string_view>

namespace cf {

// Well-formed UTF-8: no stray continuation bytes, no overlong forms, no surrogates, nothing above
// U+10FFFF.
bool isValidUtf8(std::string_view text);

// Text from data as a message or the log shows it: control characters, a quote and a backslash
// escaped (\x1b, \", \\), bytes that are not UTF-8 as \xNN, and anything past `limit` bytes
// cut at a character's edge with an ellipsis, so that data can neither drive the terminal nor
// flood it.
inline constexpr std::size_t kShownLimit = 120;
std::string escape(std::string_view text, std::size_t limit = kShownLimit);
// The same in double quotes.
std::string quote(std::string_view text, std::size_t limit = kShownLimit);

}  // namespace cf
