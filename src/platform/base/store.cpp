/*
 * Holds string keys and integer values in a map and mirrors them to a text file: a header line,
 * then one key=value line per entry. Construction first flushes the shared writer, then load()
 * parses the file and records in flags whether it may be replaced later. Both kinds of save take
 * their text from contentToSave(), which checks those flags and either refuses or builds the whole
 * file from the map. Changes therefore stay in memory until a save is asked for, and a save
 * replaces the file as a whole.
 */
#include "platform/base/store.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <ctime>
#include <optional>
#include <set>
#include <string_view>
#include <system_error>
#include <utility>

#include "platform/base/file_writer.h"
#include "platform/base/log.h"
#include "platform/base/utf8.h"

namespace cf {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kHeader = "curvefire-store 1";
constexpr std::string_view kHex = "0123456789ABCDEF";

// '=' is escaped so that the first one in a line is always the separator, and '%' so that decoding
// is unambiguous. Bytes from 0x80 up pass through raw, which keeps UTF-8 keys legible.
bool needsEscape(unsigned char c) { return c == '%' || c == '=' || c < 0x20 || c == 0x7f; }

// The key a=b becomes a%3Db: '=' is 0x3D, so the high half picks '3' and the low half 'D'.
// decodeKey() reverses this.
std::string encodeKey(std::string_view key) {
    std::string out;
    out.reserve(key.size());
    for (const char ch : key) {
        // Where char is signed, a byte from 0x80 up would be negative, pass the test for control
        // characters and index kHex out of range.
        const auto c = static_cast<unsigned char>(ch);
        if (needsEscape(c)) {
            out += '%';
            out += kHex[c >> 4U];
            out += kHex[c & 0xFU];
        } else {
            out += ch;
        }
    }
    return out;
}

// Returns -1 for anything but a hex digit. Lower case is accepted too, although encodeKey() writes
// upper case only.
int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

std::optional<std::string> decodeKey(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '%') {
            // Both digits must lie inside the text: in a%3 the '%' is at 1 and 1 + 2 reaches the
            // size 3, so the cut escape is refused.
            if (i + 2 >= text.size()) {
                return std::nullopt;
            }
            const int hi = hexValue(text[i + 1]);
            const int lo = hexValue(text[i + 2]);
            if (hi < 0 || lo < 0) {
                return std::nullopt;
            }
            out += static_cast<char>(hi * 16 + lo);
            // Skips the two digits; the loop's own step moves past the '%'.
            i += 2;
        } else if (c < 0x20 || c == 0x7f) {
            return std::nullopt;  // we always escape these, so a raw one is damage
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// The whole text must be one decimal int: 12x stops short of the end and 2147483648 is out of
// range, so both give nothing. from_chars takes no leading space or plus sign and ignores the
// locale.
std::optional<int> parseInt32(std::string_view text) {
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::pair<std::string, int>> parseEntry(std::string_view line) {
    // Splits at the first '=', so a%3Db=5 yields the key a=b with 5. An empty key is allowed; an
    // empty value is not.
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
        return std::nullopt;
    }
    auto key = decodeKey(line.substr(0, eq));
    auto value = parseInt32(line.substr(eq + 1));
    // Keys are written as UTF-8, so bytes that are not are damage (a flipped bit, say).
    if (!key || !value || !isValidUtf8(*key)) {
        return std::nullopt;
    }
    return std::pair{std::move(*key), *value};
}

// values may hold entries even when firstBadLine is set, since parsing carries on past a bad line
// to rescue the rest.
struct Parsed {
    std::map<std::string, int> values;
    std::set<std::string> repeated;  // keys found on more than one line; the last line wins
    int firstBadLine = 0;            // 0: the whole file was readable
};

Parsed parse(std::string_view data) {
    Parsed result;
    auto bad = [&result](int line) {
        if (result.firstBadLine == 0) {
            result.firstBadLine = line;
        }
    };
    if (data.empty()) {
        bad(1);  // our writes are atomic, so an empty file is a damaged one
        return result;
    }
    std::size_t pos = 0;
    int lineNumber = 0;
    while (pos < data.size()) {
        ++lineNumber;
        const std::size_t newline = data.find('\n', pos);
        // A last line without its newline: our writes are atomic and always end in one, so it
        // was written by hand; it counts if it reads.
        const std::size_t stop = newline == std::string_view::npos ? data.size() : newline;
        std::string_view line = data.substr(pos, stop - pos);
        // For a last line without a newline this lands beyond the data and ends the loop. After a
        // final newline it equals the size, so no empty extra line is counted as bad.
        pos = stop + 1;
        // Files edited on Windows: keys escape '\r' and values never hold one.
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (lineNumber == 1) {
            if (line == kHeader) {
                continue;
            }
            bad(1);  // still try it as a key, in case only the header was lost
        }
        if (auto entry = parseEntry(line)) {
            // The key has been moved from by the time a repeat is noted, so it is read back
            // through the iterator.
            const auto [it, fresh] =
                result.values.insert_or_assign(std::move(entry->first), entry->second);
            if (!fresh) {
                result.repeated.insert(it->first);
            }
        } else {
            bad(lineNumber);
        }
    }
    return result;
}

// Keys as the file writes them (control bytes escaped), comma-separated, the first few only.
std::string listKeys(const std::map<std::string, int>& values) {
    constexpr std::size_t kShown = 20;
    std::string out;
    std::size_t n = 0;
    for (const auto& [key, value] : values) {
        // With 23 keys, 20 are listed and the text ends in "and 3 more".
        if (n == kShown) {
            out += " and " + std::to_string(values.size() - kShown) + " more";
            break;
        }
        out += (n++ == 0 ? "" : ", ") + encodeKey(key);
    }
    return out;
}

// Borrows the map form, which never looks at the values, so zeros will do.
std::string listKeys(const std::set<std::string>& keys) {
    std::map<std::string, int> asMap;
    for (const std::string& key : keys) {
        asMap.emplace(key, 0);
    }
    return listKeys(asMap);
}

bool permissionDenied(int error) { return error == EACCES || error == EPERM; }

std::string timestampForName() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buffer[32];
    const std::size_t n = std::strftime(buffer, sizeof buffer, "%Y%m%d-%H%M%S", &local);
    return std::string(buffer, n);
}

}  // namespace

