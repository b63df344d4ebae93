/*
 * Turns a JSON manifest and its SVG drawings into one packed RGBA surface with named sprites.
 * Atlas::build runs the stages in order: read the manifest, wrap one SVG text per palette variant
 * and distinct rotation, rasterise on several threads, pack, blit, then measure the visible parts.
 * A Layout carries the work between stages and ties sprites to rasters by index, so no stage may
 * reorder the rasters. The Atlas members are replaced only once these stages have succeeded.
 * Lookups then go from a name to a sprite index, and a rotation picks among neighbouring sprites.
 */
#include "platform/render/atlas.h"

#include <SDL_image.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstring>
#include <exception>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <numbers>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <utility>

#include "platform/base/threads.h"
#include "platform/core/json_text.h"
#include "platform/base/utf8.h"

namespace cf {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

constexpr int kPadding = 2;         // transparent gap between sprites, so filtering never bleeds
constexpr int kMaxSide = 16384;     // beyond this no renderer will take the surface
constexpr float kMaxScale = 16.0f;  // anything larger is a caller's mistake, not a big window

// Lets a unique_ptr own an SDL surface, so that a throw part-way through a stage still frees what
// was made.
struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

[[noreturn]] void fail(const fs::path& file, const std::string& problem) {
    throw std::runtime_error(file.string() + ": " + problem);
}

std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) fail(file, "cannot open the file");
    std::ostringstream text;
    // An empty file sets the fail bit on text, not on in, so it comes back as an empty string and
    // is left to the parser to refuse.
    text << in.rdbuf();
    if (in.bad()) fail(file, "cannot read the file");
    return text.str();
}

// An SVG split into its root viewBox and everything inside the root element, so that we can
// wrap the content in a rotation and give it a viewBox of our own. Attributes on the root other
// than the viewBox are dropped: our art puts presentation attributes on inner elements.
struct SvgSource {
    // Origin and size in the drawing's own units. parseSvg admits only a positive width and
    // height, because the shape check in layOutPicture divides by the height.
    float vbX = 0, vbY = 0, vbW = 0, vbH = 0;
    std::string content;
};

// Returns a view into tag, valid only while the text behind it lives. A missing attribute, an
// unclosed quote and an empty value all give an empty view. The white space test makes a search
// for viewBox pass over data-viewBox.
std::string_view attribute(std::string_view tag, std::string_view name) {
    for (std::size_t at = tag.find(name); at != std::string_view::npos;
         at = tag.find(name, at + 1)) {
        // A whole attribute name: preceded by white space, followed by optional space and '='.
        if (at == 0 || !std::isspace(static_cast<unsigned char>(tag[at - 1]))) continue;
        std::size_t i = at + name.size();
        while (i < tag.size() && std::isspace(static_cast<unsigned char>(tag[i]))) ++i;
        if (i >= tag.size() || tag[i] != '=') continue;
        ++i;
        while (i < tag.size() && std::isspace(static_cast<unsigned char>(tag[i]))) ++i;
        if (i >= tag.size() || (tag[i] != '"' && tag[i] != '\'')) continue;
        // The value ends at the kind of quote that opened it, so the other kind may occur inside.
        const std::size_t close = tag.find(tag[i], i + 1);
        if (close == std::string_view::npos) return {};
        return tag.substr(i + 1, close - i - 1);
    }
    return {};
}

