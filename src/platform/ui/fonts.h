#pragma once

// Font lookup (through fontconfig on desktop, font_lookup.cpp; the face the build packs in the
// browser, font_lookup_web.cpp) and a cache of opened sizes and rendered lines over SDL_ttf.

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstddef>
#include <filesystem>
#include <list>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/base/memory_resource.h"
#include "platform/ui/text_layout.h"

namespace cf {

struct FontFace {
    std::filesystem::path file;
    int index = 0;  // face index inside a .ttc collection
    std::string family;
};

// Finds a font that really covers Japanese, preferring the proportional "VL PGothic". Checks the
// language set and the glyphs for kana, kanji and Latin, because a fontconfig query for "ja"
// quietly returns a Latin-only font when no Japanese one is installed. Throws std::runtime_error
// naming the Debian package to install (fonts-vlgothic) when there is none.
FontFace findJapaneseFont();

// The same search over the fonts in the given directories only, ignoring the system
// configuration (lets tests and tools check what a machine without Japanese fonts would do).
FontFace findJapaneseFontIn(const std::vector<std::filesystem::path>& fontDirs);

// The face all text is drawn with: the Japanese one, or, when none is installed, a Latin one
// ("DejaVu Sans") so that English labels and numbers still show. `missing` then names the
// package for what cannot be drawn, to be said once. Throws std::runtime_error naming both
// packages when there is neither.
struct TextFont {
    FontFace face;
    std::string missing;
};
TextFont findTextFont();
TextFont findTextFontIn(const std::vector<std::filesystem::path>& fontDirs);

// One face opened at the pixel sizes asked for, and a bounded LRU of rendered lines.
// Not thread-safe: use it from the thread that draws.
// Memory for the nodes of the text caches: a pool that reuses what they free, over one block
// taken at the first use (the heap is asked again only if the caches outgrow it).
struct TextNodeMemory {
    explicit TextNodeMemory(size_t bytes = 256u << 10) : block(bytes), pool(&block) {}
    std::pmr::monotonic_buffer_resource block;
    std::pmr::unsynchronized_pool_resource pool;
};

class FontCache {
public:
    struct Stats {
        size_t hits = 0;
        size_t misses = 0;
        size_t lines = 0;  // surfaces held
        size_t bytes = 0;  // their pixel memory
    };

    // TTF_Init is reference-counted by SDL_ttf, so each cache takes and releases one reference.
    explicit FontCache(FontFace face, size_t maxLines = 512, size_t maxBytes = 32u << 20);
    ~FontCache();
    FontCache(const FontCache&) = delete;
    FontCache& operator=(const FontCache&) = delete;

    const FontFace& face() const { return face_; }

    // Opened once per size; pixelSize is the em size (SDL_ttf points at 72 dpi). Owned by the
    // cache. Throws std::runtime_error when the file cannot be opened.
    TTF_Font* get(int pixelSize);
    // Advance width of one line in pixels (kerning included), 0 for "". Short strings are
    // remembered: SDL_ttf's small per-size glyph cache makes CJK text reload glyphs on most
    // calls, and layout asks for the same pieces again and again.
    float measure(std::string_view utf8, int pixelSize);
    // Distance between baselines of consecutive lines (TTF_FontLineSkip), not the em size.
    int lineSkip(int pixelSize);
    // A measure function for breakLines at this size; the cache must outlive it.
    MeasureFn measurer(int pixelSize);

    // One line rendered white on transparent (blended, anti-aliased, ARGB8888), cached by
    // (text, size) so text that does not change is rendered once; tint it when drawing.
    // The surface stays owned by the cache and is valid until the next renderLine call (only a
    // miss evicts, but callers must not rely on that) or until the cache is destroyed: make a
    // texture or copy it before asking for another line. Returns nullptr for "" (nothing to
    // draw). Throws std::runtime_error if SDL_ttf fails.
    SDL_Surface* renderLine(std::string_view utf8, int pixelSize);

    Stats stats() const;

private:
    struct Entry {
        std::string key;
        SDL_Surface* surface;
        size_t bytes;
    };

    void evictDownTo(size_t lines, size_t bytes);

    FontFace face_;
    size_t maxLines_;
    size_t maxBytes_;
    std::map<int, TTF_Font*> fonts_;
    // The caches' nodes come from a pool over memory taken once, so that a line seen for the
    // first time in a frame (a countdown's next number) does not go to the heap for them.
    TextNodeMemory memory_;
    std::pmr::list<Entry> lru_{&memory_.pool};  // most recently used first
    std::pmr::unordered_map<std::string_view, std::pmr::list<Entry>::iterator> index_{
        &memory_.pool};                                                  // views into lru_
    std::pmr::unordered_map<std::string, float> widths_{&memory_.pool};  // key: size bytes + text
    std::string scratchKey_;
    std::string measureKey_;
    std::string scratchText_;
    size_t bytes_ = 0;
    size_t hits_ = 0;
    size_t misses_ = 0;
};

}  // namespace cf
