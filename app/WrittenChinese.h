#pragma once
#include <cstddef>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zy {

class PinyinLexicon;

// Where OpenCC's tables are on this machine (Debian: /usr/share/opencc).
std::filesystem::path openccTables();

// Something a text check found: where in the text (bytes) and what.
struct TextFinding {
    size_t offset = 0;
    std::string message;
    bool warning = false;
};

// A fault of a line of a data file.
struct DataProblem {
    int line = 0;
    std::string message;
};

// "爸爸【媽】媽": the text around a character, the character marked, at most a few characters
// either side, so that a finding in a long text can be told apart.
std::string markIn(std::string_view text, size_t offset, size_t size);

// What Taiwan writes: which characters are Simplified only, which forms Taiwan writes otherwise
// and which words are the Mainland's.
class TaiwanWriting {
public:
    // OpenCC's tables STCharacters, TSCharacters, TWVariants and TWPhrases (.ocd2) in dir; false,
    // with why, when one cannot be read.
    bool loadTables(const std::filesystem::path& dir, std::string& error);
    // The data file of Mainland words (docs/content-check.md): `大陸詞 = 臺灣詞` adds a word,
    // `!詞` passes a word that OpenCC lists and Taiwan says too. After loadTables, so that a `!`
    // has something to pass.
    void parseMainlandWords(std::string_view text, std::vector<DataProblem>& problems);

    // Simplified-only characters (errors), characters Taiwan writes in another form and Mainland
    // words (warnings), in order.
    std::vector<TextFinding> check(std::string_view text) const;

    // The Traditional forms of a Simplified-only character, Taiwan's first; empty for any other.
    std::string traditionalOf(char32_t c) const;
    bool loaded() const { return !simplifiedOnly_.empty(); }

private:
    struct Word {
        std::u32string word;  // in Taiwan's forms: OpenCC's table writes 方便麪 for 方便麵
        std::string taiwan;
    };
    char32_t taiwanForm(char32_t c) const;
    std::u32string taiwanForms(std::u32string_view s) const;
    void addWord(std::u32string word, std::string taiwan);

    std::unordered_map<char32_t, std::string> simplifiedOnly_;  // → its Traditional forms
    std::unordered_map<char32_t, char32_t> taiwanForm_;         // OpenCC's form → Taiwan's
    std::unordered_map<char32_t, std::vector<Word>> words_;     // by first character
};

// Characters of several readings, and what settles each where it is spoken (docs/content-check.md).
class Polyphones {
public:
    // The data file: `長 cháng zhǎng = 很長 長長` (every 長 must be settled by the lexicon or by
    // one of these words, which the voice reads right; 長 itself for a text of 長 alone),
    // `的 de dí dì ~ 目的 的確` (the voice's usual reading is right except in these words, which
    // the lexicon must list).
    void parse(std::string_view text, std::vector<DataProblem>& problems);
    // Known words that the lexicon cuts into pieces, so that the voice does not read them whole.
    std::vector<DataProblem> cutByLexicon(const PinyinLexicon& lexicon) const;

    // Each polyphone of a spoken text whose reading neither the lexicon nor a known word settles,
    // nor one of `words` (offset, size: the words the reading engine reads whole).
    std::vector<TextFinding> check(std::string_view spoken, const PinyinLexicon& lexicon,
                                   const std::vector<std::pair<size_t, size_t>>& words = {}) const;
    size_t size() const { return entries_.size(); }

private:
    struct Entry {
        std::string character, readings;
        bool usualUnlessListed = false;
        std::vector<std::string> words;
        std::vector<int> wordLines;
    };
    std::unordered_map<char32_t, Entry> entries_;
};

}  // namespace zy
