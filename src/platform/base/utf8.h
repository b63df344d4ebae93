#pragma once
// UTF-8 checks for text that crosses the program's edges: stored keys, flag values, file names.

#include <string_view>

namespace cf {

// Well-formed UTF-8: no stray continuation bytes, no overlong forms, no surrogates, nothing above
// U+10FFFF.
bool isValidUtf8(std::string_view text);

}  // namespace cf
