/*
 * Picks the font that text is drawn with: fontconfig ranks the candidates and the first one whose
 * own data shows the needed coverage is taken. The public functions differ in what they search,
 * the system's configuration or one built from given directories, and in whether a Latin face may
 * stand in when no Japanese one fits. Failure to find a usable face is reported by exception, with
 * a message that names what to install.
 */
#include "platform/ui/fonts.h"

#include <fontconfig/fontconfig.h>

#include <memory>
#include <optional>
#include <stdexcept>

namespace cf {
namespace {

constexpr const char* kPreferredFamily = "VL PGothic";
constexpr const char* kLatinFamily = "DejaVu Sans";

// Characters every UI string may need: hiragana, katakana, a kanji, the ideographic full stop, a
// Latin letter and a digit.
constexpr FcChar32 kRequiredChars[] = {0x3042, 0x30A2, 0x6F22, 0x3002, 'A', '0'};

// Copies the value, because the string fontconfig hands back belongs to the pattern. A missing
// property gives an empty string.
std::string patternString(FcPattern* p, const char* object) {
    FcChar8* value = nullptr;
    if (FcPatternGetString(p, object, 0, &value) != FcResultMatch || value == nullptr) return {};
    return reinterpret_cast<const char*>(value);
}

bool coversJapanese(FcPattern* font) {
    FcBool outline = FcFalse;
    if (FcPatternGetBool(font, FC_OUTLINE, 0, &outline) != FcResultMatch || !outline) return false;
    FcLangSet* langs = nullptr;
    // FcLangSetHasLang can also answer that only the territory differs, which still counts as
    // Japanese here.
    if (FcPatternGetLangSet(font, FC_LANG, 0, &langs) != FcResultMatch ||
        FcLangSetHasLang(langs, reinterpret_cast<const FcChar8*>("ja")) == FcLangDifferentLang) {
        return false;
    }
    FcCharSet* chars = nullptr;
    if (FcPatternGetCharSet(font, FC_CHARSET, 0, &chars) != FcResultMatch) return false;
    // The language set alone is not enough: one missing sample character rejects the font.
    for (FcChar32 c : kRequiredChars) {
        if (!FcCharSetHasChar(chars, c)) return false;
    }
    return !patternString(font, FC_FILE).empty();
}

// Asks for no language, only for an outline font in a known file that has a capital, a letter with
// a descender, a digit and the middle dot U+00B7.
bool coversLatin(FcPattern* font) {
    FcBool outline = FcFalse;
    if (FcPatternGetBool(font, FC_OUTLINE, 0, &outline) != FcResultMatch || !outline) return false;
    FcCharSet* chars = nullptr;
    if (FcPatternGetCharSet(font, FC_CHARSET, 0, &chars) != FcResultMatch) return false;
    for (FcChar32 c : {FcChar32{'A'}, FcChar32{'g'}, FcChar32{'0'}, FcChar32{0x00B7}}) {
        if (!FcCharSetHasChar(chars, c)) return false;
    }
    return !patternString(font, FC_FILE).empty();
}

// The best-ranked font for family (and language) that passes `fits`; `offered` gets the
// family fontconfig ranked first.
std::optional<FontFace> best(FcConfig* config, const char* family, const char* lang,
                             bool (*fits)(FcPattern*), std::string& offered) {
    using PatternPtr = std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)>;
    using SetPtr = std::unique_ptr<FcFontSet, decltype(&FcFontSetDestroy)>;
    PatternPtr pattern(FcPatternCreate(), &FcPatternDestroy);
    if (!pattern) throw std::runtime_error("fontconfig: out of memory");
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    if (lang) FcPatternAddString(pattern.get(), FC_LANG, reinterpret_cast<const FcChar8*>(lang));
    // FcFontSort expects a pattern that has been through both substitutions: the configuration's
    // own rules first, then defaults for whatever is still unset.
    FcConfigSubstitute(config, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());

