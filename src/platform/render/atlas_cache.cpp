/*
 * Fills an atlas from a file on disk when the art behind it is unchanged, and otherwise has it
 * rasterised and writes that file. build hashes the art into a key and tries read with it; on a
 * miss it runs Atlas::build and writes what serialise returns. After a hit or a successful write,
 * keepNewest thins out the folder. The body has no field tags, so serialise and read must go
 * through the same fields in the same order and widths.
 */
#include "platform/render/atlas_cache.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/base/files.h"
#include "platform/base/log.h"
#include "platform/base/store.h"
#include "platform/render/atlas.h"

namespace cf {

namespace fs = std::filesystem;

namespace {

constexpr char kMagic[8] = {'C', 'F', 'A', 'T', 'L', 'A', 'S', '1'};
// 8 + 16 = 24 bytes: the key sits at offset 8, the checksum at 16 and the body at 24.
constexpr size_t kHeader = sizeof kMagic + 2 * sizeof(uint64_t);  // magic, key, checksum
constexpr int kMaxSide = 16384;

// A 64-bit hash, eight bytes a step: the checksum runs over megabytes of pixels at every
// start-up, so it must cost well under a millisecond.
uint64_t hashBytes(std::string_view data, uint64_t h = 0x9E3779B97F4A7C15ULL) {
    constexpr uint64_t kMul = 0xff51afd7ed558ccdULL;
    size_t i = 0;
    for (; i + 8 <= data.size(); i += 8) {
        uint64_t w;
        std::memcpy(&w, data.data() + i, 8);
        h = (h ^ w) * kMul;
        h ^= h >> 29;
    }
    for (; i < data.size(); ++i) h = (h ^ static_cast<unsigned char>(data[i])) * kMul;
    return h ^ (h >> 32) ^ data.size();
}

// Copies the value's bytes as they lie in memory, so T must be trivially copyable and read back by
// Reader::get as the same type.
template <class T>
void put(std::string& out, T value) {
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

void putText(std::string& out, const std::string& text) {
    put(out, static_cast<uint32_t>(text.size()));
    out += text;
}

// Reads the serialised body front to back; any read past the end marks it bad.
class Reader {
public:
    explicit Reader(std::string_view data) : data_(data) {}
    template <class T>
    T get() {
        T value{};
        if (sizeof value > data_.size()) {
            // A failed read consumes nothing and gives zero, but the mark stays, so a caller may
            // read several fields and check once.
            bad_ = true;
            return value;
        }
        std::memcpy(&value, data_.data(), sizeof value);
        data_.remove_prefix(sizeof value);
        return value;
    }
    std::string_view bytes(size_t n) {
        if (n > data_.size()) {
            bad_ = true;
            return {};
        }
        std::string_view out = data_.substr(0, n);
        data_.remove_prefix(n);
        return out;
    }
    // A length beyond what is left gives an empty string and the bad mark, with no allocation of
    // that size.
    std::string text() { return std::string(bytes(get<uint32_t>())); }
    bool whole() const { return !bad_ && data_.empty(); }
    bool bad() const { return bad_; }

private:
    std::string_view data_;
    bool bad_ = false;
};

// A rectangle may touch the far edges (x 6, w 10 in a width of 16), and an empty one at the origin
// passes, as the trim of a fully transparent picture needs.
bool inside(const SDL_Rect& r, int w, int h) {
    return r.x >= 0 && r.y >= 0 && r.w >= 0 && r.h >= 0 && r.x + r.w <= w && r.y + r.h <= h;
}

// An atlas of 8192 × 8192 pixels and its table; a bigger file is not one we wrote, and is not
// read (a sparse file of gigabytes would otherwise be read whole before its header is seen).
constexpr size_t kMaxFileBytes = 272 * kMiB;

std::string readWhole(const fs::path& file, size_t limit) {
    FileRead read = readBoundedFile(file, limit);
    return read.ok ? std::move(read.data) : std::string();
}

double millisSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

std::string millis(double ms) {
    std::ostringstream out;
    out.precision(ms < 10 ? 2 : 3);
    out << ms << " ms";
    return out.str();
}

}  // namespace

fs::path AtlasCache::fileFor(float scale) const {
    char name[48];
    std::snprintf(name, sizeof name, "atlas@%.3f.bin", static_cast<double>(scale));
    return dir_ / name;
}

uint64_t AtlasCache::key(const fs::path& artDir, float scale) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(artDir, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file(ec)) files.push_back(it->path());
    }
    // Directory order is unspecified; sorting makes the same folder give the same key.
    std::sort(files.begin(), files.end());
    std::string stamp(Atlas::builderStamp());
    SDL_version image = *IMG_Linked_Version();
    put(stamp, image);  // the rasteriser's own version decides pixels too
    put(stamp, scale);
    uint64_t h = hashBytes(stamp);
    for (const fs::path& f : files) {
        // Relative, with forward slashes, so moving the art folder keeps the key while renaming a
        // file in it changes it.
        h = hashBytes(f.lexically_relative(artDir).generic_string(), h);
        h = hashBytes(readWhole(f, kMaxFileBytes), h);
    }
    return h;
}

