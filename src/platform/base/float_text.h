#pragma once
// Floating-point numbers to and from text. Reading as std::from_chars does (no leading blanks or
// '+', no hexadecimal, the "C" locale's point). Where the C++ library has no floating-point
// from_chars (emscripten's libc++), it is read with strtod over a checked copy.

#include <charconv>
#include <string>

namespace cf {

std::from_chars_result floatFromChars(const char* first, const char* last, double& value);
std::from_chars_result floatFromChars(const char* first, const char* last, float& value);

// The shortest text that reads back to the same bits (std::to_chars's, where the library has
// it; else the shortest printf precision that does).
std::string exactText(double value);
std::string exactText(float value);

// The strtod and printf ways themselves, built everywhere so that the tests hold them to the
// library's answers on desktop.
namespace float_text_fallback {
std::from_chars_result read(const char* first, const char* last, double& value);
std::from_chars_result read(const char* first, const char* last, float& value);
std::string write(double value);
std::string write(float value);
}  // namespace float_text_fallback

}  // namespace cf
