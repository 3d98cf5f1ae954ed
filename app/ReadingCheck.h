#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/WrittenChinese.h"
#include "platform/reading/Reading.h"

namespace zy {

// What `ziyou check` says about readings, through the engine the voice uses
// (docs/content-check.md): in a spoken text, a lexicon reading that differs from the Taiwan
// dictionary's reading of its word (unless listed with `!`) and what the engine cannot settle (an
// 一 or 不 whose tone it cannot tell, a character it has no reading for); in any text, a zhuyin
// annotation, 叔叔（shúshu，ㄕㄨˊ ˙ㄕㄨ）, that is not the engine's reading of the word before it.
class ReadingCheck {
public:
    explicit ReadingCheck(const ReadingEngine& engine) : engine_(engine) {}

    std::vector<TextFinding> spoken(std::string_view text) const;
    std::vector<TextFinding> annotated(std::string_view text) const;
    // In a shown text, every character the engine gives no reading: it would be shown without its
    // 注音 or 拼音.
    std::vector<TextFinding> unread(std::string_view text) const;
    // The words of the text the engine reads whole (a lexicon word, a dictionary word): they settle
    // the reading of a polyphone inside them. Offsets and sizes in bytes.
    std::vector<std::pair<size_t, size_t>> wholeWords(std::string_view text) const;

private:
    const ReadingEngine& engine_;
};

// A text the game hands to the voice, where the content holds it.
struct SpokenText {
    std::string file;
    int line = 0;
    std::string text;
};
// Every spoken text of the content, in the order the check reads them (app/ContentTextCheck.cpp).
std::vector<SpokenText> spokenTexts(const std::filesystem::path& contentRoot);

// `ziyou readings [DIR]`: every spoken text with its place and how the engine reads it, one a
// line: "file:line<TAB>text<TAB>pinyin for the voice<TAB>zhuyin<TAB>the text as the voice was given
// it before the engine (the lexicon's words as pinyin)". For scripts/reading/compare-readings.mjs.
int runReadings(const std::filesystem::path& contentRoot, std::ostream& out);

}  // namespace zy
