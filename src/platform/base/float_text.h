#pragma once
// Reading a floating-point number as std::from_chars does (no leading blanks or '+', no
// hexadecimal, the "C" locale's point). Where the C++ library has no floating-point from_chars
// (emscripten's libc++), it is read with strtod over a checked copy.

#include <charconv>

namespace cf {

std::from_chars_result floatFromChars(const char* first, const char* last, double& value);
std::from_chars_result floatFromChars(const char* first, const char* last, float& value);

}  // namespace cf
