/*
 * Judges a URL by its bytes and prefix alone, without parsing the host.
 */
#include "platform/services/WebAddress.h"

#include <cctype>

namespace zy {

bool isWebAddress(std::string_view url) {
    // Unsigned, so that UTF-8 bytes from 0x80 up are not negative and refused as control
    // characters.
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f) return false;
    auto scheme = [&](std::string_view s) {
        if (url.size() < s.size()) return false;
        for (size_t i = 0; i < s.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(url[i])) != s[i]) return false;
        return true;
    };
    size_t rest = scheme("https://") ? 8 : scheme("http://") ? 7 : 0;
    if (rest == 0 || rest >= url.size()) return false;
    char first = url[rest];
    return first != '/' && first != '?' && first != '#' && first != '@' && first != ':';
}

}  // namespace zy
