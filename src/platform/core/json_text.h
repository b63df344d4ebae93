#pragma once
// Reading JSON text that comes from files a player or a damaged disk may have changed: every
// failure is one exception naming the place (line and column) and the parser's reason, and
// nesting is bounded, so that nothing that walks the tree afterwards can run out of stack.

#include <cstddef>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/base/files.h"

namespace cf {

struct JsonTextError : std::runtime_error {
    JsonTextError(const std::string& message, std::string why)
        : std::runtime_error(message), reason(std::move(why)) {}
    std::string reason;  // the parser's own words, without the place
};

// Far deeper than any of our files (scenes nest about 12 levels), shallow enough for any walk.
constexpr std::size_t kMaxJsonDepth = 128;

// Parses text; on failure throws JsonTextError "label:LINE:COLUMN: malformed JSON: REASON" (or
// "label: …" where no place applies).
nlohmann::json parseJsonText(std::string_view text, const std::string& label);

// Forty times the biggest scene we ship.
inline constexpr std::size_t kMaxJsonFileBytes = 4 * kMiB;

// The whole file; throws JsonTextError when it is missing, not a regular file, bigger than
// kMaxJsonFileBytes or unreadable.
std::string readTextFile(const std::filesystem::path& file);

}  // namespace cf
