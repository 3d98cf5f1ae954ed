#include "platform/ui/LineBreak.h"

#include <linebreak.h>

#include <mutex>

namespace zy {

namespace {

struct CodePoint {
    char32_t c;
    size_t at;   // first byte
    size_t end;  // one past its last byte
};

std::vector<CodePoint> decode(std::string_view s) {
    std::vector<CodePoint> out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        const unsigned char b = static_cast<unsigned char>(s[i]);
        size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        char32_t c = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
        bool ok = n > 0 && i + n <= s.size();
        for (size_t k = 1; ok && k < n; ++k) {
            const unsigned char t = static_cast<unsigned char>(s[i + k]);
            ok = (t & 0xC0) == 0x80;
            c = (c << 6) | (t & 0x3F);
        }
        // Overlong forms, surrogates and what lies past Unicode are no characters either.
        if (ok && ((n == 2 && c < 0x80) || (n == 3 && c < 0x800) || (n == 4 && c < 0x10000) || c > 0x10FFFF ||
                   (c >= 0xD800 && c <= 0xDFFF)))
            ok = false;
        if (!ok) {
            n = 1;
            c = 0xFFFD;
        }
        out.push_back({c, i, i + n});
        i += n;
    }
    return out;
}

bool isSpace(char32_t c) { return c == U' ' || c == U'\t'; }

// What a reader counts as a character of a line: not a space, not punctuation around a word.
bool countsAsCharacter(char32_t c) { return !isSpace(c) && !isLineOpener(c) && !isLineCloser(c); }

}  // namespace

bool isLineOpener(char32_t c) {
    switch (c) {
        case U'(': case U'[': case U'{': case U'“': case U'‘': case U'「': case U'『': case U'（': case U'［':
        case U'｛': case U'〔': case U'【': case U'《': case U'〈': case U'〖': case U'〘': case U'〚': case U'｟':
        case U'«':
            return true;
        default:
            return false;
    }
}

bool isLineCloser(char32_t c) {
    switch (c) {
        case U')': case U']': case U'}': case U'”': case U'’': case U'」': case U'』': case U'）': case U'］':
        case U'｝': case U'〕': case U'】': case U'》': case U'〉': case U'〗': case U'〙': case U'〛': case U'｠':
        case U'»': case U'，': case U'。': case U'、': case U'！': case U'？': case U'：': case U'；': case U'．':
        case U'…': case U'‥': case U'・': case U'〜': case U'～': case U'ー': case U',': case U'.': case U'!':
        case U'?': case U':': case U';': case U'%': case U'％':
            return true;
        default:
            return false;
    }
}

bool isZhuyin(char32_t c) {
    return (c >= 0x3105 && c <= 0x312F) || (c >= 0x31A0 && c <= 0x31BF) || c == 0x02CA || c == 0x02C7 ||
           c == 0x02CB || c == 0x02D9;
}