std::string AtlasCache::serialise(const Atlas& atlas, uint64_t key) {
    const SDL_Surface& s = *atlas.surface_;
    std::string body;
    put(body, atlas.scale_);
    put(body, static_cast<int32_t>(s.w));
    put(body, static_cast<int32_t>(s.h));
    put(body, static_cast<uint32_t>(atlas.sprites_.size()));
    for (const AtlasSprite& sp : atlas.sprites_) {
        put(body, sp.rect);
        put(body, static_cast<int32_t>(sp.frames));
        put(body, static_cast<int32_t>(sp.frame));
        put(body, sp.pivot);
        put(body, static_cast<int32_t>(sp.border));
        put(body, sp.trim);
    }
    // In name order, so that the same atlas always makes the same file.
    std::vector<std::pair<std::string, size_t>> names(atlas.index_.begin(), atlas.index_.end());
    std::sort(names.begin(), names.end());
    put(body, static_cast<uint32_t>(names.size()));
    for (const auto& [name, at] : names) {
        putText(body, name);
        put(body, static_cast<uint32_t>(at));
    }
    put(body, static_cast<uint32_t>(atlas.baseNames_.size()));
    for (const std::string& name : atlas.baseNames_) putText(body, name);
    const auto* pixels = static_cast<const char*>(s.pixels);
    // Row by row, as pitch may exceed the 4 × w bytes of pixels; the padding is left out, so the
    // file does not depend on it.
    for (int y = 0; y < s.h; ++y)
        body.append(pixels + static_cast<ptrdiff_t>(y) * s.pitch, s.w * 4);

    std::string file(kMagic, sizeof kMagic);
    put(file, key);
    put(file, hashBytes(body));
    return file + body;
}

bool AtlasCache::read(const fs::path& file, uint64_t key, Atlas& atlas) const {
    const std::string data = readWhole(file, kMaxFileBytes);
    if (data.size() < kHeader || std::memcmp(data.data(), kMagic, sizeof kMagic) != 0) {
        return false;
    }
    Reader header(std::string_view(data).substr(sizeof kMagic, 16));
    const uint64_t storedKey = header.get<uint64_t>();
    const uint64_t checksum = header.get<uint64_t>();
    const std::string_view body = std::string_view(data).substr(kHeader);
    // An ordinary miss, such as edited art, so it is silent and comes before the cost of hashing
    // the body.
    if (storedKey != key) return false;
    if (hashBytes(body) != checksum) {
        Log::warning("art: the atlas cache " + file.string() + " is damaged; building it again");
        return false;
    }

    Reader in(body);
    const auto scale = in.get<float>();
    const auto w = in.get<int32_t>(), h = in.get<int32_t>();
    const auto count = in.get<uint32_t>();
    // A sprite takes 16 + 4 + 4 + 8 + 4 + 16 = 52 bytes of the body, so a count above the body's
    // size cannot be true; this is checked before the vector is sized by it.
    if (in.bad() || w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide || count > body.size()) {
        return false;
    }
    std::vector<AtlasSprite> sprites(count);
    for (AtlasSprite& sp : sprites) {
        sp.rect = in.get<SDL_Rect>();
        sp.frames = in.get<int32_t>();
        sp.frame = in.get<int32_t>();
        sp.pivot = in.get<SDL_FPoint>();
        sp.border = in.get<int32_t>();
        sp.trim = in.get<SDL_Rect>();
    }
    // Atlas::rotated steps from a frame to its siblings: they must all be there.
    for (size_t i = 0; i < sprites.size(); ++i) {
        const AtlasSprite& sp = sprites[i];
        // For frame 3 of 8 at index 10, the first is at 7, and 7 + 8 = 15 must not exceed the
        // sprite count. The test of i against frame comes first, since i - frame is unsigned and
        // would wrap.
        if (sp.frames < 1 || sp.frame < 0 || sp.frame >= sp.frames ||
            i < static_cast<size_t>(sp.frame) ||
            i - sp.frame + static_cast<size_t>(sp.frames) > sprites.size() ||
            !inside(sp.rect, w, h) || !inside(sp.trim, w, h)) {
            return false;
        }
    }
    decltype(atlas.index_) index;
    const auto names = in.get<uint32_t>();
    // Stopping on a bad read keeps a false count from looping on; whole() below then rejects the
    // file.
    for (uint32_t i = 0; i < names && !in.bad(); ++i) {
        std::string name = in.text();
        const auto at = in.get<uint32_t>();
        if (at >= count) return false;
        index.emplace(std::move(name), at);
    }
    std::vector<std::string> baseNames;
    const auto bases = in.get<uint32_t>();
    for (uint32_t i = 0; i < bases && !in.bad(); ++i) baseNames.push_back(in.text());
    const std::string_view pixels = in.bytes(static_cast<size_t>(w) * h * 4);
    if (!in.whole()) return false;

    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!surface) return false;
    for (int y = 0; y < h; ++y) {
        std::memcpy(
            static_cast<char*>(surface->pixels) + static_cast<ptrdiff_t>(y) * surface->pitch,
            pixels.data() + static_cast<size_t>(y) * w * 4, static_cast<size_t>(w) * 4);
    }
    // Changes to the atlas start here, once the checks have passed and the new surface exists, so
    // a miss leaves it as it was.
    SDL_FreeSurface(atlas.surface_);
    atlas.surface_ = surface;
    atlas.scale_ = scale;
    atlas.sprites_ = std::move(sprites);
    atlas.index_ = std::move(index);
    atlas.baseNames_ = std::move(baseNames);
    // Has to follow the move of index_: hintNames_ views its keys, and the old views point into
    // the replaced map.
    atlas.nameSprites();
    return true;
}

