#pragma once
#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

namespace zy {

// One line of a broken text: the bytes [begin, end) of it, without the spaces or line break that
// end it, and their width as measured.
struct TextLine {
    size_t begin = 0;
    size_t end = 0;
    float width = 0;
};

// The width of a piece of text in the font it will be drawn in.
using MeasureText = std::function<float(std::string_view)>;

// Lines of UTF-8 text no wider than maxWidth, as Chinese typography breaks them: where Unicode's
// line-breaking algorithm (UAX #14, libunibreak, Chinese rules) allows a break, except after an
// opening bracket or quote, before closing punctuation, and inside a word's zhuyin (its syllables
// are written apart, and read as one); and no
// paragraph ends in a line of one character when a character from the line above fits there too.
// A line break in the text always starts a line. A piece with no allowed break that is wider
// than maxWidth is cut between characters. With wrap false only the text's own line breaks count.
std::vector<TextLine> breakLines(std::string_view text, float maxWidth, const MeasureText& measure, bool wrap = true);

// The characters Chinese typography keeps off the end of a line (openers) and off its start (closers).
bool isLineOpener(char32_t c);
bool isLineCloser(char32_t c);
// A zhuyin letter or tone mark.
bool isZhuyin(char32_t c);

}  // namespace zy