// path_ is built from the member dir_, as the parameter has already been moved from; this relies
// on dir_ being declared before path_.
Store::Store(std::filesystem::path dir) : dir_(std::move(dir)), path_(dir_ / "store.txt") {
    // What this process saved in the background is read back as saved.
    FileWriter::shared().flush();
    load();
}

// Waits for background writes but does not save: values set since the last save are lost.
Store::~Store() {
    if (savedInBackground_) FileWriter::shared().flush();
}

int Store::getInt(const std::string& key, int defaultValue) const {
    const auto it = values_.find(key);
    return it == values_.end() ? defaultValue : it->second;
}

void Store::setInt(const std::string& key, int value) { values_[key] = value; }

bool Store::hasKey(const std::string& key) const { return values_.count(key) != 0; }

// Empties memory only; the file keeps its entries until the next save.
void Store::deleteAll() { values_.clear(); }

const std::map<std::string, int>& Store::all() const { return values_; }

const std::filesystem::path& Store::path() const { return path_; }

// Permission trouble must be told from damage before anything is renamed, as the damage path below
// moves the file. Values read from a damaged file are kept.
void Store::load() {
    if (const int removed = removeStaleTemporaries(dir_); removed > 0) {
        Log::info("store: removed " + std::to_string(removed) +
                  " temporary file(s) left by an interrupted write in " + dir_.string());
    }
    std::error_code ec;
    const fs::file_status status = fs::status(path_, ec);
    if (status.type() == fs::file_type::not_found) {
        return;  // first launch
    }
    // Written atomically, a store in place of a link would cut the link and leave its target
    // stale; written through it, the game would write outside its folder. So it is read and left
    // alone.
    if (fs::is_symlink(fs::symlink_status(path_, ec))) {
        linked_ = true;
        Log::warning("store: " + path_.string() +
                     " is a symbolic link; the game writes through no link, so it is read but "
                     "never saved over (put the file itself in its place to keep progress)");
    }

    std::string reason;
    std::string data;
    bool readable = false;
    if (ec) {
        reason = ec.message();
        forbidden_ = permissionDenied(ec.value());
    } else {
        // A failure that is not about permissions, reported here, leaves forbidden_ false and goes
        // on to be treated as damage.
        FileRead read = readBoundedFile(path_, kMaxStoreBytes);
        if (read.ok) {
            data = std::move(read.data);
            readable = true;
        } else {
            reason = read.reason;
            forbidden_ = permissionDenied(read.error);
        }
    }

    if (forbidden_) {
        // Not damage: the progress may be whole. Moving or replacing it would lose it.
        Log::warning("store: " + path_.string() + " cannot be read (" + reason +
                     "); it is left as it is and will not be saved over; starting from defaults");
        return;
    }

    int firstBadLine = 0;
    if (readable) {
        Parsed parsed = parse(data);
        values_ = std::move(parsed.values);
        firstBadLine = parsed.firstBadLine;
        if (!parsed.repeated.empty()) {
            Log::warning("store: " + path_.string() + " has more than one line for " +
                         listKeys(parsed.repeated) + "; the last of each is kept");
        }
        // Repeated keys alone only cause the warning above; the file still counts as good and
        // stays where it is.
        if (firstBadLine == 0) {
            return;
        }
    }

    std::string failure;
    // Must come before the save() below, which would otherwise replace the original and lose the
    // lines that could not be read.
    const fs::path aside = moveDamagedAside(failure);
    std::string message = "store: " + path_.string();
    if (readable) {
        message += " is damaged (first bad line " + std::to_string(firstBadLine) + ")";
    } else {
        message += " could not be read (" + reason + ")";
    }
    if (aside.empty()) {
        // Makes contentToSave() try the move again before each write.
        damagedInPlace_ = true;
        message += "; it could not be moved aside (" + failure + ") and will not be overwritten";
    } else {
        message += "; the original was moved to " + aside.string();
    }
    if (values_.empty()) {
        message += "; no key could be read, starting from defaults";
    } else {
        message += "; kept " + std::to_string(values_.size()) + " key(s): " + listKeys(values_);
    }
    // Runs even when no key was rescued; a successful save then leaves a file with just the
    // header.
    if (!aside.empty()) {
        // Written back at once, so that the next launch has them even if nothing saves today.
        message += save() ? "; saved again as " + path_.string()
                          : "; they could not be saved again and are kept in memory";
    }
    Log::warning(message);
}

