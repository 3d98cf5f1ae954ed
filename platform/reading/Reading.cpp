/*
 * Turns Chinese text into spoken syllables, zhuyin and a line of text for a speech voice. Helpers
 * at the top decode and encode UTF-8, and the dictionary holds readings parsed from a text file,
 * with words and single characters kept apart. ReadingEngine::read cuts the text into words,
 * lexicon first and dictionary in the gaps, and collects syllables in text order. It then adjusts
 * the tones of 一 and 不 in place, and lastly writes the speech text and zhuyin from the adjusted
 * pinyin. Both sources must be loaded before read can use them; what cannot be settled is returned
 * as doubts.
 */
#include "platform/reading/Reading.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/core/Log.h"
#include "platform/core/Utf8.h"

namespace zy {
namespace {

// A decoded character that remembers its bytes, so that code can step by character and still cut
// the original text by offset.
struct Char {
    size_t offset, size;
    char32_t code;
};

std::vector<Char> decode(std::string_view s) {
    std::vector<Char> out;
    // utf8At reports through n how many bytes it took, and the loop advances by that; it has to be
    // at least 1 for the loop to end.
    for (size_t i = 0, n = 0; i < s.size(); i += n) {
        char32_t c = utf8At(s, i, n);
        out.push_back({i, n, c});
    }
    return out;
}

// 〇 (U+3007) lies outside the ideograph ranges and is named separately; without it a written zero
// would break a run of Han characters and get no reading.
bool isHan(char32_t c) {
    return (c >= 0x3400 && c <= 0x9fff) || (c >= 0xf900 && c <= 0xfaff) || (c >= 0x20000 && c <= 0x2ffff) || c == 0x3007;
}

bool isDigit(char32_t c) { return c >= '0' && c <= '9'; }

// Strips '\r' as well, so a file with CRLF line ends parses like one with LF. '\n' need not be
// handled because parse has already split there.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// ü as v, so that the syllables compare as text.
std::string normalised(std::string_view syllable) {
    std::string s(syllable);
    // ü is two bytes in UTF-8, hence the 2. The replacement holds no ü, so each pass leaves one
    // fewer and the search ends: "lü4" becomes "lv4".
    for (size_t at; (at = s.find("ü")) != std::string::npos;) s.replace(at, 2, "v");
    return s;
}

// Swaps the tone digit at the end, so "yi1" with tone 4 gives "yi4". A syllable that does not end
// in 1 to 5 comes back unchanged.
std::string withTone(std::string_view pinyin, int tone) {
    std::string s(pinyin);
    if (!s.empty() && s.back() >= '1' && s.back() <= '5') s.back() = static_cast<char>('0' + tone);
    return s;
}

// Where the punctuation of a text makes the voice pause.
std::string asciiPause(char32_t c) {
    // The space after each mark sets off the next syllable; read strips it again when another mark
    // follows. An empty result means that the character makes no pause.
    switch (c) {
        case U'，': case U'、': case U'；': case U'：': case U',': case U';': case U':': return ", ";
        case U'。': case U'.': case U'…': return ". ";
        case U'？': case U'?': return "? ";
        case U'！': case U'!': return "! ";
        default: return "";
    }
}

// 第 is in the list although it is no number, because 一 after it (第一) keeps its first tone just as
// it does after a numeral.
bool numeral(char32_t c) {
    static constexpr std::u32string_view kNumerals = U"〇零一二三四五六七八九十百千萬億兩第";
    return kNumerals.find(c) != std::u32string_view::npos;
}

// The reverse of decode for one code point, the length chosen by its range. 中 (U+4E2D) takes the
// three-byte branch: e4 from the top four bits, then b8 and ad with six bits each.
std::string utf8(char32_t c) {
    std::string s;
    if (c < 0x80) s += static_cast<char>(c);
    else if (c < 0x800) s += static_cast<char>(0xc0 | (c >> 6)), s += static_cast<char>(0x80 | (c & 0x3f));
    else if (c < 0x10000)
        s += static_cast<char>(0xe0 | (c >> 12)), s += static_cast<char>(0x80 | ((c >> 6) & 0x3f)), s += static_cast<char>(0x80 | (c & 0x3f));
    else
        s += static_cast<char>(0xf0 | (c >> 18)), s += static_cast<char>(0x80 | ((c >> 12) & 0x3f)),
            s += static_cast<char>(0x80 | ((c >> 6) & 0x3f)), s += static_cast<char>(0x80 | (c & 0x3f));
    return s;
}

}  // namespace

// --- the dictionary --------------------------------------------------------------------------

void TaiwanDictionary::parse(std::string_view text, std::vector<Problem>& problems) {
    int lineNo = 0;
    while (!text.empty()) {
        ++lineNo;
        size_t nl = text.find('\n');
        std::string_view line = trim(text.substr(0, nl));
        // Moves past the newline, or to an empty view after a last line without one, which ends
        // the loop. The line already taken stays valid, since both views look into the same
        // buffer.
        text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
        if (line.empty() || line.front() == '#') continue;
        size_t sp = line.find(' ');
        if (sp == std::string_view::npos) {
            problems.push_back({lineNo, "expected `字 readings` or `詞語 syllables`"});
            continue;
        }
        const std::string w(line.substr(0, sp));
        const std::string_view rest = trim(line.substr(sp + 1));
        // Counted in characters, not bytes, because this decides both the format of the line and
        // how many syllables it must have.
        const size_t chars = decode(w).size();
        std::vector<std::string> syllables;
        std::string one;
        std::istringstream in{std::string(rest)};
        // One character lists alternative readings, split at '/'; a longer word lists one syllable
        // for each character, split at spaces.
        const char sep = chars == 1 ? '/' : ' ';
        bool ok = true;
        while (std::getline(in, one, sep)) {
            if (one.empty()) continue;
            // The check sees the syllable as the file spells it; the stored form has v for ü. A
            // bad syllable does not stop the loop, but the whole entry is then rejected below.
            if (!PinyinLexicon::isSyllable(one)) ok = false;
            syllables.push_back(normalised(one));
        }
        // read indexes a word's syllables by character position, so a word with too few or too
        // many must not get in. A rejected line is reported and the rest of the file still loads;
        // an accepted duplicate replaces the earlier entry.
        if (!ok || syllables.empty() || (chars > 1 && syllables.size() != chars)) {
            problems.push_back({lineNo, "'" + std::string(rest) + "' is not a reading of " + w});
            continue;
        }
        (chars == 1 ? characters_ : words_)[w] = std::move(syllables);
        // Kept in bytes, as read compares it with byte sizes to skip lookups of pieces longer than
        // any entry.
        longest_ = std::max(longest_, w.size());
    }
}

bool TaiwanDictionary::loadFile(const std::filesystem::path& file) {
    try {
        std::ifstream in(file, std::ios::binary);
        if (!in) return false;
        std::stringstream text;
        text << in.rdbuf();
        std::vector<Problem> problems;
        // The string from text.str() lives until the call returns, which is enough because parse
        // copies what it keeps into strings of its own.
        parse(text.str(), problems);
        for (auto& p : problems) Log::warning(file.string() + ":" + std::to_string(p.line) + ": " + p.message);
        return true;
    } catch (const std::exception& e) {
        // Drops whatever was parsed before the exception, so speech does not run on half a
        // dictionary. With both maps empty size() is 0 again, and a later ReadingEngine::load may
        // try once more.
        words_.clear();
        characters_.clear();
        Log::error(file.string() + ": cannot be read, speech reads without it: " + e.what());
        return false;
    }
}

// Looks in the multi-character entries alone; a single character has to be asked for through
// character().
const std::vector<std::string>* TaiwanDictionary::word(std::string_view w) const {
    auto it = words_.find(std::string(w));
    return it == words_.end() ? nullptr : &it->second;
}

const std::vector<std::string>* TaiwanDictionary::character(std::string_view c) const {
    auto it = characters_.find(std::string(c));
    return it == characters_.end() ? nullptr : &it->second;
}

// --- pinyin and zhuyin -----------------------------------------------------------------------

int toneOf(std::string_view pinyin) {
    if (pinyin.empty() || pinyin.back() < '1' || pinyin.back() > '5') return 0;
    return pinyin.back() - '0';
}

// Splits the syllable into initial and final and looks each up. "zhong1" gives "zh" and "ong", so
// ㄓ and ㄨㄥ, and the first tone adds no mark.
std::string zhuyinOf(std::string_view pinyinIn) {
    const std::string p = normalised(pinyinIn);
    const int tone = toneOf(p);
    // Without a tone digit, or with nothing but one, there is no syllable to convert.
    if (!tone || p.size() < 2) return {};
    std::string s = p.substr(0, p.size() - 1);
    // The order matters, since the first prefix that fits wins: "zh", "ch" and "sh" must stand
    // before "z", "c" and "s", or "zhong" would be cut as z + hong.
    static const std::vector<std::pair<std::string, std::string>> kInitials = {
        {"zh", "ㄓ"}, {"ch", "ㄔ"}, {"sh", "ㄕ"}, {"b", "ㄅ"}, {"p", "ㄆ"}, {"m", "ㄇ"}, {"f", "ㄈ"}, {"d", "ㄉ"},
        {"t", "ㄊ"},  {"n", "ㄋ"},  {"l", "ㄌ"},  {"g", "ㄍ"}, {"k", "ㄎ"}, {"h", "ㄏ"}, {"j", "ㄐ"}, {"q", "ㄑ"},
        {"x", "ㄒ"},  {"r", "ㄖ"},  {"z", "ㄗ"},  {"c", "ㄘ"}, {"s", "ㄙ"}};
    static const std::unordered_map<std::string, std::string> kFinals = {
        {"a", "ㄚ"},     {"o", "ㄛ"},     {"e", "ㄜ"},     {"ai", "ㄞ"},    {"ei", "ㄟ"},    {"ao", "ㄠ"},
        {"ou", "ㄡ"},    {"an", "ㄢ"},    {"en", "ㄣ"},    {"ang", "ㄤ"},   {"eng", "ㄥ"},   {"er", "ㄦ"},
        {"ong", "ㄨㄥ"}, {"i", "ㄧ"},     {"ia", "ㄧㄚ"},  {"io", "ㄧㄛ"},  {"ie", "ㄧㄝ"},  {"iai", "ㄧㄞ"},
        {"iao", "ㄧㄠ"}, {"iu", "ㄧㄡ"},  {"ian", "ㄧㄢ"}, {"in", "ㄧㄣ"},  {"iang", "ㄧㄤ"}, {"ing", "ㄧㄥ"},
        {"iong", "ㄩㄥ"}, {"u", "ㄨ"},    {"ua", "ㄨㄚ"},  {"uo", "ㄨㄛ"},  {"uai", "ㄨㄞ"}, {"ui", "ㄨㄟ"},
        {"uan", "ㄨㄢ"}, {"un", "ㄨㄣ"},  {"uang", "ㄨㄤ"}, {"v", "ㄩ"},    {"ve", "ㄩㄝ"},  {"van", "ㄩㄢ"},
        {"vn", "ㄩㄣ"}};
    std::string initial, rest = s;
    for (const auto& [latin, bopomofo] : kInitials) {
        if (s.rfind(latin, 0) == 0) {
            initial = bopomofo;
            rest = s.substr(latin.size());
            break;
        }
    }
    std::string body;
    if (initial.empty()) {
        // y and w stand for the medials of a syllable without an initial.
        static const std::unordered_map<std::string, std::string> kBare = {
            {"yi", "i"},     {"ya", "ia"},   {"yo", "io"},   {"ye", "ie"},   {"yai", "iai"}, {"yao", "iao"},
            {"you", "iu"},   {"yan", "ian"}, {"yin", "in"},  {"yang", "iang"}, {"ying", "ing"}, {"yong", "iong"},
            {"yu", "v"},     {"yue", "ve"},  {"yuan", "van"}, {"yun", "vn"},  {"wu", "u"},    {"wa", "ua"},
            {"wo", "uo"},    {"wai", "uai"}, {"wei", "ui"},  {"wan", "uan"}, {"wen", "un"},  {"wang", "uang"},
            {"weng", "ueng"}};
        // Rewrites the spelling to the key used in kFinals, such as "you" to "iu" and "yuan" to
        // "van". A syllable not listed, such as "er", is looked up as it stands.
        if (auto b = kBare.find(s); b != kBare.end()) rest = b->second;
        if (rest == "ueng") body = "ㄨㄥ";
        else if (s == "e" || s == "a" || s == "o" || s == "ai" || s == "ei" || s == "ao" || s == "ou" || s == "an" ||
                 s == "en" || s == "ang" || s == "eng" || s == "er")
            rest = s;
    } else if (rest == "i" && (initial == "ㄓ" || initial == "ㄔ" || initial == "ㄕ" || initial == "ㄖ" || initial == "ㄗ" ||
                               initial == "ㄘ" || initial == "ㄙ")) {
        // The space is a placeholder: an empty body means that the final still has to be looked
        // up, so "no final at all" needs another value. It is cleared before the result is put
        // together.
        body = " ";  // zhi, ci: the initial alone
    } else if ((initial == "ㄐ" || initial == "ㄑ" || initial == "ㄒ") && !rest.empty() && rest[0] == 'u') {
        // After j, q and x a written u is sounded ü: "xuan" becomes x + "van" and gives ㄒㄩㄢ, while
        // "zhuan" keeps u and gives ㄓㄨㄢ.
        rest = "v" + rest.substr(1);
    } else if ((initial == "ㄅ" || initial == "ㄆ" || initial == "ㄇ" || initial == "ㄈ") && rest == "o") {
        rest = "o";
    }
    if (body.empty()) {
        auto f = kFinals.find(rest);
        if (f == kFinals.end()) return {};
        body = f->second;
    } else if (body == " ") {
        body.clear();
    }
    // Indexed by tone. The first tone is unmarked, and the neutral tone has its dot put in front
    // instead of a mark behind.
    static const char* const kMarks[] = {"", "", "ˊ", "ˇ", "ˋ", ""};
    const std::string z = initial + body;
    return tone == 5 ? "˙" + z : z + kMarks[tone];
}

std::string numberInChinese(std::string_view digits) {
    static const char* const kDigit[] = {"零", "一", "二", "三", "四", "五", "六", "七", "八", "九"};
    if (digits.empty()) return {};
    // The limit of eight also protects the grouping below, which takes at most two groups of four.
    // Longer runs and ones like "007" are read digit by digit, but a lone "0" goes on and becomes
    // 零.
    if (digits.size() > 8 || (digits.size() > 1 && digits[0] == '0')) {
        std::string out;
        for (char d : digits) out += d == '0' ? "〇" : kDigit[d - '0'];
        return out;
    }
    // Groups of four digits, 萬 between them.
    auto group = [&](std::string_view g, bool leading) {
        // Units by place within a group, thousands first. A shorter group is shifted right by pad:
        // in "25" the 2 lands on place 2 (十) and the 5 on place 3, which has no unit.
        static const char* const kUnit[] = {"千", "百", "十", ""};
        std::string out;
        const size_t pad = 4 - g.size();
        bool zero = false;
        for (size_t i = 0; i < g.size(); ++i) {
            const int d = g[i] - '0';
            const size_t place = i + pad;
            if (d == 0) {
                // Notes a gap and writes nothing yet, so a run of zeros gives one 零 and trailing
                // zeros give none: "1005" is 一千零五, "1000" is 一千. In the group after 萬 a zero at
                // the front counts as a gap too.
                zero = !out.empty() || !leading;
                continue;
            }
            if (zero) out += "零";
            zero = false;
            // 10-19 alone are 十…, not 一十…
            if (!(d == 1 && place == 2 && out.empty() && leading)) out += kDigit[d];
            out += kUnit[place];
        }
        return out;
    };
    std::string out;
    const size_t n = digits.size();
    if (n > 4) {
        // The lower group is not leading, so it keeps its opening 零 and the 一 of 一十: "120012"
        // gives 十二萬零一十二.
        std::string high = group(digits.substr(0, n - 4), true);
        std::string low = group(digits.substr(n - 4), false);
        out = high + "萬";
        if (!low.empty()) out += (digits[n - 4] == '0' && low.rfind("零", 0) != 0 ? "零" : "") + low;
    } else {
        out = group(digits, true);
    }
    // "0" leaves the group empty, as its zero has nothing before it.
    return out.empty() ? "零" : out;
}

// --- the engine ------------------------------------------------------------------------------

void ReadingEngine::load(const std::filesystem::path& lexiconFile, const std::filesystem::path& dictionaryFile) {
    // A source that already has entries is not loaded again, so calling load twice neither
    // duplicates work nor replaces what is there. An empty path skips that source.
    if (!lexiconFile.empty() && lexicon_.size() == 0 && lexicon_.loadFile(lexiconFile))
        Log::info("reading: " + std::to_string(lexicon_.size()) + " pronunciations from " + lexiconFile.string());
    if (!dictionaryFile.empty() && dictionary_.size() == 0 && dictionary_.loadFile(dictionaryFile))
        Log::info("reading: " + std::to_string(dictionary_.size()) + " readings from " + dictionaryFile.string());
}

namespace {

// A character's tone when it is not neutral: what 一 and 不 change by when the next one is 個 (ge5).
int citedTone(const TaiwanDictionary& dict, const std::string& character, const Syllable& s) {
    // The tone before any change is what counts. For a neutral syllable the first listed reading
    // with another tone is used, so 個 listed as ge5/ge4 gives 4; 0 means that it cannot be told.
    if (s.dictionaryTone != 5) return s.dictionaryTone;
    if (const auto* readings = dict.character(character))
        for (const std::string& r : *readings)
            if (toneOf(r) != 5) return toneOf(r);
    return 0;
}

}  // namespace

Reading ReadingEngine::read(std::string_view text) const {
    Reading out;
    const std::vector<Char> cs = decode(text);
    const size_t n = cs.size();
    // The character of each syllable (for a number, the numeral it is read as).
    std::vector<std::string> spokenChar;
    // Readings that the lexicon gives for single characters, held back until byDictionary has seen
    // whether a longer word covers them.
    std::unordered_map<size_t, const std::string*> alone;  // by offset
    std::set<size_t> unread;                                // characters without a reading, by offset

    auto addWord = [&](size_t offset, size_t size, Syllable::Source source) {
        out.words.push_back({offset, size, out.syllables.size(), 0, source});
    };
    // Attaches the syllable to the last word added, so addWord must run first. It also keeps
    // spokenChar in step with out.syllables, index for index, on which the tone pass relies.
    auto addSyllable = [&](size_t offset, size_t size, const std::string& pinyin, Syllable::Source source, std::string character) {
        Syllable s;
        s.offset = offset;
        s.size = size;
        s.pinyin = normalised(pinyin);
        s.tone = s.dictionaryTone = toneOf(s.pinyin);
        s.word = out.words.size() - 1;
        s.source = source;
        out.syllables.push_back(std::move(s));
        spokenChar.push_back(std::move(character));
        ++out.words.back().syllables;
    };
    auto charAt = [&](size_t k) { return std::string(text.substr(cs[k].offset, cs[k].size)); };

    // Characters [from, to) that the lexicon leaves to the dictionary.
    auto byDictionary = [&](size_t from, size_t to) {
        // Steps over runs of digits and runs of Han characters in turn. Other characters get no
        // word here and end a run, so no dictionary word reaches across punctuation.
        for (size_t k = from; k < to;) {
            if (isDigit(cs[k].code)) {
                size_t e = k;
                while (e < to && isDigit(cs[e].code)) ++e;
                // Syllables of a number point at the whole digit run, as 45 is spoken 四十五 and
                // three syllables cannot be matched to two digits.
                const size_t off = cs[k].offset, size = cs[e - 1].offset + cs[e - 1].size - off;
                const std::string chinese = numberInChinese(text.substr(off, size));
                addWord(off, size, Syllable::Source::Number);
                for (const Char& c : decode(chinese)) {
                    const std::string ch = chinese.substr(c.offset, c.size);
                    const auto* r = dictionary_.character(ch);
                    addSyllable(off, size, r ? r->front() : "ling2", Syllable::Source::Number, ch);
                }
                k = e;
                continue;
            }
            if (!isHan(cs[k].code)) {
                ++k;
                continue;
            }
            size_t e = k;
            while (e < to && isHan(cs[e].code)) ++e;
            // The fewest words, as the lexicon cuts; of equal cuts the one with longer words last
            // (好 學生, not 好學 生), which goes wrong less often in Chinese than longer words first.
            const size_t m = e - k;
            // pieces[j] is the fewest words that cover the first j characters, and start[j] is
            // where the last of those words begins.
            std::vector<size_t> pieces(m + 1, 0), start(m + 1, 0);
            for (size_t j = 1; j <= m; ++j) {
                pieces[j] = SIZE_MAX;
                for (size_t i = 0; i < j; ++i) {
                    const size_t off = cs[k + i].offset, size = cs[k + j - 1].offset + cs[k + j - 1].size - off;
                    // A single character is accepted without a lookup, so every position can be
                    // reached and pieces[i] is a real count by the time it is used.
                    if (j > i + 1 && (size > dictionary_.longest() || !dictionary_.word(text.substr(off, size)))) continue;
                    // The strict comparison keeps the smallest i among equal cuts, and so the
                    // longest last word. With 好學 and 學生 both listed, 好學生 reaches two pieces first
                    // at i = 1, and i = 2 does not replace it.
                    if (1 + pieces[i] < pieces[j]) pieces[j] = 1 + pieces[i], start[j] = i;
                }
            }
            std::vector<size_t> next(m, 0);
            // start leads backwards from the end; turning it into next lets the words be added
            // from left to right, the order that syllables must have.
            for (size_t j = m; j > 0; j = start[j]) next[start[j]] = j;
            for (size_t i = 0; i < m; i = next[i]) {
                const size_t off = cs[k + i].offset, size = cs[k + next[i] - 1].offset + cs[k + next[i] - 1].size - off;
                const std::string_view w = text.substr(off, size);
                // A dictionary word comes before the lexicon's single-character reading, and that
                // one before the character's usual reading.
                if (next[i] > i + 1) {
                    addWord(off, size, Syllable::Source::Word);
                    const auto* r = dictionary_.word(w);
                    for (size_t c = i; c < next[i]; ++c)
                        addSyllable(cs[k + c].offset, cs[k + c].size, (*r)[c - i], Syllable::Source::Word, charAt(k + c));
                } else if (auto own = alone.find(off); own != alone.end()) {
                    addWord(off, size, Syllable::Source::Lexicon);
                    addSyllable(off, size, *own->second, Syllable::Source::Lexicon, std::string(w));
                } else if (const auto* r = dictionary_.character(w)) {
                    addWord(off, size, Syllable::Source::Character);
                    addSyllable(off, size, r->front(), Syllable::Source::Character, std::string(w));
                } else {
                    // The character gets no syllable, but its offset is remembered so that the
                    // speech text can still carry the character itself.
                    out.doubts.push_back({off, size, "no reading is known for " + std::string(w)});
                    unread.insert(off);
                }
            }
            k = e;
        }
    };

    // The lexicon's cut first; its `*` words and what lies between its words go to the dictionary.
    size_t k = 0;
    auto charIndex = [&](size_t offset) {
        return static_cast<size_t>(std::lower_bound(cs.begin(), cs.end(), offset, [](const Char& c, size_t o) { return c.offset < o; }) -
                                   cs.begin());
    };
    for (const PinyinLexicon::Match& m : lexicon_.segment(text)) {
        const size_t a = charIndex(m.offset), b = charIndex(m.offset + m.size);
        // A character the lexicon lists alone (隻, 誰) is its reading where no word holds it, and
        // does not cut the dictionary's words (乾淨).
        if (b == a + 1 && !m.reading->empty()) {
            // k stays where it is, so the character remains in the stretch handed to byDictionary
            // next and can still become part of a longer word there.
            alone[m.offset] = m.reading;
            continue;
        }
        // The gap before the match goes first, which keeps words and syllables in text order. Gap
        // and match are cut separately, so no dictionary word crosses the edge between them.
        byDictionary(k, a);
        if (m.reading->empty()) {
            byDictionary(a, b);
        } else {
            std::vector<std::string> syl;
            std::istringstream in(*m.reading);
            for (std::string s; in >> s;) syl.push_back(s);
            addWord(m.offset, m.size, Syllable::Source::Lexicon);
            // With as many syllables as characters they pair up one to one. Otherwise each
            // syllable covers the whole word and has an empty spoken character, which keeps it out
            // of the 一 and 不 rules.
            const bool perChar = syl.size() == b - a;
            for (size_t i = 0; i < syl.size(); ++i) {
                const Char& c = cs[perChar ? a + i : a];
                addSyllable(perChar ? c.offset : m.offset, perChar ? c.size : m.size, syl[i], Syllable::Source::Lexicon,
                            perChar ? charAt(a + i) : std::string());
            }
        }
        k = b;
    }
    byDictionary(k, n);

    // 一 and 不 by what follows them. A lexicon word says how its own 一 and 不 are read.
    for (size_t i = 0; i < out.syllables.size(); ++i) {
        Syllable& s = out.syllables[i];
        // Tests the spoken character, not the text, so the digit 1 counts as 一 too. A reading
        // other than yi1 or bu4 is left as it is.
        const bool yi = spokenChar[i] == "一" && s.pinyin == "yi1";
        const bool bu = spokenChar[i] == "不" && s.pinyin == "bu4";
        if ((!yi && !bu) || s.source == Syllable::Source::Lexicon) continue;
        const ReadingWord& w = out.words[s.word];
        const bool lastOfWord = i + 1 == w.firstSyllable + w.syllables;
        // Next to this one in the text, with nothing between.
        const bool hasNext = i + 1 < out.syllables.size() &&
                             (out.syllables[i + 1].offset == s.offset + s.size || out.syllables[i + 1].offset == s.offset);
        // Equal offsets also count as neighbours, since the syllables of one number share theirs.
        const bool hasPrev = i > 0 && (out.syllables[i - 1].offset + out.syllables[i - 1].size == s.offset ||
                                       out.syllables[i - 1].offset == s.offset);
        // At the end of a longer word the tone is not changed by what follows the word; 一 or 不 as
        // a word by itself goes on.
        if (lastOfWord && w.syllables > 1) continue;
        if (!hasNext) {
            // A character the engine has no reading for follows.
            const size_t after = charIndex(s.offset + s.size);
            // A Han character straight after, yet with no syllable of its own, could have changed
            // the tone, so this is reported. Before punctuation or at the end the tone simply
            // stays.
            if (after < n && (isHan(cs[after].code) || isDigit(cs[after].code)))
                out.doubts.push_back({s.offset, s.size, "the tone of " + spokenChar[i] + " before " + charAt(after) + " is not known"});
            continue;
        }
        const std::string& nextChar = spokenChar[i + 1];
        static const std::vector<std::string> kBig = {"百", "千", "萬", "億"};
        // These units exempt 一 from the rule that a numeral after it keeps yi1. 十 is not among
        // them, so 一十 keeps yi1 while 一百 goes on to the tone change.
        const bool nextBig = std::find(kBig.begin(), kBig.end(), nextChar) != kBig.end();
        if (yi) {
            const std::vector<Char> prev = hasPrev ? decode(spokenChar[i - 1]) : std::vector<Char>{};
            const std::vector<Char> next = decode(nextChar);
            // 十一, 第一, 一二三, 一月: a number or an ordinal keeps yi1.
            if (!prev.empty() && numeral(prev.front().code)) continue;
            if (!nextBig && !next.empty() && numeral(next.front().code)) continue;
            if (nextChar == "月" || nextChar == "號") continue;
        }
        // Uses the next syllable's tone from the dictionary, which this pass leaves untouched, not
        // the spoken one.
        const int after = citedTone(dictionary_, nextChar, out.syllables[i + 1]);
        if (after == 0) {
            out.doubts.push_back({s.offset, s.size, "the tone of " + spokenChar[i] + " before " + nextChar + " is not known"});
            continue;
        }
        // Before a fourth tone the result is 2, otherwise 4. So 一個 is yi2 and 一天 (tian1) is yi4;
        // 不是 is bu2, and 不 before other tones comes out as bu4 again.
        s.tone = yi ? (after == 4 ? 2 : 4) : (after == 4 ? 2 : 4);
        s.pinyin = withTone(s.pinyin, s.tone);
    }

    // Spoken text, and zhuyin.
    size_t next = 0;  // the next syllable not yet written
    // Writes the syllables that begin before the given byte, with one space between them. This
    // relies on the syllables being in text order.
    auto writeSyllables = [&](size_t until) {
        while (next < out.syllables.size() && out.syllables[next].offset < until) {
            if (!out.speechText.empty() && out.speechText.back() != ' ') out.speechText += ' ';
            out.speechText += out.syllables[next].pinyin;
            ++next;
        }
    };
    for (size_t c = 0; c < n; ++c) {
        // Offset + 1 takes in the syllables that begin at this character. A number is therefore
        // written whole at its first digit, and its other digits add nothing.
        writeSyllables(cs[c].offset + 1);
        // The space before a mark is removed so that the mark sits on the last syllable: "hao3"
        // and ， give "hao3, ". Marks before anything has been written are dropped.
        if (const std::string pause = asciiPause(cs[c].code); !pause.empty()) {
            while (!out.speechText.empty() && out.speechText.back() == ' ') out.speechText.pop_back();
            if (!out.speechText.empty()) out.speechText += pause;
        } else if (unread.count(cs[c].offset)) {
            // The voice's own reading, which may be none.
            if (!out.speechText.empty() && out.speechText.back() != ' ') out.speechText += ' ';
            out.speechText += utf8(cs[c].code);
        } else if (!isHan(cs[c].code) && !isDigit(cs[c].code) && cs[c].code < 0x3000) {
            // Latin letters and the like, for the voice to spell.
            if (cs[c].code == ' ' || cs[c].code == '\t' || cs[c].code == '\n') {
                if (!out.speechText.empty() && out.speechText.back() != ' ') out.speechText += ' ';
            } else {
                // Sets a space where letters follow a syllable, but not between letters, so a word
                // stays whole: 我 then "app" gives "wo3 app".
                if (next > 0 && !out.speechText.empty() && out.speechText.back() != ' ' &&
                    (c == 0 || isHan(cs[c - 1].code) || isDigit(cs[c - 1].code)))
                    out.speechText += ' ';
                out.speechText += utf8(cs[c].code);
            }
        }
    }
    writeSyllables(SIZE_MAX);
    while (!out.speechText.empty() && out.speechText.back() == ' ') out.speechText.pop_back();
    // Has to come after the tone changes, since zhuyin is made from the spoken pinyin.
    for (Syllable& s : out.syllables) s.zhuyin = zhuyinOf(s.pinyin);
    // Missing readings were noted while cutting and unknown tones afterwards; sorting puts both
    // into text order, and doubts at the same offset keep the order they were found in.
    std::stable_sort(out.doubts.begin(), out.doubts.end(), [](const ReadingDoubt& a, const ReadingDoubt& b) { return a.offset < b.offset; });
    return out;
}

}  // namespace zy
