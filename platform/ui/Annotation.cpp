#include "platform/ui/Annotation.h"

#include "platform/core/Utf8.h"

namespace zy {

bool spellsReading(std::string_view s) {
    for (size_t i = 0, n = 0; i < s.size(); i += n) {
        const char32_t c = utf8At(s, i, n);
        if ((c >= 0x3105 && c <= 0x312F) || (c >= 0x31A0 && c <= 0x31BF)) return true;  // zhuyin
        // Pinyin's toned vowels (ā á ǎ à and the rest, ǖ ǘ ǚ ǜ); ü alone, as in "lü", counts too.
        static constexpr std::u32string_view toned = U"āáǎàēéěèīíǐìōóǒòūúǔùǖǘǚǜüĀÁǍÀĒÉĚÈĪÍǏÌŌÓǑÒŪÚǓÙǕǗǙǛÜ";
        if (toned.find(c) != std::u32string_view::npos) return true;
    }
    return false;
}

}  // namespace zy
