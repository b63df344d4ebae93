/*
 * Replaces matches in place, in one left-to-right pass.
 */
#include "platform/base/placeholders.h"

namespace cf {

void fillIn(std::string& text, std::string_view key, std::string_view with) {
    // An empty key matches at every position, so the loop would never end.
    if (key.empty()) return;
    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at)) {
        text.replace(at, key.size(), with);
        at += with.size();
    }
}

}  // namespace cf
