#pragma once
#include <optional>
#include <string>

namespace zy {

// A face inside a font file: collections (.ttc) hold several, and the index picks one.
struct FontFace {
    std::string path;
    int index = 0;
    std::string family;  // as fontconfig names the matched face
    bool bold = false;  // a real bold face, not the regular one to be emboldened
};

// The face fontconfig chooses for the family and language (a BCP 47 tag such as "zh-tw").
// nullopt, after a warning, when fontconfig offers nothing that covers the language.
std::optional<FontFace> findFontFace(const std::string& family, const std::string& lang, bool bold);

// Lookups inside one of these share fontconfig's loaded configuration, which is released at the
// end: the game looks fonts up once, and nothing else in the process uses fontconfig.
class FontLookups {
public:
    FontLookups();
    ~FontLookups();
    FontLookups(const FontLookups&) = delete;
    FontLookups& operator=(const FontLookups&) = delete;
};

// The game's text face: Noto Sans CJK TC, whose Traditional Chinese glyph shapes differ from the
// Japanese and Simplified faces that share its file.
constexpr const char* kTextFamily = "Noto Sans CJK TC";
constexpr const char* kTextLanguage = "zh-tw";
// The learner's face, a choice of the settings panel: the Ministry of Education's standard Kai
// shapes, the style children learn to write.
constexpr const char* kKaiFamily = "TW-Kai";

}  // namespace zy
