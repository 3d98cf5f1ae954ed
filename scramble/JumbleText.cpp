#include "scramble/JumbleText.h"

#include <algorithm>

namespace zy::jumble {
namespace {

// Length in bytes of the UTF-8 sequence starting at s[i], or 1 when it is not a valid one.
size_t sequenceLength(std::string_view s, size_t i) {
    const auto lead = static_cast<unsigned char>(s[i]);
    size_t n = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (n == 0 || i + n > s.size()) return 1;
    for (size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 1;
    return n;
}

}  // namespace

int textUnits(std::string_view utf8) {
    int units = 0;
    for (size_t i = 0; i < utf8.size();) {
        size_t n = sequenceLength(utf8, i);
        units += n == 4 ? 2 : 1;  // beyond the basic plane: a surrogate pair
        i += n;
    }
    return units;
}

int spaceCount(std::string_view text) { return static_cast<int>(std::count(text.begin(), text.end(), ' ')); }

int entrySize(std::string_view text) {
    int spaces = spaceCount(text);
    return spaces > 0 ? spaces + 1 : textUnits(text);
}

std::vector<std::string> characters(std::string_view utf8) {
    std::vector<std::string> out;
    for (size_t i = 0; i < utf8.size();) {
        size_t n = sequenceLength(utf8, i);
        out.emplace_back(utf8.substr(i, n));
        i += n;
    }
    return out;
}

std::vector<std::string> sentenceWords(std::string_view text) {
    std::vector<std::string> out;
    size_t p = 0;
    while (p < text.size()) {
        size_t end = std::min(text.find(' ', p), text.size());
        out.emplace_back(text.substr(p, end - p));
        p = end + 1;  // past the space
    }
    return out;
}

}  // namespace zy::jumble
