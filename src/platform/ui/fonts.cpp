#include "platform/ui/fonts.h"

#include <stdexcept>

namespace cf {
namespace {

// Width memo bounds: strings up to a line of text, and a few thousand of them (about 1 MB).
constexpr size_t kMemoMaxBytes = 256;
constexpr size_t kMemoMaxEntries = 8192;

// The size takes a fixed number of bytes, so no separator is needed: size 1 with "23" and size 12
// with "3" give different keys. Assigning into the caller's string reuses its capacity.
void makeKey(std::string& key, int pixelSize, std::string_view utf8) {
    key.assign(reinterpret_cast<const char*>(&pixelSize), sizeof pixelSize);
    key.append(utf8);
}

// Build this straight after the failing call, as TTF_GetError reports the latest error and a later
// SDL call may replace it.
std::runtime_error ttfError(const std::string& what) {
    return std::runtime_error(what + ": " + TTF_GetError());
}

}  // namespace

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