void AtlasCache::keepNewest(const fs::path& used) const {
    std::error_code ec;
    // Makes a mere read count as use; without it the order below would go by when the files were
    // written.
    fs::last_write_time(used, fs::file_time_type::clock::now(), ec);
    struct Kept {
        fs::file_time_type time;
        fs::path file;
    };
    std::vector<Kept> files;
    for (fs::directory_iterator it(dir_, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code own;
        // Other files in the folder are left alone, as are entries whose time cannot be read.
        if (name.rfind("atlas@", 0) != 0 || it->path().extension() != ".bin" ||
            !it->is_regular_file(own)) {
            continue;
        }
        const auto time = fs::last_write_time(it->path(), own);
        if (!own) files.push_back({time, it->path()});
    }
    // Newest first; the one in use always stays, whatever the clock says of the others.
    std::sort(files.begin(), files.end(), [&](const Kept& a, const Kept& b) {
        if ((a.file == used) != (b.file == used)) return a.file == used;
        // Equal times fall back to the path, so the order does not depend on how the folder was
        // listed.
        return a.time != b.time ? a.time > b.time : a.file > b.file;
    });
    for (size_t i = kKeptScales; i < files.size(); ++i) {
        std::error_code own;
        if (fs::remove(files[i].file, own)) {
            Log::info("art: removed the atlas of a scale not used lately, " +
                      files[i].file.filename().string());
        }
    }
}

AtlasCache::Outcome AtlasCache::build(Atlas& atlas, const fs::path& artDir, float scale) const {
    const auto start = std::chrono::steady_clock::now();
    // Taken before building, so art edited during the build gives another key next time and the
    // file is not used.
    const uint64_t k = key(artDir, scale);
    const fs::path file = fileFor(scale);
    if (read(file, k, atlas)) {
        Log::info("art: atlas read from " + file.string() + " in " + millis(millisSince(start)));
        keepNewest(file);
        return Outcome::Read;
    }
    atlas.build(artDir, scale);
    const double built = millisSince(start);
    std::error_code ec;
    fs::create_directories(dir_, ec);
    std::string error;
    // A folder error skips the serialising and leaves error empty, which is why the warning looks
    // at ec first.
    if (!ec && writeFileAtomically(file, serialise(atlas, k), error)) {
        Log::info("art: atlas built in " + millis(built) + " and kept in " + file.string());
        keepNewest(file);
    } else {
        Log::warning("art: atlas built in " + millis(built) + " but not kept in " + file.string() +
                     ": " + (ec ? ec.message() : error));
    }
    return Outcome::Built;
}

}  // namespace cf
