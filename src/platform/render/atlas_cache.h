#pragma once
// The atlas kept on disk between runs, so that a start-up does not rasterise every SVG again.
// One file per scale in the cache folder; inside it the key it was made for: a hash of every
// file of the art folder (atlas.json and the SVGs, names and contents), the scale and the
// builder's stamp. A file for another key, or one that is cut short or damaged (its contents
// carry their own checksum), is ignored, and the atlas is built and written again, atomically.
// Only the scales used last are kept (a window resized a dozen times would otherwise leave a
// dozen files of megabytes each for ever): the file in use is marked as used now, and the
// oldest beyond kKeptScales are removed.

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/base/device.h"  // userCacheFolder(), where the atlas is kept

namespace cf {

class Atlas;

class AtlasCache {
public:
    explicit AtlasCache(std::filesystem::path dir) : dir_(std::move(dir)) {}

    static constexpr int kKeptScales = 4;

    enum class Outcome { Read, Built };
    // Fills `atlas` from the cache, or builds it (throwing as Atlas::build does) and keeps it.
    // A cache that cannot be written costs only the next start-up its time: a logged warning.
    Outcome build(Atlas& atlas, const std::filesystem::path& artDir, float scale) const;

    std::filesystem::path fileFor(float scale) const;
    static uint64_t key(const std::filesystem::path& artDir, float scale);

private:
    bool read(const std::filesystem::path& file, uint64_t key, Atlas& atlas) const;
    static std::string serialise(const Atlas& atlas, uint64_t key);
    // Marks `used` as the newest and removes the atlas files beyond the newest kKeptScales.
    void keepNewest(const std::filesystem::path& used) const;

    std::filesystem::path dir_;
};

}  // namespace cf
