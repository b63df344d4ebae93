/*
 * Chooses the face the game draws text with, then opens, measures and renders it. The lookups
 * build a private fontconfig configuration, and `best` walks its ranking until a font passes a
 * coverage test; the resulting face is what a FontCache is built on. In the cache, `measure` and
 * `renderLine` share one scheme: build a key from size and text, look it up, and only on a miss
 * open the size through `get` and call SDL_ttf. Widths and rendered surfaces live in separate
 * stores with separate bounds.
 */
#include "platform/ui/fonts.h"

#include <fontconfig/fontconfig.h>

#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>

namespace cf {
namespace {

// Only a hint for the ranking: another family is accepted if it passes the coverage test.
constexpr const char* kPreferredFamily = "VL PGothic";
constexpr const char* kLatinFamily = "DejaVu Sans";

// Width memo bounds: strings up to a line of text, and a few thousand of them (about 1 MB).
constexpr size_t kMemoMaxBytes = 256;
constexpr size_t kMemoMaxEntries = 8192;

// The size takes a fixed number of bytes, so no separator is needed: size 1 with "23" and size 12
// with "3" give different keys. Assigning into the caller's string reuses its capacity.
void makeKey(std::string& key, int pixelSize, std::string_view utf8) {
    key.assign(reinterpret_cast<const char*>(&pixelSize), sizeof pixelSize);
    key.append(utf8);
}

// Characters every UI string may need: hiragana, katakana, a kanji, the ideographic full stop, a
// Latin letter and a digit.
constexpr FcChar32 kRequiredChars[] = {0x3042, 0x30A2, 0x6F22, 0x3002, 'A', '0'};

// Copies the first value, because fontconfig's pointer belongs to the pattern. A missing property
// gives "", which the coverage tests read as a font without a file.
std::string patternString(FcPattern* p, const char* object) {
    FcChar8* value = nullptr;
    if (FcPatternGetString(p, object, 0, &value) != FcResultMatch || value == nullptr) return {};
    return reinterpret_cast<const char*>(value);
}

// The language set and character set fetched here still belong to the pattern and must not be
// freed. A font lacking any of the queried properties is rejected.
bool coversJapanese(FcPattern* font) {
    FcBool outline = FcFalse;
    if (FcPatternGetBool(font, FC_OUTLINE, 0, &outline) != FcResultMatch || !outline) return false;
    FcLangSet* langs = nullptr;
    // Only a different language fails; a match that differs just in territory still counts as
    // Japanese.
    if (FcPatternGetLangSet(font, FC_LANG, 0, &langs) != FcResultMatch ||
        FcLangSetHasLang(langs, reinterpret_cast<const FcChar8*>("ja")) == FcLangDifferentLang) {
        return false;
    }
    FcCharSet* chars = nullptr;
    if (FcPatternGetCharSet(font, FC_CHARSET, 0, &chars) != FcResultMatch) return false;
    for (FcChar32 c : kRequiredChars) {
        if (!FcCharSetHasChar(chars, c)) return false;
    }
    return !patternString(font, FC_FILE).empty();
}

// No language test here, since this search asks for none; three ASCII characters and the middle
// dot (U+00B7) stand for Latin coverage.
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
    // Both substitutions must run before the sort: they apply the configuration's rules and fill
    // in properties the query left out, which the ranking relies on.
    FcConfigSubstitute(config, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());

