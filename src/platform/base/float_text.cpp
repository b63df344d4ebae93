#include "platform/base/float_text.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>

namespace cf {

namespace {

// The characters a decimal number may hold; anything else ends it, as it ends from_chars.
bool decimalChar(char c) {
    return std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == 'e' || c == 'E' ||
           c == '-' || c == '+';
}

template <class T>
std::from_chars_result readByStrtod(const char* first, const char* last, T& value) {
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
    // strtod says ERANGE for a subnormal result too, which from_chars reads as any other.
    if (errno == ERANGE && (d == 0 || std::isinf(d))) {
        return {ptr, std::errc::result_out_of_range};
    }
    value = d;
    return {ptr, std::errc()};
}

template <class T>
std::string writeByPrintf(T value) {
    char buffer[64];
    for (int digits = 1;; ++digits) {
        std::snprintf(buffer, sizeof buffer, "%.*g", digits, static_cast<double>(value));
        T back{};
        readByStrtod(buffer, buffer + std::strlen(buffer), back);
        if (back == value || digits >= 17 || value != value) return buffer;
    }
}

// Where the C++ library has floating-point from_chars and to_chars, they are the ones used.
#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 170000
template <class T>
std::from_chars_result read(const char* first, const char* last, T& value) {
    return readByStrtod(first, last, value);
}
template <class T>
std::string write(T value) {
    return writeByPrintf(value);
}
#else
template <class T>
std::string write(T value) {
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, end);
}

template <class T>
std::from_chars_result read(const char* first, const char* last, T& value) {
    return std::from_chars(first, last, value);
}
#endif

}  // namespace

namespace float_text_fallback {

std::from_chars_result read(const char* first, const char* last, double& value) {
    return readByStrtod(first, last, value);
}
std::from_chars_result read(const char* first, const char* last, float& value) {
    return readByStrtod(first, last, value);
}
std::string write(double value) { return writeByPrintf(value); }
std::string write(float value) { return writeByPrintf(value); }

}  // namespace float_text_fallback

std::from_chars_result floatFromChars(const char* first, const char* last, double& value) {
    return read(first, last, value);
}

std::from_chars_result floatFromChars(const char* first, const char* last, float& value) {
    return read(first, last, value);
}

std::string exactText(double value) { return write(value); }

std::string exactText(float value) { return write(value); }

}  // namespace cf
