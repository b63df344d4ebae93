/*
 * Parses JSON text into a tree with bounded nesting and turns each parse failure into a
 * JsonTextError that carries both a full message and the bare reason. The parser drives a handler
 * that builds the tree, counts depth and records the error; parseJsonText then asks that handler
 * why it stopped and works out line and column from the text. Reading a file is a separate step
 * with a size limit of its own.
 */
#include "platform/core/json_text.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace cf {

namespace {

using Json = nlohmann::json;

// The DOM builder, stopped at the depth limit, keeping where and why parsing failed.
class BoundedSax : public nlohmann::detail::json_sax_dom_parser<Json> {
public:
    // With false the base reports errors through return values instead of throwing.
    explicit BoundedSax(Json& result) : json_sax_dom_parser(result, false) {}

    // The base's methods are hidden, not overridden; this works because sax_parse is a template
    // that calls the handler by its own type. Returning false stops the parse without a call to
    // parse_error, hence the separate tooDeep_ flag.
    bool start_object(std::size_t length) {
        return deeper() && json_sax_dom_parser::start_object(length);
    }
    bool end_object() {
        --depth_;
        return json_sax_dom_parser::end_object();
    }
    bool start_array(std::size_t length) {
        return deeper() && json_sax_dom_parser::start_array(length);
    }
    bool end_array() {
        --depth_;
        return json_sax_dom_parser::end_array();
    }
    template <class Exception>
    bool parse_error(std::size_t position, const std::string&, const Exception& e) {
        position_ = position;
        reason_ = e.what();
        // "[json.exception.parse_error.101] parse error at line 1, column 5: syntax error …":
        // the place is given separately, so only the reason is kept.
        if (const std::size_t end = reason_.find("] "); end != std::string::npos) {
            reason_.erase(0, end + 2);
        }
        if (reason_.rfind("parse error at line ", 0) == 0) {
            if (const std::size_t colon = reason_.find(": "); colon != std::string::npos) {
                reason_.erase(0, colon + 2);
            }
        }
        return false;
    }

    bool tooDeep() const { return tooDeep_; }
    std::size_t position() const { return position_; }
    const std::string& reason() const { return reason_; }

private:
    bool deeper() {
        // Level 128 is still accepted and level 129 stops the parse.
        if (++depth_ > kMaxJsonDepth) {
            tooDeep_ = true;
            return false;
        }
        return true;
    }

    std::size_t depth_ = 0;
    bool tooDeep_ = false;
    std::size_t position_ = 0;
    std::string reason_ = "unknown error";
};

// Line and column (from 1) of the byte before position, where the parser stopped.
std::string place(std::string_view text, std::size_t position) {
    std::size_t line = 1;
    std::size_t column = 1;
    // Position counts bytes from 1, and 0 gives 1:1. For "{\n x" and position 4 the loop passes
    // three bytes and gives 2:2, the x. Columns are bytes, so a multi-byte UTF-8 character takes
    // several.
    for (std::size_t i = 0; i + 1 < position && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return std::to_string(line) + ":" + std::to_string(column);
}

// Where the nesting first goes past the limit, counting brackets outside strings.
std::size_t tooDeepAt(std::string_view text) {
    // The handler is given no position when a container opens, so the text is scanned again to
    // find the bracket that went too far.
    std::size_t depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                // Steps over the escaped character, so that \" does not end the string.
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // One past the bracket, because place reports the byte before the position it is
            // given.
            if (++depth > kMaxJsonDepth) return i + 1;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return text.size();
}

}  // namespace

nlohmann::json parseJsonText(std::string_view text, const std::string& label) {
    Json result;
    BoundedSax sax(result);
    bool ok = false;
    try {
        ok = Json::sax_parse(text.begin(), text.end(), &sax);
    } catch (const Json::exception& e) {
        // Sizes beyond what a container can hold; nothing a file of ours could mean.
        throw JsonTextError(label + ": malformed JSON: " + e.what(), e.what());
    }
    if (ok) return result;
    if (sax.tooDeep()) {
        const std::string reason =
            "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
        throw JsonTextError(label + ":" + place(text, tooDeepAt(text)) + ": " + reason, reason);
    }
    throw JsonTextError(
        label + ":" + place(text, sax.position()) + ": malformed JSON: " + sax.reason(),
        sax.reason());
}

std::string readTextFile(const std::filesystem::path& file) {
    FileRead read = readBoundedFile(file, kMaxJsonFileBytes);
    if (!read.ok) throw JsonTextError(file.string() + ": " + read.reason, read.reason);
    // The move is needed: a member of a local is not moved implicitly on return, and the text
    // would be copied.
    return std::move(read.data);
}

}  // namespace cf