// Works by plain text search, without an XML parser: the root tag is taken to end at its first
// '>'.
SvgSource parseSvg(const fs::path& file, const std::string& text) {
    std::size_t pos = 0;
    // Skip the prolog: white space, <?xml …?>, comments and a doctype.
    for (;;) {
        while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
        // pos may equal the text's size here; compare then sees an empty piece, no case matches
        // and the loop ends.
        if (text.compare(pos, 2, "<?") == 0) {
            pos = text.find("?>", pos);
            if (pos == std::string::npos) fail(file, "unterminated <?…?>");
            pos += 2;
        } else if (text.compare(pos, 4, "<!--") == 0) {
            pos = text.find("-->", pos);
            if (pos == std::string::npos) fail(file, "unterminated comment");
            pos += 3;
        } else if (text.compare(pos, 2, "<!") == 0) {
            // Must come after the comment test, since a comment also starts with <! and may hold a
            // '>' before its real end.
            pos = text.find('>', pos);
            if (pos == std::string::npos) fail(file, "unterminated <!…>");
            pos += 1;
        } else {
            break;
        }
    }
    if (text.compare(pos, 4, "<svg") != 0) fail(file, "does not start with an <svg> element");
    const std::size_t tagEnd = text.find('>', pos);
    if (tagEnd == std::string::npos) fail(file, "unterminated <svg> tag");
    if (text[tagEnd - 1] == '/') fail(file, "the <svg> element is empty");
    const std::string_view tag(text.data() + pos, tagEnd - pos);
    // Searched from the end because a nested <svg> closes earlier than the root does.
    const std::size_t close = text.rfind("</svg>");
    if (close == std::string::npos || close < tagEnd) fail(file, "no closing </svg>");

    SvgSource svg;
    const std::string viewBox(attribute(tag, "viewBox"));
    if (viewBox.empty()) fail(file, "the <svg> element needs a viewBox");
    std::string numbers = viewBox;
    // SVG allows commas between the numbers: "0,0,64,64" becomes "0 0 64 64", which the stream can
    // split.
    std::replace(numbers.begin(), numbers.end(), ',', ' ');
    std::istringstream in(numbers);
    // A new stream takes the global locale, which might expect a decimal comma; SVG numbers use a
    // dot.
    in.imbue(std::locale::classic());
    if (!(in >> svg.vbX >> svg.vbY >> svg.vbW >> svg.vbH) || svg.vbW <= 0 || svg.vbH <= 0) {
        fail(file, "bad viewBox " + quote(viewBox));
    }
    svg.content = text.substr(tagEnd + 1, close - tagEnd - 1);
    return svg;
}

// The search resumes after the inserted text, so a replacement that contains the placeholder is
// not expanded again. from must not be empty, or the loop would not end.
void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

// Writes numbers for SVG text, so the decimal sign must be a dot and digits must not be grouped,
// whatever the global locale. Nine significant digits are enough to read a float back unchanged.
std::string number(double v) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out.precision(9);
    out << v;
    return out.str();
}

using Palette = std::vector<std::pair<std::string, std::string>>;  // placeholder → colour

struct Variant {
    std::string name;  // full sprite name
    // Points into Manifest::palettes; null means the drawing's colours are used as they stand.
    const Palette* palette = nullptr;
};

struct Picture {
    std::string name;
    fs::path svg;
    // Pixels at scale 1; layOutPicture multiplies them by the atlas scale.
    int w = 0, h = 0;
    std::vector<Variant> variants;
    // Frames in a full turn. With 8 rotations and a symmetry of 4, frames are 45 degrees apart and
    // only two are drawn, since frame 2 looks like frame 0.
    int rotations = 1;
    int symmetry = 1;  // the shape looks the same turned by 360/symmetry degrees
    // Fractions of the width and height, measured from the top left corner.
    SDL_FPoint pivot{0.5f, 0.5f};
    // Also in pixels at scale 1. A value above zero marks a sliced picture, which placeSprites
    // leaves untrimmed.
    int border = 0;
};

struct Manifest {
    // Variants keep pointers to these palettes. Map nodes stay where they are when more are added
    // or when the Manifest is moved, so the pointers hold as long as the map does.
    std::map<std::string, Palette> palettes;
    std::vector<std::string> paletteOrder;  // as written, for "variants": "all"
    std::vector<Picture> pictures;
};

// A fallback below the minimum marks the key as required: "w" passes 0 with a minimum of 1, so
// leaving it out fails, while "border" passes 0 and 0 and may be absent.
int positiveInt(const fs::path& file, const std::string& where, const Json& entry, const char* key,
                int fallback, int minimum) {
    if (!entry.contains(key)) {
        if (fallback < minimum) fail(file, where + ": missing " + quote(key));
        return fallback;
    }
    const Json& v = entry[key];
    // Compared as long long, so a value too large for int is refused before it is narrowed. A
    // number written as 64.0 counts as a float and is refused too.
    if (!v.is_number_integer() || v.get<long long>() < minimum || v.get<long long>() > kMaxSide) {
        fail(file, where + ": " + quote(key) + " must be an integer from " +
                       std::to_string(minimum) + " to " + std::to_string(kMaxSide));
    }
    return v.get<int>();
}

