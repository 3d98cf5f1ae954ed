#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/reading/PinyinLexicon.h"

namespace zy {

// Taiwan readings by word (content/speech/dictionary.txt, made from libchewing's data by
// scripts/reading/make-dictionary.py): `字 usual/other` for a character, `詞語 ci2 yu3` for a word.
class TaiwanDictionary {
public:
    struct Problem {
        int line = 0;
        std::string message;
    };
    void parse(std::string_view text, std::vector<Problem>& problems);
    bool loadFile(const std::filesystem::path& file);

    // A word's syllables ("yin2 hang2"), null when it is not listed. For a character, its usual reading.
    const std::vector<std::string>* word(std::string_view w) const;
    // Every reading of a character, the usual one first; null when it is not listed.
    const std::vector<std::string>* character(std::string_view c) const;
    size_t longest() const { return longest_; }  // bytes
    size_t size() const { return words_.size() + characters_.size(); }

private:
    std::unordered_map<std::string, std::vector<std::string>> words_, characters_;
    size_t longest_ = 0;
};

// One syllable of a text as it is read.
struct Syllable {
    size_t offset = 0, size = 0;  // the character(s) it reads, bytes in the text (a number's syllables share its digits)
    std::string pinyin;           // as spoken, tone digit last: "yi2", "men5" (v for ü)
    std::string zhuyin;           // as spoken, with its tone mark: "ㄧˊ", "˙ㄇㄣ"
    int tone = 0;                 // as spoken, 1-5 (5 neutral)
    int dictionaryTone = 0;       // before 一 and 不 change: 一個 is yi2 here but 1 there
    size_t word = 0;              // index into Reading::words
    enum class Source { Lexicon, Word, Character, Number } source = Source::Character;
};

struct ReadingWord {
    size_t offset = 0, size = 0;  // bytes in the text
    size_t firstSyllable = 0, syllables = 0;
    Syllable::Source source = Syllable::Source::Character;
};

// Something the engine cannot settle: a character it has no reading for, an 一 or 不 whose tone
// it cannot tell.
struct ReadingDoubt {
    size_t offset = 0, size = 0;
    std::string message;
};

struct Reading {
    std::vector<Syllable> syllables;
    std::vector<ReadingWord> words;
    std::vector<ReadingDoubt> doubts;
    // What espeak-ng's pinyin voice is given: the syllables with tone digits, set off by spaces,
    // and the text's punctuation as ASCII (its pauses). A character without a reading is passed on
    // as it is, for the voice's own reading.
    std::string speechText;
};

// Text → words (the lexicon's fewest-words cut, then the dictionary's in what the lexicon leaves)
// → syllables → the changes of 一 and 不 → pinyin and zhuyin. Third tones are left as they are:
// espeak-ng's Mandarin voice changes a third tone before a third tone itself.
class ReadingEngine {
public:
    // Both files are optional; problems in them are logged.
    void load(const std::filesystem::path& lexiconFile, const std::filesystem::path& dictionaryFile);
    PinyinLexicon& lexicon() { return lexicon_; }
    TaiwanDictionary& dictionary() { return dictionary_; }
    const PinyinLexicon& lexicon() const { return lexicon_; }
    const TaiwanDictionary& dictionary() const { return dictionary_; }

    Reading read(std::string_view text) const;

private:
    PinyinLexicon lexicon_;
    TaiwanDictionary dictionary_;
};

// "zhong1" → "ㄓㄨㄥ", "men5" → "˙ㄇㄣ", "lv4"/"lü4" → "ㄌㄩˋ"; empty when it is not a syllable.
std::string zhuyinOf(std::string_view pinyin);
// A syllable's tone digit, 0 when it has none.
int toneOf(std::string_view pinyin);
// The Chinese numeral a run of ASCII digits is read as: "1000" → "一千", "45" → "四十五", "110" →
// "一百一十"; digit by digit ("〇九一一") when it starts with 0 or is longer than eight digits.
std::string numberInChinese(std::string_view digits);

}  // namespace zy
