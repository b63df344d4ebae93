/*
 * Answers questions about the player's machine and hands web addresses to the desktop. Folder and
 * language lookups each walk a fixed chain of sources and take the first usable one, counting an
 * empty environment variable as unset; the folders are only named, not created. An address must
 * pass isOpenableUrl before openUrl gives it to the installed handler or to SDL. The handler and
 * the reachability flag live for the whole process; the flag is atomic, but the handler has no
 * lock, so install it before other threads open addresses.
 */
#include "platform/base/device.h"

#include <SDL.h>
#include <pwd.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <vector>

#include "platform/base/log.h"

namespace cf {
namespace {

std::atomic<bool> internetSetting{true};

// A function-local static is built on first use, so it is ready even during static initialisation
// elsewhere. The reference lets setUrlHandler replace the very object openUrl calls.
UrlHandler& urlHandler() {
    static UrlHandler handler;
    return handler;
}

// Characters a shell would act on. SDL hands the address to the desktop's opener, which may be a
// shell script: an address carrying any of them is refused rather than trusted to be quoted.
constexpr std::string_view kShellMetacharacters = ";|&$`<>\\\"'(){}";

// The pointer leads into the environment itself, so callers copy the text before anything changes
// the variable.
const char* nonEmptyEnv(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

char toLowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) {
        return false;
    }
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (toLowerAscii(text[i]) != prefix[i]) {
            return false;
        }
    }
    return true;
}

// Refused addresses go to the log; keep control characters from mangling its lines.
std::string printable(std::string_view text) {
    std::string out;
    for (const char ch : text) {
        // Where char is signed, a UTF-8 byte such as 0xE3 would be negative and pass for a control
        // character without this cast.
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7f) {
            static constexpr char hex[] = "0123456789abcdef";
            out += "\\x";
            out += hex[c >> 4U];
            out += hex[c & 0xFU];
        } else {
            out += ch;
        }
    }
    return out;
}

std::optional<std::filesystem::path> homeFromPasswordDatabase() {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the system states no size, hence the fallback.
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // An unknown user is not an error: the call returns 0 and leaves `found` null, so both are
    // tested.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
        found == nullptr || found->pw_dir == nullptr || *found->pw_dir == '\0') {
        return std::nullopt;
    }
    // pw_dir points into `buffer`, so the path must copy it before the buffer goes.
    return std::filesystem::path(found->pw_dir);
}

}  // namespace

// The override is used as it stands, without an added subfolder. The last resort is relative to
// the working directory, so the result is never empty.
std::filesystem::path dataDirectory(const std::optional<std::filesystem::path>& overrideDir) {
    if (overrideDir && !overrideDir->empty()) {
        return *overrideDir;
    }
    // The base-directory rules say a relative XDG_DATA_HOME is invalid and must be ignored.
    if (const char* xdg = nonEmptyEnv("XDG_DATA_HOME");
        xdg != nullptr && std::filesystem::path(xdg).is_absolute()) {
        return std::filesystem::path(xdg) / "curvefire";
    }
    if (const char* home = nonEmptyEnv("HOME")) {
        return std::filesystem::path(home) / ".local" / "share" / "curvefire";
    }
    // Some launchers start us without HOME.
    if (auto home = homeFromPasswordDatabase()) {
        return *home / ".local" / "share" / "curvefire";
    }
    return std::filesystem::path("curvefire-data");
}

std::filesystem::path userCacheFolder() {
    // As for the data folder, a relative XDG_CACHE_HOME is invalid and ignored.
    if (const char* xdg = nonEmptyEnv("XDG_CACHE_HOME");
        xdg != nullptr && std::filesystem::path(xdg).is_absolute()) {
        return std::filesystem::path(xdg) / "curvefire";
    }
    if (const char* home = nonEmptyEnv("HOME")) {
        return std::filesystem::path(home) / ".cache" / "curvefire";
    }
    return {};
}

std::optional<std::string> languageFromLocaleName(std::string_view name) {
    std::size_t n = 0;
    while (n < name.size() && isAsciiLetter(name[n])) {
        ++n;
    }
    // "C" counts 1 letter, "POSIX" 5 and "fil_PH" 3, so all give nothing.
    if (n != 2) {
        return std::nullopt;
    }
    // A bare "ja" ends here and passes; "ja_JP" passes by its separator, while "en1" is refused.
    if (n < name.size() && name[n] != '_' && name[n] != '-' && name[n] != '.' && name[n] != '@') {
        return std::nullopt;
    }
    return std::string{toLowerAscii(name[0]), toLowerAscii(name[1])};
}

std::optional<std::string> languageFromEnvironment() {
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        // The first one set decides, even when it is "C": that is how the C library reads them.
        if (const char* value = nonEmptyEnv(variable)) {
            // With LC_ALL=C and LANG=de_DE this returns nothing, and systemLanguage settles on
            // "en".
            return languageFromLocaleName(value);
        }
    }
    return std::nullopt;
}

std::string systemLanguage() {
    if (SDL_Locale* locales = SDL_GetPreferredLocales()) {
        std::optional<std::string> found;
        // SDL ends the list with an entry whose language is null. Entries without a two-letter
        // code are passed over.
        for (const SDL_Locale* locale = locales; locale->language != nullptr && !found; ++locale) {
            found = languageFromLocaleName(locale->language);
        }
        SDL_free(locales);
        if (found) {
            return *found;
        }
    }
    if (auto language = languageFromEnvironment()) {
        return *language;
    }
    return "en";
}

bool isOpenableUrl(std::string_view url) {
    std::string_view rest;
    if (startsWithNoCase(url, "https://")) {
        rest = url.substr(8);
    } else if (startsWithNoCase(url, "http://")) {
        rest = url.substr(7);
    } else {
        return false;
    }
    if (rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#') {
        return false;  // no host
    }
    for (const char ch : url) {
        const auto c = static_cast<unsigned char>(ch);
        // Bytes above 0x7f pass, so an address with raw UTF-8 is accepted.
        if (c <= 0x20 || c == 0x7f) {
            return false;  // also catches a NUL that would cut the string
        }
        if (kShellMetacharacters.find(ch) != std::string_view::npos) {
            return false;
        }
    }
    return true;
}

bool openUrl(std::string_view url) {
    if (!isOpenableUrl(url)) {
        Log::warning("device: refused to open \"" + printable(url) +
                     "\": only plain http:// and https:// addresses are opened");
        return false;
    }
    // A string_view need not end in NUL, which SDL_OpenURL needs, so the text is copied.
    const std::string address(url);
    // An empty std::function tests false, which is how passing an empty handler to setUrlHandler
    // brings SDL back.
    if (urlHandler()) {
        return urlHandler()(address);
    }
    if (SDL_OpenURL(address.c_str()) != 0) {
        Log::warning("device: could not open " + address + ": " + SDL_GetError());
        return false;
    }
    return true;
}

void setUrlHandler(UrlHandler handler) { urlHandler() = std::move(handler); }

bool internetReachable() { return internetSetting.load(); }

void setInternetReachable(bool on) { internetSetting.store(on); }

}  // namespace cf
