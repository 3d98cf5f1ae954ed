// The browser has no fontconfig: the build packs the text face and its bold cut to the content's
// characters (fonts/tc.otf, tc-bold.otf), and the page fetches larger cuts of both after the first
// screen (tc-more.otf, tc-more-bold.otf), which win once they are there.
#include <filesystem>

#include "platform/backends/sdl/Fonts.h"

namespace zy {

FontLookups::FontLookups() = default;
FontLookups::~FontLookups() = default;

std::optional<FontFace> findFontFace(const std::string& family, const std::string&, bool bold) {
    std::error_code ec;
    // The learner's face is packed to the content's characters too (fonts/kai.otf), when the build has it.
    if (family == kKaiFamily) {
        if (std::filesystem::exists("/fonts/kai.otf", ec)) return FontFace{"/fonts/kai.otf", 0, family, false};
        return std::nullopt;
    }
    const char* more = bold ? "/fonts/tc-more-bold.otf" : "/fonts/tc-more.otf";
    const char* first = bold ? "/fonts/tc-bold.otf" : "/fonts/tc.otf";
    for (const char* file : {more, first})
        if (std::filesystem::exists(file, ec)) return FontFace{file, 0, family, bold};
    return std::nullopt;
}

}  // namespace zy
