#include "platform/ui/Annotation.h"

namespace zy {

bool spellsReading(std::string_view s) {
    for (size_t i = 0; i < s.size(); ++i) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b < 0xC0) continue;
        char32_t c = 0;
        size_t n = (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : 4;
        if (i + n > s.size()) break;
        c = n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
        for (size_t k = 1; k < n; ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        i += n - 1;
        if ((c >= 0x3105 && c <= 0x312F) || (c >= 0x31A0 && c <= 0x31BF)) return true;  // zhuyin
        // Pinyin's toned vowels (ā á ǎ à and the rest, ǖ ǘ ǚ ǜ); ü alone, as in "lü", counts too.
        static constexpr std::u32string_view toned = U"āáǎàēéěèīíǐìōóǒòūúǔùǖǘǚǜüĀÁǍÀĒÉĚÈĪÍǏÌŌÓǑÒŪÚǓÙǕǗǙǛÜ";
        if (toned.find(c) != std::u32string_view::npos) return true;
    }
    return false;
}

}  // namespace zy