// Checks the entries while reading and throws at the first problem. Palettes are read before
// pictures because each variant is resolved to a palette pointer straight away.
Manifest readManifest(const fs::path& artDir) {
    const fs::path file = artDir / "atlas.json";
    // Any JSON failure (a number beyond a double too) is an error naming the place, not an abort.
    const Json root = parseJsonText(readFile(file), file.string());
    if (!root.is_object()) fail(file, "the top level must be an object");

    Manifest m;
    if (root.contains("palettes")) {
        const Json& palettes = root["palettes"];
        if (!palettes.is_object()) fail(file, "\"palettes\" must be an object");
        for (const auto& [name, colours] : palettes.items()) {
            if (!colours.is_object() || colours.empty()) {
                fail(file, "palette " + quote(name) + " must be an object of colours");
            }
            Palette palette;
            for (const auto& [key, colour] : colours.items()) {
                if (!colour.is_string()) {
                    fail(file, "palette " + quote(name) + ": " + quote(key) + " must be a string");
                }
                // A key COLOR1 stands for the text #COLOR1 in the drawing, where a colour would
                // normally be.
                palette.emplace_back("#" + key, colour.get<std::string>());
            }
            m.paletteOrder.push_back(name);
            m.palettes.emplace(name, std::move(palette));
        }
    }

    if (!root.contains("pictures") || !root["pictures"].is_array()) {
        fail(file, "needs a \"pictures\" array");
    }
    std::map<std::string, bool> seen;
    int count = 0;
    for (const Json& entry : root["pictures"]) {
        // The zero-based position lets the message point at an entry that has no usable name.
        std::string where = "picture " + std::to_string(count++);
        if (!entry.is_object()) fail(file, where + ": must be an object");
        if (!entry.contains("name") || !entry["name"].is_string() ||
            entry["name"].get<std::string>().empty()) {
            fail(file, where + ": needs a \"name\" string");
        }
        Picture p;
        p.name = entry["name"].get<std::string>();
        where += " (" + p.name + ")";
        // Without this, a picture called ship@1 could clash with frame 1 of a turning ship.
        if (p.name.find('@') != std::string::npos) fail(file, where + ": '@' marks frames");
        if (!entry.contains("svg") || !entry["svg"].is_string()) {
            fail(file, where + ": needs an \"svg\" file name");
        }
        p.svg = artDir / entry["svg"].get<std::string>();
        p.w = positiveInt(file, where, entry, "w", 0, 1);
        p.h = positiveInt(file, where, entry, "h", 0, 1);
        p.rotations = positiveInt(file, where, entry, "rotations", 1, 1);
        p.symmetry = positiveInt(file, where, entry, "symmetry", 1, 1);
        // A symmetric turn has to land on a frame. Six rotations step by 60 degrees, so a symmetry
        // of 4, which repeats every 90, is refused. A symmetry above 1 therefore also needs
        // "rotations".
        if (p.rotations % p.symmetry != 0) {
            fail(file, where + ": \"rotations\" must be a multiple of \"symmetry\"");
        }
        p.border = positiveInt(file, where, entry, "border", 0, 0);
        if (entry.contains("pivot")) {
            const Json& pv = entry["pivot"];
            if (!pv.is_array() || pv.size() != 2 || !pv[0].is_number() || !pv[1].is_number()) {
                fail(file, where + ": \"pivot\" must be [x, y] fractions of the picture");
            }
            // The range is not limited, so a pivot may lie outside the picture.
            p.pivot = {pv[0].get<float>(), pv[1].get<float>()};
        }

        auto paletteNamed = [&](const Json& v) -> std::pair<std::string, const Palette*> {
            if (!v.is_string()) fail(file, where + ": palette names are strings");
            const auto it = m.palettes.find(v.get<std::string>());
            if (it == m.palettes.end()) {
                fail(file, where + ": unknown palette \"" + v.get<std::string>() + "\"");
            }
            return {it->first, &it->second};
        };
        if (entry.contains("variants")) {
            // A copy, because "all" is replaced by the list of palette names. If the manifest has
            // no palettes that list is empty and fails the next test.
            Json list = entry["variants"];
            if (list == "all") list = m.paletteOrder;
            if (!list.is_array() || list.empty()) {
                fail(file, where + ": \"variants\" must be a list of palettes or \"all\"");
            }
            for (const Json& v : list) {
                const auto [paletteName, palette] = paletteNamed(v);
                // Picture ship with palette red gives the sprite name ship_red.
                p.variants.push_back({p.name + "_" + paletteName, palette});
            }
        } else {
            const Palette* palette =
                entry.contains("palette") ? paletteNamed(entry["palette"]).second : nullptr;
            // One variant under the bare name, so that later stages handle plain and recoloured
            // pictures alike.
            p.variants.push_back({p.name, palette});
        }
        // Compares finished names over the whole manifest: a picture called ship_red clashes with
        // the red variant of ship.
        for (const Variant& v : p.variants) {
            if (seen[v.name]) fail(file, where + ": " + quote(v.name) + " is named twice");
            seen[v.name] = true;
        }
        m.pictures.push_back(std::move(p));
    }
    return m;
}

