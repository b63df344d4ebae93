#include "platform/ui/fonts.h"

#include <filesystem>
#include <stdexcept>

// The browser has no fontconfig and no system fonts: the build packs the one face the desktop
// game draws with into its data, under /fonts.

namespace cf {
namespace {

constexpr const char* kFontFile = "VL-PGothic-Regular.ttf";

FontFace packed(const std::vector<std::filesystem::path>& dirs) {
    for (const std::filesystem::path& dir : dirs) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(dir / kFontFile, ec)) {
            return {dir / kFontFile, 0, "VL PGothic"};
        }
    }
    throw std::runtime_error(std::string("the build's data holds no ") + kFontFile +
                             " (scripts/web packs it from the Debian package fonts-vlgothic)");
}

}  // namespace

FontFace findJapaneseFont() { return packed({"/fonts"}); }

FontFace findJapaneseFontIn(const std::vector<std::filesystem::path>& fontDirs) {
    return packed(fontDirs);
}

TextFont findTextFont() { return {packed({"/fonts"}), ""}; }

TextFont findTextFontIn(const std::vector<std::filesystem::path>& fontDirs) {
    return {packed(fontDirs), ""};
}

}  // namespace cf
