/*
 * Finds an installed font file for a family, language and weight through fontconfig. A lookup
 * builds a pattern, asks for the nearest match, and accepts it only if the face covers the
 * language, so a different family may come back, with a warning. FontLookups brackets lookups with
 * fontconfig's start and end, so several can share one loaded configuration.
 */
#include "platform/backends/sdl/Fonts.h"

#include <fontconfig/fontconfig.h>

#include <cctype>

#include "platform/core/Log.h"

namespace zy {
namespace {

// Both strings must also end together, so "Noto Sans" does not equal "Noto Sans TC". The casts
// matter because std::tolower is undefined for negative values.
bool sameNoCase(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return i == a.size() && !b[i];
}

}  // namespace

FontLookups::FontLookups() { FcInit(); }
FontLookups::~FontLookups() { FcFini(); }

std::optional<FontFace> findFontFace(const std::string& family, const std::string& lang, bool bold) {
    // Returns at once when the configuration is already loaded, so a lookup also works without a
    // FontLookups object.
    if (!FcInit()) {
        Log::warning("fontconfig could not start; no font for " + family);
        return std::nullopt;
    }
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcLangSet* langs = FcLangSetCreate();
    FcLangSetAdd(langs, reinterpret_cast<const FcChar8*>(lang.c_str()));
    FcPatternAddLangSet(pattern, FC_LANG, langs);
    // The pattern holds its own copy of the language set, so this one can go.
    FcLangSetDestroy(langs);
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    // FcFontMatch expects both substitutions first: the configuration's rules, then defaults for
    // whatever is still unset.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    // Gives the closest font rather than an exact one, hence the checks on coverage and family
    // below.
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) {
        Log::warning("fontconfig has no font for " + family + " (" + lang + ")");
        return std::nullopt;
    }

    std::optional<FontFace> out;
    FcChar8* file = nullptr;
    FcChar8* matchedFamily = nullptr;
    int index = 0, weight = FC_WEIGHT_REGULAR;
    // Like file and matchedFamily, this points into match and must not be used after match is
    // destroyed. A face that differs only in territory still counts as covering the language.
    FcLangSet* covered = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
        FcPatternGetString(match, FC_FAMILY, 0, &matchedFamily);
        // Fallback faces (DejaVu, say) would draw every character as a box.
        bool coversLang = FcPatternGetLangSet(match, FC_LANG, 0, &covered) == FcResultMatch &&
                          FcLangSetHasLang(covered, reinterpret_cast<const FcChar8*>(lang.c_str())) != FcLangDifferentLang;
        std::string fam = matchedFamily ? reinterpret_cast<const char*>(matchedFamily) : "";
        if (!coversLang) {
            Log::warning("no installed font draws " + lang + " (fontconfig offers " + fam + "); install fonts-noto-cjk");
        } else {
            if (!sameNoCase(fam, family.c_str()))
                Log::warning(family + " is not installed; text uses " + fam + " instead");
            // The bold flag tells what was found, not what was asked: a bold request answered by a
            // regular face gives false.
            out = FontFace{reinterpret_cast<const char*>(file), index, fam, weight >= FC_WEIGHT_BOLD};
        }
    }
    FcPatternDestroy(match);
    return out;
}

}  // namespace zy
