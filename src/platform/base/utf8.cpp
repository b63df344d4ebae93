/*
 * Decodes text one UTF-8 character at a time through characterAt(), which both public checks
 * share. isValidUtf8() gives up at the first bad byte, while escape() writes that byte as hex and
 * carries on with the next.
 */
#include "platform/base/utf8.h"

#include <algorithm>
#include <cstdint>

namespace cf {

namespace {

// The length of the well-formed character at text[i], its code point in `code`; 0 when the bytes
// there are not one.
std::size_t characterAt(std::string_view text, std::size_t i, uint32_t& code) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
        code = lead;
        return 1;
    }
    std::size_t length = 0;
    uint32_t smallest = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1FU;
        smallest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0FU;
        smallest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07U;
        smallest = 0x10000;
    } else {
        return 0;  // a continuation byte, or a lead that only overlong forms use
    }
    // Written as a subtraction because i is within the text, so it cannot wrap.
    if (text.size() - i < length) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0U) != 0x80U) return 0;
        // Each following byte adds six bits: for E2 82 AC the code goes 2, 130, 8364, which is
        // U+20AC.
        code = (code << 6U) | (next & 0x3FU);
    }
    // Catches overlong forms the lead byte does not reveal: E0 80 80 decodes to 0, below 0x800.
    if (code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

void appendHex(std::string& out, const char* prefix, uint32_t value, int digits) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += prefix;
    for (int d = digits - 1; d >= 0; --d)
        out += kHex[(value >> (4U * static_cast<unsigned>(d))) & 0xFU];
}

}  // namespace

bool isValidUtf8(std::string_view text) {
    uint32_t code = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = characterAt(text, i, code);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::string escape(std::string_view text, std::size_t limit) {
    std::string out;
    std::size_t i = 0;
    uint32_t code = 0;
    while (i < text.size()) {
        const std::size_t n = characterAt(text, i, code);
        // The limit counts bytes of input, not of output, and a bad byte counts as one. With limit
        // 4, three letters and a three-byte character stop after the letters, as 3 + 3 exceeds 4.
        if (i + std::max<std::size_t>(n, 1) > limit) break;
        if (n == 0) {
            appendHex(out, "\\x", static_cast<unsigned char>(text[i]), 2);
            ++i;
            continue;
        }
        if (code == '"' || code == '\\') {
            out += '\\';
            out += static_cast<char>(code);
        } else if (code < 0x20 || code == 0x7f) {
            appendHex(out, "\\x", code, 2);
        } else if (code >= 0x80 && code < 0xa0) {
            appendHex(out, "\\u", code, 4);  // C1 controls, which some terminals obey too
        } else {
            out.append(text.substr(i, n));
        }
        i += n;
    }
    // Bytes are left over only when the limit ended the loop.
    if (i < text.size()) out += "\u2026";
    return out;
}

std::string quote(std::string_view text, std::size_t limit) {
    return '"' + escape(text, limit) + '"';
}

}  // namespace cf
