#pragma once
#include <cstddef>
#include <string_view>

namespace zy {

// The code point at byte `at` of `s` and, in `size`, how many bytes it takes. A byte that starts no
// whole sequence (a stray continuation, a sequence cut short or broken) reads as itself, one byte
// long, so that a walk over any text moves on and ends.
inline char32_t utf8At(std::string_view s, size_t at, size_t& size) {
    const auto b = static_cast<unsigned char>(s[at]);
    size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
    if (at + n > s.size()) n = 1;
    char32_t c = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
    for (size_t k = 1; k < n; ++k) {
        const auto x = static_cast<unsigned char>(s[at + k]);
        if ((x >> 6) != 2) {
            size = 1;
            return b;
        }
        c = (c << 6) | (x & 0x3F);
    }
    size = n;
    return c;
}

}  // namespace zy
