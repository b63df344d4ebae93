#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace cf {

// Data folder: the override if set, else $XDG_DATA_HOME/curvefire, else
// $HOME/.local/share/curvefire.
std::filesystem::path dataDirectory(const std::optional<std::filesystem::path>& overrideDir);
// What may be made again at any time (the atlas, the rendered music): $XDG_CACHE_HOME/curvefire
// (an absolute one), else ~/.cache/curvefire; empty when neither is known.
std::filesystem::path userCacheFolder();

// System language as a lower-case two-letter code ("ja", "en", …): SDL's preferred locales first,
// then LC_ALL / LC_MESSAGES / LANG, else "en".
std::string systemLanguage();

// The two-letter language of a locale name such as "ja_JP.UTF-8", "de-DE" or "fr_FR@euro";
// nothing for "C", "POSIX" and anything without a two-letter language.
std::optional<std::string> languageFromLocaleName(std::string_view name);

// The language of the first of LC_ALL, LC_MESSAGES, LANG that is set (POSIX precedence).
std::optional<std::string> languageFromEnvironment();

// Opens a web address in the browser; only http:// and https:// addresses are accepted (others are
// refused with a logged warning and false).
bool openUrl(std::string_view url);

// The check openUrl makes: http or https, a host, and no spaces, control characters or
// characters a shell would act on.
bool isOpenableUrl(std::string_view url);

// For tests: what openUrl hands an accepted address to instead of SDL_OpenURL (empty: SDL).
using UrlHandler = std::function<bool(const std::string& address)>;
void setUrlHandler(UrlHandler handler);

// Internet reachability is a setting (the local advert services use it); default true.
bool internetReachable();
void setInternetReachable(bool on);

}  // namespace cf