struct Raster {
    const fs::path* file = nullptr;  // for error messages
    std::string svg;                 // the wrapped text to rasterise
    SurfacePtr surface;
    SDL_Rect rect{};  // size, then where it goes in the atlas
};

SurfacePtr rasterise(const fs::path& file, const std::string& svgText, int w, int h) {
    // SDL reads straight from svgText without copying it, so the text must outlive rw.
    SDL_RWops* rw = SDL_RWFromConstMem(svgText.data(), static_cast<int>(svgText.size()));
    if (!rw) fail(file, std::string("cannot wrap the text: ") + SDL_GetError());
    SurfacePtr surface(IMG_LoadSizedSVG_RW(rw, w, h));
    // The loader leaves the stream open. Closing it before the result is tested covers the failure
    // path as well.
    SDL_RWclose(rw);
    if (!surface) fail(file, std::string("cannot rasterise: ") + IMG_GetError());
    // RGBA32 means the bytes lie as R, G, B, A on any machine, which visiblePart relies on to find
    // alpha.
    if (surface->format->format != SDL_PIXELFORMAT_RGBA32) {
        surface.reset(SDL_ConvertSurfaceFormat(surface.get(), SDL_PIXELFORMAT_RGBA32, 0));
        if (!surface) fail(file, std::string("cannot convert: ") + SDL_GetError());
    }
    // Packing goes by the requested size, so a surface of another size would spill over its slot
    // or leave part of it empty.
    if (surface->w != w || surface->h != h) {
        fail(file, "rasterised to " + std::to_string(surface->w) + "×" +
                       std::to_string(surface->h) + " instead of " + std::to_string(w) + "×" +
                       std::to_string(h));
    }
    return surface;
}

// Each picture is independent and nanosvg keeps no global state, so spread them over the cores;
// the first failure (in manifest order) is the one reported.
void rasteriseAll(std::vector<Raster>& rasters) {
    // hardware_concurrency may return 0 when the count is unknown, hence the lower bound of 1.
    const unsigned cores =
        kThreadsAvailable ? std::max(1u, std::min(8u, std::thread::hardware_concurrency())) : 1;
    const std::size_t workers = std::min<std::size_t>(cores, rasters.size());
    // One slot per raster: threads write to different elements and need no lock.
    std::vector<std::exception_ptr> errors(rasters.size());
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        // The atomic increment hands each index to exactly one worker, and a slow drawing holds up
        // only the worker that took it.
        for (std::size_t i = next++; i < rasters.size(); i = next++) {
            Raster& r = rasters[i];
            try {
                r.surface = rasterise(*r.file, r.svg, r.rect.w, r.rect.h);
            } catch (...) {
                // An exception that left a thread's function would end the program, so it waits
                // here until the threads are joined.
                errors[i] = std::current_exception();
            }
            // Swapping with an empty string gives the memory back at once; clear() could keep the
            // capacity.
            std::string().swap(r.svg);
        }
    };
    std::vector<std::thread> threads;
    // Starts at 1 because the calling thread is a worker too: four workers mean three new threads.
    // With no rasters none is started and work() returns at once.
    for (std::size_t t = 1; t < workers; ++t) threads.emplace_back(work);
    work();
    for (std::thread& t : threads) t.join();
    for (const std::exception_ptr& e : errors) {
        if (e) std::rethrow_exception(e);
    }
}

