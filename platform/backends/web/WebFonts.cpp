// The browser has no fontconfig: the build packs one subset of the text face (fonts/tc.otf) and may
// fetch a larger one (fonts/tc-more.otf) after the first screen; the larger wins once it is there.
#include <filesystem>

#include "platform/backends/desktop/Fonts.h"

namespace zy {

FontLookups::FontLookups() = default;
FontLookups::~FontLookups() = default;

std::optional<FontFace> findFontFace(const std::string& family, const std::string&, bool bold) {
    if (bold) return std::nullopt;  // no bold face is shipped: the regular one is emboldened
    std::error_code ec;
    for (const char* file : {"/fonts/tc-more.otf", "/fonts/tc.otf"})
        if (std::filesystem::exists(file, ec)) return FontFace{file, 0, family, false};
    return std::nullopt;
}

}  // namespace zy