std::vector<TextLine> breakLines(std::string_view text, float maxWidth, const MeasureText& measure, bool wrap) {
    static std::once_flag once;
    std::call_once(once, init_linebreak);

    std::vector<TextLine> lines;
    const std::vector<CodePoint> cps = decode(text);
    const size_t n = cps.size();
    if (n == 0) {
        lines.push_back({0, 0, 0});
        return lines;
    }

    // brks[i]: what may happen after the byte i; read at each code point's last byte. libunibreak
    // aborts on bytes that are not UTF-8 (a downloaded bank may hold them): it reads a copy with
    // each such byte a '?', which keeps every offset.
    std::string valid(text);
    for (const CodePoint& cp : cps)
        if (cp.c == 0xFFFD && cp.end - cp.at == 1) valid[cp.at] = '?';
    std::vector<char> brks(text.size());
    set_linebreaks_utf8(reinterpret_cast<const utf8_t*>(valid.data()), valid.size(), "zh", brks.data());
    enum class After : char { None, May, Must };
    std::vector<After> after(n, After::None);
    for (size_t k = 0; k + 1 < n; ++k) {
        const char b = brks[cps[k].end - 1];
        if (b == LINEBREAK_MUSTBREAK) {
            after[k] = After::Must;
        } else if (b == LINEBREAK_ALLOWBREAK) {
            const char32_t here = cps[k].c, next = cps[k + 1].c;
            // A word's zhuyin stays together: its syllables, written apart, are one reading.
            size_t before = k;
            while (before > 0 && isSpace(cps[before].c)) --before;
            const bool kept = isLineOpener(here) || isLineCloser(next) || (isZhuyin(cps[before].c) && isZhuyin(next));
            after[k] = kept ? After::None : After::May;
        }
    }
    // The text's own line breaks, which libunibreak reports after them, are no part of a line.
    auto isNewline = [&](size_t k) {
        const char32_t c = cps[k].c;
        return c == U'\n' || c == U'\r' || c == 0x0B || c == 0x0C || c == 0x85 || c == 0x2028 || c == 0x2029;
    };
    auto byteAt = [&](size_t k) { return k < n ? cps[k].at : text.size(); };
    auto width = [&](size_t from, size_t to) {  // code points [from, to), trailing spaces left out
        while (to > from && isSpace(cps[to - 1].c)) --to;
        return std::pair{to, to > from ? measure(text.substr(byteAt(from), byteAt(to) - byteAt(from))) : 0.0f};
    };

    const bool wrapping = wrap && maxWidth > 0;
    size_t start = 0;
    while (start <= n) {
        // A paragraph: up to its line break (which may be "\r\n").
        size_t stop = start;
        while (stop < n && !isNewline(stop)) ++stop;
        const size_t paragraphLines = lines.size();
        std::vector<size_t> breakAt;  // where each line of the paragraph was broken

        size_t lineStart = start;
        while (lineStart < stop || lines.size() == paragraphLines) {
            if (lineStart == stop) {  // an empty paragraph: a blank line
                lines.push_back({byteAt(stop), byteAt(stop), 0});
                breakAt.push_back(stop);
                break;
            }
            size_t best = 0;
            bool found = false;
            if (!wrapping) {
                best = stop;
                found = true;
            } else {
                for (size_t c = lineStart + 1; c <= stop; ++c) {
                    if (c < stop && after[c - 1] != After::May) continue;
                    if (width(lineStart, c).second > maxWidth) break;
                    best = c;
                    found = true;
                    if (c == stop) break;
                }
                if (!found) {
                    // No allowed break fits: as many characters as fit, at least one, cut where the
                    // punctuation and zhuyin rules allow if they allow it anywhere.
                    auto kept = [&](size_t c) {
                        return isLineOpener(cps[c - 1].c) || isLineCloser(cps[c].c) ||
                               (isZhuyin(cps[c - 1].c) && isZhuyin(cps[c].c));
                    };
                    size_t any = lineStart + 1, good = 0;
                    for (size_t c = lineStart + 1; c < stop && width(lineStart, c).second <= maxWidth; ++c) {
                        any = c;
                        if (!kept(c)) good = c;
                    }
                    best = good ? good : any;
                }
            }
            const auto [end, w] = width(lineStart, best);
            lines.push_back({byteAt(lineStart), byteAt(end), w});
            breakAt.push_back(best);
            if (best >= stop) break;
            lineStart = best;
            while (lineStart < stop && isSpace(cps[lineStart].c)) ++lineStart;
            if (lineStart >= stop) break;
        }

        // A last line of one character takes the character before it along, when that fits.
        const size_t count = lines.size() - paragraphLines;
        if (wrapping && count >= 2) {
            TextLine& last = lines.back();
            TextLine& above = lines[lines.size() - 2];
            size_t lastFrom = breakAt[count - 2];
            while (lastFrom < stop && isSpace(cps[lastFrom].c)) ++lastFrom;
            size_t characters = 0;
            for (size_t k = lastFrom; k < stop; ++k) characters += countsAsCharacter(cps[k].c);
            size_t aboveFrom = 0;
            while (cps[aboveFrom].at < above.begin) ++aboveFrom;
            if (characters <= 1) {
                for (size_t c = breakAt[count - 2] - 1; c > aboveFrom + 1; --c) {
                    if (after[c - 1] != After::May) continue;
                    const auto [lastEnd, lastW] = width(c, stop);
                    if (lastW > maxWidth) break;
                    const auto [aboveEnd, aboveW] = width(aboveFrom, c);
                    above = {byteAt(aboveFrom), byteAt(aboveEnd), aboveW};
                    last = {byteAt(c), byteAt(lastEnd), lastW};
                    break;
                }
            }
        }

        if (stop >= n) break;
        // "\r\n" is one line break.
        start = stop + 1;
        if (cps[stop].c == U'\r' && start < n && cps[start].c == U'\n') ++start;
        if (start == n) {
            lines.push_back({text.size(), text.size(), 0});
            break;
        }
    }
    return lines;
}

}  // namespace zy