// Shelf packing of rects sorted tallest first; returns the height used for a given width.
int shelfPack(std::vector<Raster>& rasters, const std::vector<std::size_t>& order, int width) {
    // For width 70 and sizes 32×32, 30×20 and 16×16, the first goes to (2, 2) and the second to
    // (36, 2). The third would need 68 + 16 + 2 = 86, so it opens a shelf at y = 2 + 32 + 2 = 36,
    // and the height is 36 + 16 + 2 = 54.
    int x = kPadding, y = kPadding, shelf = 0;
    for (const std::size_t i : order) {
        SDL_Rect& r = rasters[i].rect;
        // Every rect must fit on an empty shelf, or it would stick out after the wrap too; the
        // minimum width in pack ensures this.
        if (x + r.w + kPadding > width) {
            y += shelf + kPadding;
            x = kPadding;
            shelf = 0;
        }
        r.x = x;
        r.y = y;
        x += r.w + kPadding;
        shelf = std::max(shelf, r.h);
    }
    return y + shelf + kPadding;
}

// The smallest rectangle inside `r` holding every pixel with any alpha.
SDL_Rect visiblePart(const SDL_Surface& atlas, const SDL_Rect& r) {
    // Starts inside out, so the first visible pixel sets all four edges. x1 and y1 are exclusive.
    int x0 = r.x + r.w, y0 = r.y + r.h, x1 = r.x, y1 = r.y;
    const auto* pixels = static_cast<const Uint8*>(atlas.pixels);
    for (int y = r.y; y < r.y + r.h; ++y) {
        // A row may be longer than four bytes per pixel, so rows are stepped by pitch.
        const Uint8* row = pixels + static_cast<std::ptrdiff_t>(y) * atlas.pitch;
        for (int x = r.x; x < r.x + r.w; ++x) {
            if (row[x * 4 + 3] == 0) continue;  // RGBA32: alpha is the fourth byte
            x0 = std::min(x0, x);
            x1 = std::max(x1, x + 1);
            y0 = std::min(y0, y);
            y1 = std::max(y1, y + 1);
        }
    }
    // No visible pixel was found, so the edges are still inside out: return an empty rect at the
    // frame's corner.
    if (x1 <= x0) return {r.x, r.y, 0, 0};
    return {x0, y0, x1 - x0, y1 - y0};
}

// Every frame of every picture variant as an SVG text to rasterise, and the sprites that name
// them; rects are filled in once the rasters are packed.
struct Layout {
    // May be shorter than sprites, since frames that look alike share a raster.
    std::vector<Raster> rasters;
    std::vector<AtlasSprite> sprites;
    std::vector<std::size_t> spriteRaster;  // raster index of each sprite
    // Name to sprite index. The first frame of a turning picture is listed twice, as name@0 and
    // under its bare name.
    std::vector<std::pair<std::string, std::size_t>> names;
    std::vector<std::string> baseNames;
};

