#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace zy::jumble {

// Sizes count 16-bit text units, as the game's designer data was measured; the text itself is UTF-8.
int textUnits(std::string_view utf8);
int spaceCount(std::string_view text);
// The entry's size: characters of a word, words (spaces + 1) of a sentence.
int entrySize(std::string_view text);

// One string per character (code point), so that no letter ever holds half a character. Bytes that
// are not valid UTF-8 stand alone.
std::vector<std::string> characters(std::string_view utf8);
// The words between single spaces, keeping the empty ones that doubled or leading spaces make; a
// trailing space makes no word.
std::vector<std::string> sentenceWords(std::string_view text);

}  // namespace zy::jumble
