#pragma once
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace zy {

// Words the speech engine reads wrongly (mostly characters with several readings), with the pinyin
// to say instead. The file has one entry a line, `詞 = ci2` (syllables with tone digits 1-5, 5 the
// neutral tone, ü written as v or ü), '#' starting a comment; blank lines are fine. `詞 = *` lists a
// word the engine reads right by itself, so that no shorter entry splits it (好學生 against 好學).
// `詞 = ci2 !` says that the Taiwan dictionary reads the word otherwise and this reading is meant
// (`ziyou check` reports a lexicon reading that differs from the dictionary's without it).
class PinyinLexicon {
public:
    struct Problem {
        int line = 0;
        std::string message;
    };

    // Adds the entries of the text; malformed lines are listed (and skipped). A later entry for a
    // word replaces the earlier one, and is listed too.
    void parse(std::string_view text, std::vector<Problem>& problems);
    // Logs every problem as "FILE:LINE: message"; a missing file is just an empty lexicon.
    bool loadFile(const std::filesystem::path& file);

    // A listed word where the text has it: `reading` is its pinyin, empty for a `*` word, and
    // valid while the lexicon is not parsed into again.
    struct Match {
        size_t offset = 0, size = 0;  // bytes
        const std::string* reading = nullptr;
    };
    // The listed words of the text in order: the text is cut into as few pieces as it can be, each
    // a listed word or one character, and of equal cuttings the one whose earlier pieces are longer.
    std::vector<Match> segment(std::string_view text) const;

    // The text with the pinyin of every listed word of its segmentation in place of the word; the
    // pinyin is set off by spaces so that it reads as separate syllables.
    std::string apply(std::string_view text) const;

    // The word's pinyin, empty for a `*` word; null when it is not listed.
    const std::string* find(std::string_view word) const;
    size_t size() const { return entries_.size(); }
    // Listed with `!`: differs from the dictionary on purpose.
    bool meant(std::string_view word) const { return meant_.find(word) != meant_.end(); }

    // "ni3", "lv4", "nü3", "me5": lower-case letters and one tone digit.
    static bool isSyllable(std::string_view s);

private:
    std::map<std::string, std::string, std::less<>> entries_;
    std::set<std::string, std::less<>> meant_;
    size_t longest_ = 0;  // bytes
};

}  // namespace zy