// Only appends to out, so the indices recorded for earlier pictures stay valid.
void layOutPicture(Layout& out, const Picture& p, const SvgSource& src, float scale) {
    auto& [rasters, sprites, spriteRaster, names, baseNames] = out;
    // A width of 10 at scale 1.25 gives 12.5 and rounds to 13. The lower bound keeps a tiny
    // picture from vanishing at a small scale.
    const int w = std::max(1, static_cast<int>(std::lround(p.w * scale)));
    const int h = std::max(1, static_cast<int>(std::lround(p.h * scale)));
    const double unitX = src.vbW / w, unitY = src.vbH / h;  // viewBox units per pixel
    // A viewBox of another shape than w × h would be letterboxed, which is an authoring slip.
    const double aspect = (src.vbW / src.vbH) / (static_cast<double>(p.w) / p.h);
    // Measured against the manifest size and not w × h, whose rounding can distort the ratio at
    // small scales.
    if (aspect < 0.97 || aspect > 1.03) {
        fail(p.svg, "viewBox shape " + number(src.vbW) + "×" + number(src.vbH) +
                        " does not match the manifest size " + std::to_string(p.w) + "×" +
                        std::to_string(p.h));
    }
    const double cx = src.vbX + src.vbW / 2, cy = src.vbY + src.vbH / 2;
    const int distinct = p.rotations / p.symmetry;
    const int border = static_cast<int>(std::lround(p.border * scale));

    for (const Variant& v : p.variants) {
        std::string content = src.content;
        if (v.palette) {
            for (const auto& [placeholder, colour] : *v.palette) {
                replaceAll(content, placeholder, colour);
            }
        }
        // Also runs without a palette, so a drawing with placeholders cannot slip through
        // uncoloured. Seven characters show the placeholder and the one character after it.
        if (const std::size_t left = content.find("#COLOR"); left != std::string::npos) {
            fail(p.svg, "placeholder " + content.substr(left, 7) + " has no colour for " + v.name);
        }

        baseNames.push_back(v.name);
        const std::size_t firstRaster = rasters.size();
        std::vector<SDL_FPoint> pivots;
        for (int k = 0; k < distinct; ++k) {
            const double degrees = 360.0 * k / p.rotations;
            const double a = degrees * std::numbers::pi / 180.0;
            const double c = std::abs(std::cos(a)), s = std::abs(std::sin(a));
            // The box around the turned picture: 32×32 at 45 degrees spans 45.25, so 46. Taking
            // off 1e-3 keeps rounding noise from turning an exact 40 into 41 at a quarter turn.
            int rw = static_cast<int>(std::ceil(w * c + h * s - 1e-3));
            int rh = static_cast<int>(std::ceil(w * s + h * c - 1e-3));
            // Same parity as the upright picture keeps the centre on the same pixel phase,
            // so a turning shape does not wobble by half a pixel.
            rw += (rw - w) & 1;
            rh += (rh - h) & 1;

            // The viewBox grows with the frame, so the shape keeps its size and centre. For a
            // drawing of 64 units shown at 32 pixels, a 46 pixel frame starts at 32 - 46 = -14 and
            // is 92 units wide. Turning off the aspect ratio lets x and y keep their own slightly
            // different scales.
            std::string text = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
                               std::to_string(rw) + "\" height=\"" + std::to_string(rh) +
                               "\" viewBox=\"" + number(cx - rw * unitX / 2) + " " +
                               number(cy - rh * unitY / 2) + " " + number(rw * unitX) + " " +
                               number(rh * unitY) + "\" preserveAspectRatio=\"none\">";
            if (k == 0) {
                text += content;
            } else {
                // SVG turns clockwise on a y-down screen; our frames turn counter-clockwise.
                text += "<g transform=\"rotate(" + number(-degrees) + " " + number(cx) + " " +
                        number(cy) + ")\">" + content + "</g>";
            }
            text += "</svg>";
            rasters.push_back({&p.svg, std::move(text), nullptr, SDL_Rect{0, 0, rw, rh}});

            // The pivot turns with the shape about the centre.
            const double dx = (p.pivot.x - 0.5) * w, dy = (p.pivot.y - 0.5) * h;
            const double ca = std::cos(a), sa = std::sin(a);
            // With y pointing down, these signs turn counter-clockwise. For a 32×32 picture, a
            // pivot at (1, 0.5) moves to (0.5, 0) after a quarter turn. Dividing by rw and rh
            // makes it a fraction of the new, larger frame.
            pivots.push_back({static_cast<float>((rw / 2.0 + dx * ca + dy * sa) / rw),
                              static_cast<float>((rh / 2.0 - dx * sa + dy * ca) / rh)});
        }

        const std::size_t first = sprites.size();
        // All frames of a variant go in one after another, in order; Atlas::rotated steps between
        // them by pointer and depends on this.
        for (int k = 0; k < p.rotations; ++k) {
            AtlasSprite sprite;
            sprite.frames = p.rotations;
            sprite.frame = k;
            sprite.pivot = pivots[static_cast<std::size_t>(k % distinct)];
            sprite.border = border;
            sprites.push_back(sprite);
            spriteRaster.push_back(firstRaster + static_cast<std::size_t>(k % distinct));
            if (p.rotations > 1) names.emplace_back(v.name + "@" + std::to_string(k), first + k);
        }
        names.emplace_back(v.name, first);
    }
}

// Caches parsed drawings by path, so a file used by several pictures is read once.
Layout layOut(const Manifest& manifest, float scale) {
    Layout out;
    std::map<fs::path, SvgSource> sources;
    for (const Picture& p : manifest.pictures) {
        auto found = sources.find(p.svg);
        if (found == sources.end()) {
            found = sources.emplace(p.svg, parseSvg(p.svg, readFile(p.svg))).first;
        }
        layOutPicture(out, p, found->second, scale);
    }
    return out;
}

