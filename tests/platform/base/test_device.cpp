/*
 * Checks how a data folder is chosen, how a language is derived, which web addresses may be opened
 * and how the reachability flag behaves. The folder and language tests feed environment variables
 * or an SDL hint into free functions and compare the results, with EnvGuard undoing the variable
 * changes at scope exit. The refusal test finds its evidence in the shared Log, so it clears the
 * lines before and after.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#include "platform/base/device.h"
#include "platform/base/log.h"

namespace cf {
namespace {

// Sets environment variables for one test and puts the old values back afterwards.
class EnvGuard {
public:
    void set(const char* name, const char* value) {
        remember(name);
        if (value != nullptr) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    // A variable that did not exist is unset again, not set to an empty string, because getenv
    // tells the two apart.
    ~EnvGuard() {
        for (const auto& [name, old] : saved_) {
            if (old) {
                ::setenv(name.c_str(), old->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
    }

private:
    void remember(const char* name) {
        // Only the first change of a name is recorded. A test that sets LC_ALL three times still
        // gets back the value from before the first.
        if (saved_.count(name) != 0) {
            return;
        }
        const char* old = std::getenv(name);
        // The text is copied because a later setenv may invalidate the pointer from getenv.
        // nullopt marks a variable that did not exist.
        saved_[name] = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
    }
    std::map<std::string, std::optional<std::string>> saved_;
};

TEST(DeviceTest, DataDirectoryPrecedence) {
    struct Case {
        const char* name;
        std::optional<std::filesystem::path> overrideDir;
        const char* xdg;
        const char* home;
        std::filesystem::path expected;
    };
    const Case cases[] = {
        {"override wins", "/tmp/mine", "/xdg", "/home/u", "/tmp/mine"},
        {"empty override is no override", std::filesystem::path(), "/xdg", "/home/u",
         "/xdg/curvefire"},
        {"XDG_DATA_HOME", std::nullopt, "/xdg", "/home/u", "/xdg/curvefire"},
        {"empty XDG_DATA_HOME", std::nullopt, "", "/home/u", "/home/u/.local/share/curvefire"},
        {"relative XDG_DATA_HOME ignored", std::nullopt, "rel/data", "/home/u",
         "/home/u/.local/share/curvefire"},
        {"no XDG_DATA_HOME", std::nullopt, nullptr, "/home/u", "/home/u/.local/share/curvefire"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Built inside the loop, so one case's changes are undone before the next case starts.
        EnvGuard env;
        env.set("XDG_DATA_HOME", c.xdg);
        env.set("HOME", c.home);
        EXPECT_EQ(dataDirectory(c.overrideDir), c.expected);
    }
}

TEST(DeviceTest, LanguageFromLocaleNames) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"ja_JP.UTF-8", "ja"},
        {"en_US", "en"},
        {"de-DE", "de"},
        {"fr_FR@euro", "fr"},
        {"JA", "ja"},
        {"pt.UTF-8", "pt"},
        {"C", std::nullopt},
        {"C.UTF-8", std::nullopt},
        {"POSIX", std::nullopt},
        {"", std::nullopt},
        {"japanese", std::nullopt},
        {"ja1", std::nullopt},
    };
    for (const auto& [name, expected] : cases) {
        EXPECT_EQ(languageFromLocaleName(name), expected) << name;
    }
}

TEST(DeviceTest, LanguageFromEnvironmentFollowsPosixPrecedence) {
    EnvGuard env;
    // Both variables rank above LANG, so a value inherited from the shell would hide it.
    env.set("LC_ALL", nullptr);
    env.set("LC_MESSAGES", nullptr);
    env.set("LANG", "ja_JP.UTF-8");
    EXPECT_EQ(languageFromEnvironment(), "ja");
    env.set("LC_MESSAGES", "de_DE.UTF-8");
    EXPECT_EQ(languageFromEnvironment(), "de");
    env.set("LC_ALL", "C");  // the user asked for the untranslated locale
    EXPECT_EQ(languageFromEnvironment(), std::nullopt);
    // An empty LC_ALL counts as unset: the lookup goes on to LC_MESSAGES, still de_DE.UTF-8, where
    // "C" had stopped it.
    env.set("LC_ALL", "");
    EXPECT_EQ(languageFromEnvironment(), "de");
}

TEST(DeviceTest, SystemLanguageTakesSdlsPreferredLocaleFirst) {
    EnvGuard env;
    // German here makes the result "de" if the hint were passed by.
    env.set("LANG", "de_DE.UTF-8");
    SDL_SetHint(SDL_HINT_PREFERRED_LOCALES, "ja_JP,en_US");
    EXPECT_EQ(systemLanguage(), "ja");
    SDL_SetHint(SDL_HINT_PREFERRED_LOCALES, "C,fr");  // unusable entries are passed over
    EXPECT_EQ(systemLanguage(), "fr");
    SDL_ResetHint(SDL_HINT_PREFERRED_LOCALES);
}

TEST(DeviceTest, OnlyWebAddressesAreOpenable) {
    for (const char* url : {"https://example.com", "http://example.com/a?b=c#d",
                            "HTTPS://EXAMPLE.COM", "https://例え.jp/ページ"}) {
        EXPECT_TRUE(isOpenableUrl(url)) << url;
    }
    // Besides other schemes, addresses without a host, with white space or with shell characters
    // are refused, even "&", which is legal in a query.
    for (const char* url :
         {"file:///etc/passwd", "javascript:alert(1)", "", "http://", "https:///etc/passwd",
          "https://?q", "ftp://example.com", "httpx://example.com", "http:/example.com",
          " https://example.com", "https://exa mple.com", "https://example.com\n",
          "https://example.com/$(reboot)", "https://example.com/`id`", "https://a.com/;rm",
          "https://a.com/|sh", "https://a.com/?a=1&b=2", "https://a.com/'q'"}) {
        EXPECT_FALSE(isOpenableUrl(url)) << url;
    }
    EXPECT_FALSE(isOpenableUrl(std::string_view("https://a\0b", 11)));
}

TEST(DeviceTest, OpenUrlRefusesOtherSchemesWithAWarning) {
    Log::setEchoToStderr(false);
    Log::clearLines();
    EXPECT_FALSE(openUrl("file:///etc/passwd"));
    EXPECT_FALSE(openUrl("javascript:alert(1)\n"));
    ASSERT_EQ(Log::lines().size(), 2U);
    EXPECT_EQ(Log::lines()[0].rfind("warning: device: refused to open \"file:///etc/passwd\"", 0),
              0U);
    EXPECT_EQ(Log::lines()[1].find('\n'), std::string::npos);  // kept to one line
    Log::clearLines();
}

TEST(DeviceTest, InternetReachabilityIsASettingThatStartsOn) {
    EXPECT_TRUE(internetReachable());
    setInternetReachable(false);
    EXPECT_FALSE(internetReachable());
    // The setting outlives the test, so it has to be on again for whatever runs next.
    setInternetReachable(true);
    EXPECT_TRUE(internetReachable());
}

}  // namespace
}  // namespace cf