// Tries the plain timestamped name first, then the same name with -1, -2 and so on, since two
// moves can fall within one second.
std::filesystem::path Store::moveDamagedAside(std::string& failure) {
    const std::string base = path_.string() + ".damaged-" + timestampForName();
    fs::path target = base;
    std::error_code ec;
    // symlink_status does not follow links, so a name held by a dangling link counts as taken too.
    // The check matters because a POSIX rename silently replaces an existing target.
    for (int n = 1; fs::exists(fs::symlink_status(target, ec)); ++n) {
        target = base + "-" + std::to_string(n);
    }
    fs::rename(path_, target, ec);
    if (ec) {
        failure = ec.message();
        return {};
    }
    return target;
}

std::optional<std::string> Store::contentToSave() {
    std::error_code ec;
    fs::create_directories(dir_, ec);
    if (ec) {
        Log::error("store: cannot create folder " + dir_.string() + " (" + ec.message() +
                   "); the values are kept in memory but not saved");
        return std::nullopt;
    }
    if (forbidden_) {
        Log::error("store: not saving over " + path_.string() +
                   ", which could not be read; the values are kept in memory");
        return std::nullopt;
    }
    if (linked_) {
        Log::error("store: not saving over " + path_.string() +
                   ", a symbolic link; the values are kept in memory");
        return std::nullopt;
    }
    if (damagedInPlace_) {
        std::string failure;
        const fs::path aside = moveDamagedAside(failure);
        if (aside.empty()) {
            Log::error("store: not saving over the damaged " + path_.string() + " (" + failure +
                       "); the values are kept in memory");
            return std::nullopt;
        }
        // Without this the next save would take our own new file for the damaged one and move it
        // aside.
        damagedInPlace_ = false;
        Log::info("store: moved the damaged " + path_.string() + " to " + aside.string());
    }

    std::string content;
    content.append(kHeader).append("\n");
    // The map is sorted, so equal contents always produce the same text. Each entry ends in a
    // newline, the last one included.
    for (const auto& [key, value] : values_) {
        content.append(encodeKey(key)).append("=").append(std::to_string(value)).append("\n");
    }
    return content;
}

namespace {

// Works only on its arguments and touches no Store member, so the writer can run it while the game
// goes on changing values_.
bool writeStore(const fs::path& path, std::string_view content) {
    std::string error;
    if (!writeFileAtomically(path, content, error)) {
        Log::error("store: cannot save " + path.string() + " (" + error +
                   "); the values are kept in memory");
        return false;
    }
    return true;
}

}  // namespace

// False means either that contentToSave() refused or that the write failed; both have been logged
// by then.
bool Store::save() {
    std::optional<std::string> content = contentToSave();
    if (!content) return false;
    // A save still on the writer holds older values: it must not land after this one.
    if (savedInBackground_) FileWriter::shared().flush();
    return writeStore(path_, *content);
}

// The text is built here, in the caller, so a setInt() made after this returns cannot change what
// gets written. The caller learns nothing of a failure, which is only logged.
void Store::saveInBackground() {
    std::optional<std::string> content = contentToSave();
    if (!content) return;
    // Stays set from here on, so every later save() that has content to write, and the destructor,
    // flushes the writer first.
    savedInBackground_ = true;
    // The task owns its copy of the path and the text, and so needs nothing from this object when
    // it runs.
    FileWriter::shared().post(
        [path = path_, content = std::move(*content)] { writeStore(path, content); });
}

}  // namespace cf