// Places every raster; tries widths around the square root of the area and keeps the squarest
// result. Returns the atlas size.
SDL_Point pack(std::vector<Raster>& rasters, const fs::path& artDir, float scale) {
    // Sorts indices and not the rasters, because spriteRaster refers to rasters by position.
    std::vector<std::size_t> order(rasters.size());
    long long area = 0;
    int widest = 1;
    for (std::size_t i = 0; i < rasters.size(); ++i) {
        order[i] = i;
        const SDL_Rect& r = rasters[i].rect;
        area += static_cast<long long>(r.w + kPadding) * (r.h + kPadding);
        widest = std::max(widest, r.w);
    }
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const SDL_Rect &ra = rasters[a].rect, &rb = rasters[b].rect;
        return ra.h != rb.h ? ra.h > rb.h : ra.w > rb.w;
    });
    const int root = static_cast<int>(std::sqrt(static_cast<double>(area)));
    const int minWidth = widest + 2 * kPadding;
    int bestWidth = 0, bestHeight = 0;
    // Tries widths from three quarters to twice the root: for a root of 2048, 1536 to 4096 in
    // steps of 32. The minimum in both bounds guarantees one pass even when a single wide raster
    // exceeds the range, or when there are no rasters at all.
    for (int width = std::max(minWidth, root * 3 / 4); width <= std::max(minWidth, root * 2);
         width += std::max(16, root / 64)) {
        const int height = shelfPack(rasters, order, width);
        // The shorter longest side wins; on a tie, the smaller area.
        if (bestWidth == 0 || std::max(width, height) < std::max(bestWidth, bestHeight) ||
            (std::max(width, height) == std::max(bestWidth, bestHeight) &&
             static_cast<long long>(width) * height <
                 static_cast<long long>(bestWidth) * bestHeight)) {
            bestWidth = width;
            bestHeight = height;
        }
    }
    // The kept result has the shortest longest side, so if it is too big, so was every other width
    // tried.
    if (std::max(bestWidth, bestHeight) > kMaxSide) {
        throw std::runtime_error((artDir / "atlas.json").string() + ": the atlas would be " +
                                 std::to_string(bestWidth) + "×" + std::to_string(bestHeight) +
                                 " at scale " + number(scale) + ", more than " +
                                 std::to_string(kMaxSide) + " on a side");
    }
    // Each trial overwrote the positions and the last was not necessarily the best, so pack once
    // more with the chosen width.
    shelfPack(rasters, order, bestWidth);
    return {bestWidth, bestHeight};
}

SurfacePtr compose(std::vector<Raster>& rasters, SDL_Point size) {
    SurfacePtr atlas(SDL_CreateRGBSurfaceWithFormat(0, size.x, size.y, 32, SDL_PIXELFORMAT_RGBA32));
    if (!atlas) {
        throw std::runtime_error(std::string("cannot create the atlas surface: ") + SDL_GetError());
    }
    // No blit covers the gaps between sprites, so they have to start out transparent.
    std::memset(atlas->pixels, 0, static_cast<std::size_t>(atlas->pitch) * atlas->h);
    for (Raster& r : rasters) {
        // Copies colour and alpha unchanged. Blending onto the transparent atlas would darken
        // half-transparent edges.
        SDL_SetSurfaceBlendMode(r.surface.get(), SDL_BLENDMODE_NONE);
        // SDL writes the clipped rectangle back into dst, so it gets a copy.
        SDL_Rect dst = r.rect;
        if (SDL_BlitSurface(r.surface.get(), nullptr, atlas.get(), &dst) != 0) {
            throw std::runtime_error(std::string("cannot copy into the atlas: ") + SDL_GetError());
        }
    }
    return atlas;
}

// Each sprite's frame in the atlas and the part of it that is not transparent.
void placeSprites(Layout& layout, const SDL_Surface& atlas) {
    const std::vector<Raster>& rasters = layout.rasters;
    // Measured once per raster, since several sprites may share one.
    std::vector<SDL_Rect> trims(rasters.size());
    for (std::size_t i = 0; i < rasters.size(); ++i) trims[i] = visiblePart(atlas, rasters[i].rect);
    for (std::size_t i = 0; i < layout.sprites.size(); ++i) {
        AtlasSprite& sprite = layout.sprites[i];
        sprite.rect = rasters[layout.spriteRaster[i]].rect;
        // A sliced picture is always stretched over its whole frame.
        sprite.trim = sprite.border > 0 ? sprite.rect : trims[layout.spriteRaster[i]];
    }
}

}  // namespace

Atlas::~Atlas() { SDL_FreeSurface(surface_); }

