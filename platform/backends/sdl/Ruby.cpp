/*
 * Turns a text and its reading into positioned glyphs, with zhuyin in a column beside a character
 * or pinyin above it. layoutRuby makes several passes over one list of cells: it cuts the text and
 * matches syllables, measures the cells and builds glyphs relative to each cell's left edge,
 * assigns cells to lines, and finally shifts the glyphs into place. Each pass needs what the
 * earlier ones filled in, so their order matters. No state is kept between calls, and drawing is
 * left to the caller.
 */
#include "platform/backends/sdl/Ruby.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Utf8.h"

namespace zy {

namespace {

bool joinsPrevious(char32_t c) {  // combining marks, variation selectors, joiners: drawn with what they follow
    return (c >= 0x300 && c <= 0x36F) || (c >= 0xFE00 && c <= 0xFE0F) || c == 0x200D || (c >= 0x1F3FB && c <= 0x1F3FF) ||
           (c >= 0xE0100 && c <= 0xE01EF);
}

// The apostrophe and hyphen count as letters here, so "don't" and "well-known" each wrap as one
// unit.
bool latin(char32_t c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '\'' || c == '-'; }

// No line begins with these.
bool closing(char32_t c) {
    static constexpr std::u32string_view marks = U"，。、！？：；」』）》〉】…,.!?:;)]}%";
    return marks.find(c) != std::u32string_view::npos;
}
// No line ends with these.
bool opening(char32_t c) {
    static constexpr std::u32string_view marks = U"「『（《〈【([{";
    return marks.find(c) != std::u32string_view::npos;
}

// One character with the marks that join it, the smallest piece a line break can part. Offset and
// size count bytes of the text. The syllable points into the caller's reading, so a cell must not
// outlive the layoutRuby call.
struct Cell {
    size_t offset = 0, size = 0;
    // The line breaking rules look at this character alone; marks that join the cell later only
    // lengthen its size.
    char32_t first = 0;
    float width = 0;   // the whole cell, annotation included
    float base = 0;    // the character's own advance
    const Syllable* syllable = nullptr;
    bool newline = false, space = false;
};

// A syllable's zhuyin split: its symbols, its tone mark (empty for the first tone), the neutral dot.
struct Zhuyin {
    std::vector<std::string> symbols;
    std::string tone;
    bool dot = false;
};

// Goes one UTF-8 character at a time, so the dot is found whether it stands before or after the
// symbols. "ㄏㄠˇ" gives the symbols ㄏ and ㄠ and the tone ˇ.
Zhuyin splitZhuyin(std::string_view z) {
    Zhuyin out;
    for (size_t i = 0; i < z.size();) {
        size_t len = 1;
        char32_t c = utf8At(z, i, len);
        std::string piece(z.substr(i, len));
        i += len;
        if (c == 0x02D9) out.dot = true;
        else if (c == 0x02CA || c == 0x02C7 || c == 0x02CB) out.tone = piece;
        else if (c == 0x02C9) continue;  // a first tone is left unmarked
        else out.symbols.push_back(std::move(piece));
    }
    return out;
}

}  // namespace

float toneMarkCentre(int symbols) {
    if (symbols <= 1) return 0.25f;
    if (symbols == 2) return 1.0f;
    return static_cast<float>(symbols) - 0.5f;
}

// Works on code points, not bytes, so that one vowel can be swapped for its marked form in place;
// the result is encoded back to UTF-8 at the end.
std::string pinyinWithMarks(std::string_view numbered) {
    if (numbered.empty()) return {};
    int tone = toneOf(numbered);
    std::string s(numbered);
    // The digit is a single byte at the end. Tone 5 loses its digit here too, but gets no mark
    // below.
    if (tone > 0) s.pop_back();
    // ü is written v or u: in the text; the mark goes on it like any vowel.
    std::u32string u;
    for (size_t i = 0; i < s.size();) {
        size_t len = 1;
        char32_t c = utf8At(s, i, len);
        if (c == 'v') c = U'ü';
        // In "lu:4" the colon turns the u before it into ü and is itself dropped. A colon after
        // anything else is kept.
        if (c == ':' && !u.empty() && u.back() == 'u') {
            u.back() = U'ü';
            i += len;
            continue;
        }
        u.push_back(c);
        i += len;
    }
    if (tone >= 1 && tone <= 4) {
        // a and e take the mark; in ou, the o; otherwise the last vowel.
        static constexpr std::u32string_view vowels = U"aeiouüAEIOUÜ";
        size_t at = std::u32string::npos;
        for (size_t i = 0; i < u.size(); ++i)
            if (u[i] == 'a' || u[i] == 'e' || u[i] == 'A' || u[i] == 'E') {
                at = i;
                break;
            }
        if (at == std::u32string::npos)
            for (size_t i = 0; i + 1 < u.size(); ++i)
                if ((u[i] == 'o' || u[i] == 'O') && u[i + 1] == 'u') at = i;
        // Scanning from the end makes "gui4" into guì and "liu2" into liú. Without a vowel, the
        // position stays npos and no mark is set.
        if (at == std::u32string::npos)
            for (size_t i = u.size(); i-- > 0;)
                if (vowels.find(u[i]) != std::u32string_view::npos) {
                    at = i;
                    break;
                }
        if (at != std::u32string::npos) {
            static constexpr std::u32string_view plain = U"aeiouüAEIOUÜ";
            static const std::u32string_view marked[4] = {U"āēīōūǖĀĒĪŌŪǕ", U"áéíóúǘÁÉÍÓÚǗ", U"ǎěǐǒǔǚǍĚǏǑǓǙ", U"àèìòùǜÀÈÌÒÙǛ"};
            // The plain vowels and each marked row are in the same order, so one index serves
            // both: for "lv4", ü is at 5 and the fourth row holds ǜ there.
            size_t k = plain.find(u[at]);
            if (k != std::u32string_view::npos) u[at] = marked[tone - 1][k];
        }
    }
    std::string out;
    for (char32_t c : u) {
        if (c < 0x80) out += static_cast<char>(c);
        else if (c < 0x800) {
            // Two bytes carry 5 and 6 bits: ǜ, U+01DC, becomes C7 9C.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

RubyLayout layoutRuby(std::string_view text, const Reading& reading, Annotation mode, const RubyMetrics& m, float wrapWidth,
                      float alignX, const RubyStyle& st) {
    RubyLayout out;
    if (text.empty()) return out;
    const bool zhuyin = mode == Annotation::Zhuyin, pinyin = mode == Annotation::Pinyin;
    const float em = m.size, sym = em * st.symbolSize, gap = em * st.gap;
    const float py = em * st.pinyinSize, pyLine = py * 1.4f;
    // Without a measuring function, a piece of one byte counts as half the size and a longer one
    // as the full size: at 36, "a" is 18 wide and 好 is 36.
    auto measure = [&](std::string_view s, float size) { return m.measure ? m.measure(s, size) : size * static_cast<float>(s.size() > 1 ? 1 : 0.5f); };

    // The syllable that reads each character, found by its offset: both lists run in text order.
    std::vector<Cell> cells;
    // This index only moves forward, so matching takes one pass. A syllable that does not start
    // exactly at a cell's first byte is passed over.
    size_t next = 0;
    for (size_t i = 0; i < text.size();) {
        size_t len = 1;
        char32_t c = utf8At(text, i, len);
        // A mark at the start of the text or right after a line break has nothing to join and
        // becomes a cell of its own.
        if (joinsPrevious(c) && !cells.empty() && !cells.back().newline) {
            cells.back().size += len;
            i += len;
            continue;
        }
        Cell cell;
        cell.offset = i;
        cell.size = len;
        cell.first = c;
        cell.newline = c == '\n';
        cell.space = c == ' ' || c == 0x3000;
        while (next < reading.syllables.size() && reading.syllables[next].offset < i) ++next;
        if (next < reading.syllables.size() && reading.syllables[next].offset == i &&
            reading.syllables[next].source != Syllable::Source::Number)
            cell.syllable = &reading.syllables[next];
        cells.push_back(cell);
        i += len;
    }

    // Widths, and the pieces that belong to each cell, relative to its left edge.
    std::vector<std::vector<RubyGlyph>> parts(cells.size());
    // All lines share one height, annotated or not. With the default style at size 36, a full
    // zhuyin column needs 36 + 7.2 + 2.88 = 46.08 pixels and fits a line box of 52, while pinyin
    // adds 20.16 and makes it 72.16.
    float lineBox = m.lineHeight;
    if (zhuyin) lineBox = std::max(lineBox, 3 * sym + em * st.dotHeight + 2 * gap);
    if (pinyin) lineBox = m.lineHeight + pyLine;
    for (size_t k = 0; k < cells.size(); ++k) {
        Cell& c = cells[k];
        if (c.newline) continue;
        std::string_view piece = text.substr(c.offset, c.size);
        c.base = measure(piece, em);
        c.width = c.base;
        // Depends on the mode and not on this cell's syllable, so annotated and bare characters
        // sit at the same height.
        const float baseTop = pinyin ? pyLine + (lineBox - pyLine - m.lineHeight) / 2 : (lineBox - m.lineHeight) / 2;
        float baseX = 0;
        if (c.syllable && zhuyin) {
            Zhuyin z = splitZhuyin(c.syllable->zhuyin);
            if (!z.symbols.empty()) {
                const int n = static_cast<int>(z.symbols.size());
                // The column is centred in the line box: in a box of 52, two symbols of 12 start
                // at 14 and three start at 8, which leaves room above for a dot of 7.2.
                const float colX = c.base + gap, colTop = lineBox / 2 - n * sym / 2;
                for (int s = 0; s < n; ++s)
                    parts[k].push_back({RubyGlyph::Kind::Symbol, z.symbols[s], colX, colTop + s * sym, sym, sym, c.offset, 0});
                if (!z.tone.empty()) {
                    const float h = sym, cy = colTop + toneMarkCentre(n) * sym;
                    parts[k].push_back({RubyGlyph::Kind::Tone, z.tone, colX + sym, cy - h / 2, em * st.toneWidth, h, c.offset, 0});
                }
                if (z.dot) {
                    const float h = em * st.dotHeight;
                    parts[k].push_back({RubyGlyph::Kind::Dot, "˙", colX, colTop - h, sym, h, c.offset, 0});
                }
                // The tone column is reserved even when there is no mark, so each zhuyin column
                // adds the same width.
                c.width = c.base + gap + sym + em * st.toneWidth + gap;
            }
        } else if (c.syllable && pinyin) {
            std::string marked = pinyinWithMarks(c.syllable->pinyin);
            if (!marked.empty()) {
                const float w = measure(marked, py);
                // The cell grows only when the pinyin is wider than the character. Pinyin 50 wide
                // over a character of 36, with a gap of 1.44, gives a cell of 51.44 and puts the
                // character at 7.72.
                c.width = std::max(c.base, w + gap);
                baseX = (c.width - c.base) / 2;
                parts[k].push_back({RubyGlyph::Kind::Pinyin, std::move(marked), (c.width - w) / 2, 0, w, pyLine, c.offset, 0});
            }
        }
        // Inserted last because baseX depends on the measured pinyin, but placed first so that a
        // character precedes its annotation in the output.
        parts[k].insert(parts[k].begin(), RubyGlyph{RubyGlyph::Kind::Base, std::string(piece), baseX, baseTop, c.base, m.lineHeight,
                                                    c.offset, 0});
    }

    // Cells that stay on one line when there is room: a word of the reading, a Latin word, and
    // punctuation with the character it may not be parted from.
    auto glued = [&](size_t a, size_t b) {
        // Compares neighbours only; the wrapping loop chains the answers. In 「好」 each pair is
        // glued, so all three move together.
        const Cell &x = cells[a], &y = cells[b];
        if (x.newline || y.newline || x.space || y.space) return false;
        if (closing(y.first) || opening(x.first)) return true;
        if (latin(x.first) && latin(y.first)) return true;
        return x.syllable && y.syllable && x.syllable->word == y.syllable->word && x.syllable != y.syllable;
    };

    std::vector<int> lineOf(cells.size(), 0);
    int line = 0;
    float used = 0;
    for (size_t k = 0; k < cells.size();) {
        if (cells[k].newline) {
            // The break belongs to the line it ends, so a text ending in a line break has an empty
            // last line, which counts in the height.
            lineOf[k] = line++;
            used = 0;
            ++k;
            continue;
        }
        size_t end = k + 1;
        float w = cells[k].width;
        while (end < cells.size() && glued(end - 1, end)) w += cells[end++].width;
        // A space that overflows the line ends it without starting the next.
        if (wrapWidth > 0 && used > 0 && used + w > wrapWidth && !(end == k + 1 && cells[k].space)) {
            ++line;
            used = 0;
        }
        // With a wrap width of 100 and a unit of three cells 40 wide, two cells fill 80 and the
        // third starts the next line.
        for (size_t j = k; j < end; ++j) {
            // A unit wider than a line is parted where it must be.
            if (wrapWidth > 0 && used > 0 && used + cells[j].width > wrapWidth && !cells[j].space) {
                ++line;
                used = 0;
            }
            lineOf[j] = line;
            used += cells[j].width;
        }
        k = end;
    }
    out.lines = line + 1;

    std::vector<float> lineWidth(static_cast<size_t>(out.lines), 0);
    for (size_t k = 0; k < cells.size(); ++k) {
        if (cells[k].newline) continue;
        // Spaces at the end of a line take no room.
        bool trailing = cells[k].space && (k + 1 == cells.size() || lineOf[k + 1] != lineOf[k] || cells[k + 1].newline);
        if (!trailing) lineWidth[static_cast<size_t>(lineOf[k])] += cells[k].width;
    }
    for (float w : lineWidth) out.width = std::max(out.width, w);
    out.height = lineBox * static_cast<float>(out.lines);

    std::vector<float> x(static_cast<size_t>(out.lines));
    // Rounded so that each line starts on a whole pixel.
    for (size_t l = 0; l < x.size(); ++l) x[l] = std::round((out.width - lineWidth[l]) * std::clamp(alignX, 0.0f, 1.0f));
    for (size_t k = 0; k < cells.size(); ++k) {
        if (cells[k].newline) continue;
        const int l = lineOf[k];
        // A reference: adding a cell's width below moves the pen of this line for its later cells.
        float& at = x[static_cast<size_t>(l)];
        for (RubyGlyph g : parts[k]) {
            if (cells[k].space && g.kind == RubyGlyph::Kind::Base) continue;
            g.x += at;
            g.y += lineBox * static_cast<float>(l);
            g.line = l;
            out.glyphs.push_back(std::move(g));
        }
        at += cells[k].width;
    }
    return out;
}

}  // namespace zy