    // Sort rather than match: the best match need not cover what is asked, so walk the ranking.
    FcResult result = FcResultNoMatch;
    // FcFalse keeps the list untrimmed, so fonts that add no new characters over earlier ones are
    // still offered to `fits`.
    SetPtr fonts(FcFontSort(config, pattern.get(), FcFalse, nullptr, &result), &FcFontSetDestroy);
    if (!fonts) return std::nullopt;
    for (int i = 0; i < fonts->nfont; ++i) {
        FcPattern* font = fonts->fonts[i];
        // Recorded before the test, so that a failed search can still name what was ranked first.
        // It stays empty when the ranking is empty.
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

// The part about the offered font is left out when fontconfig had nothing to offer.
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

// The Japanese failure is worded before the Latin search, which gets its own `offered` string so
// it cannot overwrite the family named in that message. An empty `missing` means nothing is
// lacking.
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

// Starts from an empty configuration, so only fonts added from these directories can be found;
// with an empty list the search ends in its exception.
ConfigPtr configOver(const std::vector<std::filesystem::path>& fontDirs) {
    ConfigPtr config(FcConfigCreate(), &FcConfigDestroy);
    if (!config) throw std::runtime_error("fontconfig: out of memory");
    for (const auto& dir : fontDirs) {
        FcConfigAppFontAddDir(config.get(), reinterpret_cast<const FcChar8*>(dir.c_str()));
    }
    return config;
}

// Build this straight after the failing call, as TTF_GetError reports the latest error and a later
// SDL call may replace it.
std::runtime_error ttfError(const std::string& what) {
    return std::runtime_error(what + ": " + TTF_GetError());
}

}  // namespace

// The temporary configuration lives until the full expression ends, which covers the search; the
// returned face holds copies and does not depend on it.
FontFace findJapaneseFont() { return search(systemConfig().get()); }

FontFace findJapaneseFontIn(const std::vector<std::filesystem::path>& fontDirs) {
    return search(configOver(fontDirs).get());
}

TextFont findTextFont() { return searchText(systemConfig().get()); }

TextFont findTextFontIn(const std::vector<std::filesystem::path>& fontDirs) {
    return searchText(configOver(fontDirs).get());
}

// At least one line is kept, because `renderLine` evicts down to maxLines_ - 1 and an unsigned 0
// would wrap to a huge limit.
FontCache::FontCache(FontFace face, size_t maxLines, size_t maxBytes)
    : face_(std::move(face)), maxLines_(maxLines > 0 ? maxLines : 1), maxBytes_(maxBytes) {
    if (TTF_Init() < 0) throw ttfError("TTF_Init failed");
    // Buckets for a full cache up front: growing them would allocate in a frame.
    index_.reserve(maxLines_);
    widths_.reserve(kMemoMaxEntries);
}

// Fonts have to be closed before TTF_Quit gives up this cache's reference to the library.
FontCache::~FontCache() {
    evictDownTo(0, 0);
    for (auto& [size, font] : fonts_) TTF_CloseFont(font);
    TTF_Quit();
}

// An opened size stays open until the cache is destroyed, so returned pointers remain valid that
// long. Non-positive sizes are never stored, so checking them after the lookup is enough.
TTF_Font* FontCache::get(int pixelSize) {
    auto it = fonts_.find(pixelSize);
    if (it != fonts_.end()) return it->second;
    if (pixelSize <= 0) {
        throw std::runtime_error("font size must be positive, got " + std::to_string(pixelSize));
    }
    TTF_Font* font = TTF_OpenFontIndex(face_.file.c_str(), pixelSize, face_.index);
    if (!font) throw ttfError("cannot open font " + face_.file.string());
    fonts_.emplace(pixelSize, font);
    return font;
}

float FontCache::measure(std::string_view utf8, int pixelSize) {
    if (utf8.empty()) return 0.0f;
    // Longer strings skip the memo both ways and are measured on each call.
    const bool memo = utf8.size() <= kMemoMaxBytes;
    if (memo) {
        makeKey(measureKey_, pixelSize, utf8);
        if (auto it = widths_.find(measureKey_); it != widths_.end()) return it->second;
    }
    TTF_Font* font = get(pixelSize);
    scratchText_.assign(utf8);  // SDL_ttf wants a terminated string; reuse the buffer
    int w = 0;
    int h = 0;
    if (TTF_SizeUTF8(font, scratchText_.c_str(), &w, &h) < 0) throw ttfError("TTF_SizeUTF8");
    if (memo) {
        // Emptying the whole memo costs only repeated measuring. The width is stored after SDL_ttf
        // succeeded, so a failure is not remembered.
        if (widths_.size() >= kMemoMaxEntries) widths_.clear();  // crude but bounded
        widths_.emplace(measureKey_, static_cast<float>(w));
    }
    return static_cast<float>(w);
}

int FontCache::lineSkip(int pixelSize) { return TTF_FontLineSkip(get(pixelSize)); }

MeasureFn FontCache::measurer(int pixelSize) {
    get(pixelSize);  // fail here rather than in the middle of a layout
    return [this, pixelSize](std::string_view utf8) { return measure(utf8, pixelSize); };
}

SDL_Surface* FontCache::renderLine(std::string_view utf8, int pixelSize) {
    if (utf8.empty()) return nullptr;
    // Key: the size's bytes then the text, built in a reused buffer so a hit allocates nothing.
    makeKey(scratchKey_, pixelSize, utf8);
    if (auto it = index_.find(scratchKey_); it != index_.end()) {
        ++hits_;
        // Splicing relinks the node without copying it, so the iterator and the key view held in
        // index_ stay valid.
        lru_.splice(lru_.begin(), lru_, it->second);
        return it->second->surface;
    }
    ++misses_;
    TTF_Font* font = get(pixelSize);
    scratchText_.assign(utf8);
    SDL_Surface* surface =
        TTF_RenderUTF8_Blended(font, scratchText_.c_str(), SDL_Color{255, 255, 255, 255});
    if (!surface) throw ttfError("TTF_RenderUTF8_Blended");
    // Pitch counts whole rows, padding included. For example, with the default limits, a pitch of
    // 1600 and a height of 40 give 64,000 bytes, so the cache is cut to 511 lines and 33,490,432
    // bytes before the insertion.
    const size_t bytes = static_cast<size_t>(surface->pitch) * static_cast<size_t>(surface->h);
    // Make room first; a line bigger than the whole budget is still kept, alone.
    evictDownTo(maxLines_ - 1, maxBytes_ > bytes ? maxBytes_ - bytes : 0);
    // The entry goes into the list first, because the index must view the key stored in the node;
    // scratchKey_ is overwritten by the next call.
    lru_.push_front(Entry{scratchKey_, surface, bytes});
    index_.emplace(std::string_view(lru_.front().key), lru_.begin());
    bytes_ += bytes;
    return surface;
}

// Drops the least recently used lines until both limits hold. The index entry goes first, since
// its key is a view into the victim's string.
void FontCache::evictDownTo(size_t lines, size_t bytes) {
    while (!lru_.empty() && (lru_.size() > lines || bytes_ > bytes)) {
        Entry& victim = lru_.back();
        index_.erase(std::string_view(victim.key));
        SDL_FreeSurface(victim.surface);
        bytes_ -= victim.bytes;
        lru_.pop_back();
    }
}

// Hits and misses count `renderLine` lookups only; `measure` does not touch them.
FontCache::Stats FontCache::stats() const { return {hits_, misses_, lru_.size(), bytes_}; }

}  // namespace cf
