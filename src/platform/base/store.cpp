#include "platform/base/store.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string_view>
#include <system_error>
#include <utility>

#include "platform/base/file_writer.h"
#include "platform/base/log.h"
#include "platform/base/persistence.h"
#include "platform/base/utf8.h"

namespace cf {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kHeader = "curvefire-store 1";
constexpr std::string_view kHex = "0123456789ABCDEF";
constexpr std::string_view kTempPrefix = "store.txt.tmp-";

bool needsEscape(unsigned char c) { return c == '%' || c == '=' || c < 0x20 || c == 0x7f; }

std::string encodeKey(std::string_view key) {
    std::string out;
    out.reserve(key.size());
    for (const char ch : key) {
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
            if (i + 2 >= text.size()) {
                return std::nullopt;
            }
            const int hi = hexValue(text[i + 1]);
            const int lo = hexValue(text[i + 2]);
            if (hi < 0 || lo < 0) {
                return std::nullopt;
            }
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else if (c < 0x20 || c == 0x7f) {
            return std::nullopt;  // we always escape these, so a raw one is damage
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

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
        if (newline == std::string_view::npos) {
            bad(lineNumber);  // a truncated write: the last line never got its newline
            break;
        }
        std::string_view line = data.substr(pos, newline - pos);
        pos = newline + 1;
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
        if (n == kShown) {
            out += " and " + std::to_string(values.size() - kShown) + " more";
            break;
        }
        out += (n++ == 0 ? "" : ", ") + encodeKey(key);
    }
    return out;
}

std::string listKeys(const std::set<std::string>& keys) {
    std::map<std::string, int> asMap;
    for (const std::string& key : keys) {
        asMap.emplace(key, 0);
    }
    return listKeys(asMap);
}

bool permissionDenied(int error) { return error == EACCES || error == EPERM; }

// A save killed before its rename leaves its temporary file behind. The process id in the name
// tells a stale one from one that another running copy of the game is writing right now.
void removeStaleTemporaries(const fs::path& dir) {
    std::error_code ec;
    int removed = 0;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(kTempPrefix, 0) != 0) {
            continue;
        }
        const std::string_view rest = std::string_view(name).substr(kTempPrefix.size());
        pid_t pid = 0;
        const char* restEnd = rest.data() + rest.size();
        const auto [stop, error] = std::from_chars(rest.data(), restEnd, pid);
        const bool ours = error == std::errc() && stop != restEnd && *stop == '-' && pid > 0;
        if (ours && (pid == ::getpid() || ::kill(pid, 0) == 0 || errno != ESRCH)) {
            continue;  // its writer may still be running
        }
        std::error_code removeError;
        if (fs::remove(it->path(), removeError)) {
            ++removed;
        }
    }
    if (removed > 0) {
        Log::info("store: removed " + std::to_string(removed) +
                  " temporary file(s) left by an interrupted save in " + dir.string());
    }
}

std::string timestampForName() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buffer[32];
    const std::size_t n = std::strftime(buffer, sizeof buffer, "%Y%m%d-%H%M%S", &local);
    return std::string(buffer, n);
}

