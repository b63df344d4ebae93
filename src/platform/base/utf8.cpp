/*
 * Walks the text one code point at a time: the lead byte gives the sequence length, the first
 * payload bits and the smallest value that length may encode, and each continuation byte adds six
 * bits.
 */
#include "platform/base/utf8.h"

#include <cstdint>

namespace cf {

bool isValidUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = 0;
        uint32_t code = 0;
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
            return false;  // a continuation byte, or a lead that only overlong forms use
        }
        // Tested before the loop reads ahead, so a sequence cut off by the end of the text is
        // refused.
        if (text.size() - i < length) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0U) != 0x80U) return false;
            code = (code << 6U) | (next & 0x3FU);
        }
        // E0 80 80 passes the byte tests but decodes to 0, below 0x800: overlong. ED A0 80 gives
        // 0xD800, a surrogate.
        if (code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

}  // namespace cf
