#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/reading/Reading.h"
#include "platform/ui/Annotation.h"

namespace zy {

// One thing to draw of an annotated text. Boxes are in pixels, y down, from the text's top left.
struct RubyGlyph {
    enum class Kind { Base, Symbol, Tone, Dot, Pinyin } kind = Kind::Base;
    std::string text;            // one character (Base, Symbol, Tone, Dot) or a syllable (Pinyin)
    float x = 0, y = 0, w = 0, h = 0;  // the box it is drawn in (centred, for Symbol, Tone and Dot)
    size_t offset = 0;           // byte offset in the text of the character it belongs to
    int line = 0;
};

struct RubyLayout {
    std::vector<RubyGlyph> glyphs;
    float width = 0, height = 0;
    int lines = 0;
};

// How big the text's pieces are: the base characters' size and line box, and a way to measure a
// piece of text at a size (pixels wide).
struct RubyMetrics {
    float size = 36;        // the characters' pixel size (their em)
    float lineHeight = 52;  // the face's line box at that size
    std::function<float(std::string_view text, float size)> measure;
};

// The proportions Taiwan's textbooks set zhuyin in, as fractions of the character's size.
struct RubyStyle {
    float symbolSize = 1.0f / 3;  // each symbol's cell, stacked in a column right of the character
    float toneWidth = 0.2f;       // the tone marks' narrower column right of the symbols
    float dotHeight = 0.2f;       // the neutral dot's room above the first symbol
    float pinyinSize = 0.4f;      // pinyin above the character
    float gap = 0.04f;            // between a character and its column, and after the tone column
};

// Lays a text out in lines no wider than `wrapWidth` (0: only its own line breaks), each line
// placed by `alignX` (0 left, 0.5 centre, 1 right) inside the widest. Characters the reading
// gives a syllable get the annotation; others (punctuation, Latin, digits) are set as they are.
// Lines break between characters, keeping a word of the reading, a run of Latin letters and
// digits, and the punctuation that may not begin or end a line with their neighbours where the
// line has room.
RubyLayout layoutRuby(std::string_view text, const Reading& reading, Annotation mode, const RubyMetrics& metrics,
                      float wrapWidth, float alignX, const RubyStyle& style = {});

// The tone mark's vertical centre beside a column of `symbols` symbols (1 to 3), in symbol cells
// from the column's top: by the top half of one symbol, between two, by the last of three.
float toneMarkCentre(int symbols);

// "zhuang1" → "zhuāng", "lv4" → "lǜ", "men5" → "men"; the text itself when it has no tone digit.
std::string pinyinWithMarks(std::string_view numbered);

}  // namespace zy