bool writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Makes the rename itself durable; failure here loses nothing already written, so it is ignored.
void syncDirectory(const fs::path& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace

Store::Store(std::filesystem::path dir) : dir_(std::move(dir)), path_(dir_ / "store.txt") {
    // What this process saved in the background is read back as saved.
    FileWriter::shared().flush();
    load();
}

Store::~Store() {
    if (savedInBackground_) FileWriter::shared().flush();
}

int Store::getInt(const std::string& key, int defaultValue) const {
    const auto it = values_.find(key);
    return it == values_.end() ? defaultValue : it->second;
}

void Store::setInt(const std::string& key, int value) { values_[key] = value; }

bool Store::hasKey(const std::string& key) const { return values_.count(key) != 0; }

void Store::deleteAll() { values_.clear(); }

const std::map<std::string, int>& Store::all() const { return values_; }

const std::filesystem::path& Store::path() const { return path_; }

void Store::load() {
    removeStaleTemporaries(dir_);
    std::error_code ec;
    const fs::file_status status = fs::status(path_, ec);
    if (status.type() == fs::file_type::not_found) {
        return;  // first launch
    }

    std::string reason;
    std::string data;
    bool readable = false;
    if (ec) {
        reason = ec.message();
        forbidden_ = permissionDenied(ec.value());
    } else if (status.type() != fs::file_type::regular) {
        reason = status.type() == fs::file_type::directory ? "it is a folder" : "not a file";
    } else {
        std::ifstream in(path_, std::ios::binary);
        if (!in) {
            const int error = errno;
            reason = std::strerror(error);
            forbidden_ = permissionDenied(error);
        } else {
            data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            if (in.bad()) {
                reason = "read error";
            } else {
                readable = true;
            }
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
        if (firstBadLine == 0) {
            return;
        }
    }

    std::string failure;
    const fs::path aside = moveDamagedAside(failure);
    std::string message = "store: " + path_.string();
    if (readable) {
        message += " is damaged (first bad line " + std::to_string(firstBadLine) + ")";
    } else {
        message += " could not be read (" + reason + ")";
    }
    if (aside.empty()) {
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
    if (!aside.empty()) {
        // Written back at once, so that the next launch has them even if nothing saves today.
        message += save() ? "; saved again as " + path_.string()
                          : "; they could not be saved again and are kept in memory";
    }
    Log::warning(message);
}

std::filesystem::path Store::moveDamagedAside(std::string& failure) {
    const std::string base = path_.string() + ".damaged-" + timestampForName();
    fs::path target = base;
    std::error_code ec;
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
    if (damagedInPlace_) {
        std::string failure;
        const fs::path aside = moveDamagedAside(failure);
        if (aside.empty()) {
            Log::error("store: not saving over the damaged " + path_.string() + " (" + failure +
                       "); the values are kept in memory");
            return std::nullopt;
        }
        damagedInPlace_ = false;
        Log::info("store: moved the damaged " + path_.string() + " to " + aside.string());
    }

    std::string content;
    content.append(kHeader).append("\n");
    for (const auto& [key, value] : values_) {
        content.append(encodeKey(key)).append("=").append(std::to_string(value)).append("\n");
    }
    return content;
}

namespace {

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

bool Store::save() {
    std::optional<std::string> content = contentToSave();
    if (!content) return false;
    // A save still on the writer holds older values: it must not land after this one.
    if (savedInBackground_) FileWriter::shared().flush();
    return writeStore(path_, *content);
}

void Store::saveInBackground() {
    std::optional<std::string> content = contentToSave();
    if (!content) return;
    savedInBackground_ = true;
    FileWriter::shared().post(
        [path = path_, content = std::move(*content)] { writeStore(path, content); });
}

bool writeFileAtomically(const fs::path& file, std::string_view content, std::string& error) {
    // Unique per process and write, so two writes never share a temporary file.
    static std::atomic<unsigned> counter{0};  // the file writer and the atlas worker write too
    const fs::path dir = file.parent_path().empty() ? fs::path(".") : file.parent_path();
    fs::path temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = dir / (file.filename().string() + ".tmp-" + std::to_string(::getpid()) + "-" +
                      std::to_string(counter++));
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) {
            break;
        }
    }
    auto fail = [&](int code) {
        if (fd >= 0) {
            ::close(fd);
        }
        if (!temp.empty()) {
            ::unlink(temp.c_str());
        }
        error = std::strerror(code);
        return false;
    };
    if (fd < 0) {
        const int code = errno;
        temp.clear();
        return fail(code);
    }
    if (!writeAll(fd, content) || ::fsync(fd) != 0) {
        return fail(errno);
    }
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0) {
        return fail(errno);
    }
    if (::rename(temp.c_str(), file.c_str()) != 0) {
        return fail(errno);
    }
    syncDirectory(dir);
    persistWrites();
    return true;
}

}  // namespace cf