    // Sort rather than match: the best match need not cover what is asked, so walk the ranking.
    FcResult result = FcResultNoMatch;
    // FcFalse turns trimming off. Trimming drops fonts that add no characters to those ranked
    // before them, and so could drop the very font that fits.
    SetPtr fonts(FcFontSort(config, pattern.get(), FcFalse, nullptr, &result), &FcFontSetDestroy);
    if (!fonts) return std::nullopt;
    for (int i = 0; i < fonts->nfont; ++i) {
        FcPattern* font = fonts->fonts[i];
        // Taken before the test, so that a search that finds nothing can still name it. With an
        // empty ranking it stays empty and noJapanese leaves out its parenthesis.
        if (i == 0) offered = patternString(font, FC_FAMILY);
        if (!fits(font)) continue;
        FontFace face;
        face.file = patternString(font, FC_FILE);
        int index = 0;
        if (FcPatternGetInteger(font, FC_INDEX, 0, &index) == FcResultMatch) face.index = index;
        face.family = patternString(font, FC_FAMILY);
        return face;
    }
    return std::nullopt;
}

std::string noJapanese(const std::string& offered) {
    std::string message = "No installed font covers Japanese";
    if (!offered.empty()) message += " (fontconfig offered \"" + offered + "\", which does not)";
    return message +
           ". Install the Debian package fonts-vlgothic: sudo apt-get install fonts-vlgothic";
}

FontFace search(FcConfig* config) {
    std::string offered;
    if (auto face = best(config, kPreferredFamily, "ja", &coversJapanese, offered)) return *face;
    throw std::runtime_error(noJapanese(offered));
}

// Unlike search, a missing Japanese font is not fatal here: the message travels in the result
// beside the Latin face. It is thrown, with both packages named, only when the Latin search fails
// as well.
TextFont searchText(FcConfig* config) {
    std::string offered;
    if (auto face = best(config, kPreferredFamily, "ja", &coversJapanese, offered)) {
        return {*face, ""};
    }
    std::string missing = noJapanese(offered) + "; Japanese characters show as boxes";
    std::string latinOffered;
    if (auto face = best(config, kLatinFamily, nullptr, &coversLatin, latinOffered)) {
        return {*face, missing};
    }
    throw std::runtime_error(missing +
                             ", and no Latin font is installed either: sudo apt-get "
                             "install fonts-vlgothic fonts-dejavu-core");
}

using ConfigPtr = std::unique_ptr<FcConfig, decltype(&FcConfigDestroy)>;

// A private configuration, destroyed afterwards: the process-wide one (FcInit) is never freed
// and shows up as a leak under the sanitizers. The lookup runs once at start-up.
ConfigPtr systemConfig() {
    ConfigPtr config(FcInitLoadConfigAndFonts(), &FcConfigDestroy);
    if (!config) throw std::runtime_error("fontconfig could not load its configuration");
    return config;
}

// Starts from an empty configuration and does not load the system's, so the only fonts to rank are
// those the directories supply.
ConfigPtr configOver(const std::vector<std::filesystem::path>& fontDirs) {
    ConfigPtr config(FcConfigCreate(), &FcConfigDestroy);
    if (!config) throw std::runtime_error("fontconfig: out of memory");
    for (const auto& dir : fontDirs) {
        FcConfigAppFontAddDir(config.get(), reinterpret_cast<const FcChar8*>(dir.c_str()));
    }
    return config;
}

}  // namespace

// The temporary configuration lives until the end of the full expression, so it outlasts the
// search. The FontFace holds copies and does not depend on it.
FontFace findJapaneseFont() { return search(systemConfig().get()); }

FontFace findJapaneseFontIn(const std::vector<std::filesystem::path>& fontDirs) {
    return search(configOver(fontDirs).get());
}

TextFont findTextFont() { return searchText(systemConfig().get()); }

TextFont findTextFontIn(const std::vector<std::filesystem::path>& fontDirs) {
    return searchText(configOver(fontDirs).get());
}

}  // namespace cf