void Atlas::swap(Atlas& other) noexcept {
    std::swap(surface_, other.surface_);
    std::swap(scale_, other.scale_);
    sprites_.swap(other.sprites_);
    index_.swap(other.index_);
    baseNames_.swap(other.baseNames_);
    // The hint names are views of the keys in index_, so both must change hands together.
    hintNames_.swap(other.hintNames_);
}

// Builds the reverse of index_, from sprite index to name. The order of the walk does not matter:
// a bare name replaces name@0 and is not replaced by it.
void Atlas::nameSprites() {
    hintNames_.assign(sprites_.size(), std::string_view{});
    for (const auto& [name, at] : index_) {
        std::string_view& slot = hintNames_[at];
        // A first frame is found by its base name and by name@0: the base name is the one used.
        if (slot.empty() || slot.find('@') != std::string_view::npos) slot = name;
    }
}

void Atlas::build(const fs::path& artDir, float scale) {
    // Written as a negated test so that NaN is refused as well.
    if (!(scale > 0.0f && scale <= kMaxScale)) {
        throw std::runtime_error("atlas scale " + number(scale) + " is out of range");
    }
    Layout layout = layOut(readManifest(artDir), scale);
    rasteriseAll(layout.rasters);
    // pack runs first, as an argument, and leaves in each rect the position that compose copies
    // to.
    SurfacePtr atlas = compose(layout.rasters, pack(layout.rasters, artDir, scale));
    placeSprites(layout, *atlas);

    decltype(index_) index;
    index.reserve(layout.names.size());
    for (auto& [name, at] : layout.names) index.emplace(std::move(name), at);
    std::sort(layout.baseNames.begin(), layout.baseNames.end());

    // From here the old atlas is gone, along with sprite pointers and the surface handed out
    // earlier. The stages that can fail on bad art are already behind.
    SDL_FreeSurface(surface_);
    surface_ = atlas.release();
    scale_ = scale;
    sprites_ = std::move(layout.sprites);
    index_ = std::move(index);
    baseNames_ = std::move(layout.baseNames);
    // Comes last because it reads both the new sprites and the new index.
    nameSprites();
}

// The pointer goes into sprites_, so it must not be kept across a build.
const AtlasSprite* Atlas::find(std::string_view name) const {
    const auto it = index_.find(name);
    return it == index_.end() ? nullptr : &sprites_[it->second];
}

// The hint is the sprite's index, which is also its place in hintNames_. It is left untouched when
// the name is unknown.
const AtlasSprite* Atlas::findAndHint(std::string_view name, uint32_t& hint) const {
    const auto it = index_.find(name);
    if (it == index_.end()) return nullptr;
    hint = static_cast<uint32_t>(it->second);
    return &sprites_[it->second];
}

const AtlasSprite* Atlas::findRotated(std::string_view name, float degrees) const {
    const AtlasSprite* sprite = find(name);
    return sprite ? rotated(*sprite, degrees) : nullptr;
}

// The sprite must be an element of this atlas, since its first frame is found by stepping back in
// the array. The angle counts from that first frame, not from the frame passed in.
const AtlasSprite* Atlas::rotated(const AtlasSprite& sprite, float degrees) const {
    if (sprite.frames == 1) return &sprite;
    const AtlasSprite* first = &sprite - sprite.frame;
    // With 8 frames, 100 degrees gives 2.22 and so frame 2; -45 gives -1, which wraps to frame 7.
    const double steps = std::round(static_cast<double>(degrees) * first->frames / 360.0);
    // An infinite or NaN angle has no nearest frame and falls back to the upright one.
    if (!std::isfinite(steps)) return first;
    long long k = static_cast<long long>(std::fmod(steps, first->frames));
    if (k < 0) k += first->frames;
    return first + k;
}

SDL_Surface* Atlas::surface() const { return surface_; }

// Changes whenever this source is compiled again.
std::string_view Atlas::builderStamp() { return __DATE__ " " __TIME__; }

float Atlas::scale() const { return scale_; }

std::vector<std::string> Atlas::names() const { return baseNames_; }

// Needs only the manifest: no drawing is opened or rasterised. The result matches names() after a
// build from the same manifest, with one entry per variant and none for single frames.
std::vector<std::string> Atlas::pictureNames(const std::filesystem::path& artDir) {
    std::vector<std::string> names;
    for (const Picture& p : readManifest(artDir).pictures) {
        for (const Variant& v : p.variants) names.push_back(v.name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace cf
