#include "platform/base/float_text.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <type_traits>

namespace cf {

namespace {

#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 170000
// The characters a decimal number may hold; anything else ends it, as it ends from_chars.
bool decimalChar(char c) {
    return std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == 'e' || c == 'E' ||
           c == '-' || c == '+';
}

template <class T>
std::from_chars_result read(const char* first, const char* last, T& value) {
    const char* p = first;
    if (p != last && *p == '-') ++p;
    if (p == last || !(std::isdigit(static_cast<unsigned char>(*p)) || *p == '.' || *p == 'i' ||
                       *p == 'I' || *p == 'n' || *p == 'N')) {
        return {first, std::errc::invalid_argument};
    }
    const bool word = !std::isdigit(static_cast<unsigned char>(*p)) && *p != '.';
    const char* end = first;
    while (end != last && (word ? std::isalpha(static_cast<unsigned char>(*end)) || *end == '-'
                                : decimalChar(*end))) {
        ++end;
    }
    // strtod would read "0x1p3" as hexadecimal; from_chars stops at the 'x', as this copy does.
    const std::string text(first, end);
    errno = 0;
    char* stop = nullptr;
    // strtof for a float: through a double it could round twice.
    const T d = std::is_same_v<T, float> ? std::strtof(text.c_str(), &stop)
                                         : static_cast<T>(std::strtod(text.c_str(), &stop));
    if (stop == text.c_str()) return {first, std::errc::invalid_argument};
    const char* ptr = first + (stop - text.c_str());
    if (errno == ERANGE) return {ptr, std::errc::result_out_of_range};
    value = d;
    return {ptr, std::errc()};
}
#else
template <class T>
std::from_chars_result read(const char* first, const char* last, T& value) {
    return std::from_chars(first, last, value);
}
#endif

}  // namespace

std::from_chars_result floatFromChars(const char* first, const char* last, double& value) {
    return read(first, last, value);
}

std::from_chars_result floatFromChars(const char* first, const char* last, float& value) {
    return read(first, last, value);
}

}  // namespace cf
