#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace cf {

struct AtlasSprite {
    SDL_Rect rect{};  // pixels in the atlas surface
    int frames = 1;   // pre-rotated frames stored under name@k; the base name maps to frame 0
    int frame = 0;    // which of them this is; frames of a picture are contiguous in memory, so
                      // (this - frame + k) is frame k
    // Point of the picture that sits on the object's position, as a fraction of rect (0,0 is the
    // top-left corner). Moves with the shape in pre-rotated frames.
    SDL_FPoint pivot{0.5f, 0.5f};
    int border = 0;  // 9-slice inset in atlas pixels (already scaled), 0 when not sliced
    // The part of rect that holds any visible pixel (empty for a fully transparent picture).
    // World drawing copies only this; rect and pivot keep the picture's own frame, so a picture
    // stretched over a rectangle, and a sliced one, keep their margins.
    SDL_Rect trim{};
};

// Every picture of the game, rasterised from assets/art/*.svg into one RGBA32 surface.
//
// Pre-rotated pictures are drawn pointing up (towards +y in the world); frame k is the picture
// turned k × 360 / frames degrees counter-clockwise, so a shape flying at angle a from +x uses
// findRotated(name, a - 90).
class Atlas {
public:
    Atlas() = default;
    Atlas(const Atlas&) = delete;
    Atlas& operator=(const Atlas&) = delete;
    Atlas(Atlas&& other) noexcept { swap(other); }
    Atlas& operator=(Atlas&& other) noexcept {
        swap(other);
        return *this;
    }
    ~Atlas();
    void swap(Atlas& other) noexcept;

    // Reads artDir/atlas.json and every SVG it names, substitutes colours, applies rotate
    // transforms for pre-rotated frames, rasterises each at size × scale and packs them all into
    // one surface. Throws std::runtime_error naming the file and the problem on a missing or
    // malformed file. On failure the atlas keeps what it had before.
    void build(const std::filesystem::path& artDir, float scale);

    const AtlasSprite* find(std::string_view name) const;  // nullptr when unknown
    // The same, remembering the answer in `hint` (the sprite's index; start with kNoHint). When
    // the sprite at the hinted index is the one of that name, no lookup is made. The check is
    // by name, so a hint made for another name or by another atlas is only a miss.
    static constexpr uint32_t kNoHint = UINT32_MAX;
    const AtlasSprite* find(std::string_view name, uint32_t& hint) const {
        if (hint < hintNames_.size() && hintNames_[hint] == name) return &sprites_[hint];
        return findAndHint(name, hint);
    }
    // Frame for a heading in degrees (counter-clockwise), for pre-rotated pictures; the picture
    // itself for the others.
    const AtlasSprite* findRotated(std::string_view name, float degrees) const;
    // The same from any frame of the picture (as find returned it), without a second lookup.
    const AtlasSprite* rotated(const AtlasSprite& sprite, float degrees) const;
    SDL_Surface* surface() const;  // owned by the atlas
    float scale() const;
    std::vector<std::string> names() const;  // every base name, sorted
    // The base names that build would give, from artDir/atlas.json alone (nothing rasterised),
    // sorted; throws as build does on a malformed file.
    static std::vector<std::string> pictureNames(const std::filesystem::path& artDir);
    // Every sprite, frames included; a sprite's index here names it to the compositor.
    const std::vector<AtlasSprite>& sprites() const { return sprites_; }
    // Changes whenever this builder is compiled anew, so that an atlas kept on disk by another
    // build of it is made again rather than trusted.
    static std::string_view builderStamp();

private:
    friend class AtlasCache;  // writes a built atlas out and reads it back whole

    const AtlasSprite* findAndHint(std::string_view name, uint32_t& hint) const;
    // Fills hintNames_ from index_; called whenever index_ is set.
    void nameSprites();

    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const {
            return std::hash<std::string_view>{}(s);
        }
    };

    SDL_Surface* surface_ = nullptr;
    float scale_ = 0.0f;
    std::vector<AtlasSprite> sprites_;
    std::unordered_map<std::string, std::size_t, NameHash, std::equal_to<>> index_;
    std::vector<std::string> baseNames_;
    // Each sprite's name as find takes it (the base name for a first frame), views of index_'s
    // keys: the nodes of an unordered_map stay where they are when it moves or swaps.
    std::vector<std::string_view> hintNames_;
};

}  // namespace cf
