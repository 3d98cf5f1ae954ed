/*
 * Checks Chinese text against Taiwan usage, and text meant for a voice for characters whose
 * reading is not settled. Text is decoded into characters that keep their byte offsets, so lookups
 * work on characters while findings point at bytes. TaiwanWriting::loadTables builds the character
 * and word maps from OpenCC's tables; parseMainlandWords then adds to or removes from the word
 * map, and has to come after because loading clears that map. Polyphones stands apart: parse fills
 * its entries, which cutByLexicon and check compare with a PinyinLexicon. Both check methods only
 * read what was loaded before.
 */
#include "app/WrittenChinese.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <sstream>
#include <unordered_set>

#include "app/OpenccTables.h"
#include "platform/backends/SharedLibrary.h"
#include "platform/reading/PinyinLexicon.h"

namespace zy {
namespace {

namespace fs = std::filesystem;

// One decoded character and the bytes it came from; offset + size is where the next one starts.
struct Char {
    char32_t code = 0;
    size_t offset = 0, size = 0;
};

// Invalid bytes come out as U+FFFD, one byte each, so offsets always move on.
std::vector<Char> decode(std::string_view s) {
    std::vector<Char> out;
    for (size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        // The top bits of the first byte give the length: 0xe5 >> 4 is 0xe, so three bytes. A
        // stray continuation byte such as 0x80 fits no pattern and gets 0, which marks it invalid.
        size_t n = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xe ? 3 : (b >> 3) == 0x1e ? 4 : 0;
        char32_t c = n == 1 ? b : n == 2 ? b & 0x1f : n == 3 ? b & 0x0f : b & 0x07;
        // Testing the length first keeps the loop below from reading past the end when the last
        // sequence is cut short.
        bool ok = n != 0 && i + n <= s.size();
        for (size_t k = 1; ok && k < n; ++k) {
            const auto cont = static_cast<unsigned char>(s[i + k]);
            ok = (cont >> 6) == 0x2;
            // Each continuation byte adds six bits: e5 8f aa goes 0x5, 0x14f, 0x53ea, which is 只.
            c = (c << 6) | (cont & 0x3f);
        }
        // Only one byte is given up, so a valid character right after a broken lead byte is still
        // found.
        if (!ok) c = 0xfffd, n = 1;
        out.push_back({c, i, n});
        i += n;
    }
    return out;
}

// Drops the offsets, so an index into the result counts characters, not bytes.
std::u32string codes(std::string_view s) {
    std::u32string out;
    for (const Char& c : decode(s)) out += c.code;
    return out;
}

// The reverse of decode; the limits are where 7, 11 and 16 bits of payload run out.
std::string utf8(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xc0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xe0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (c & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (c & 0x3f));
    }
    return out;
}

// The one character of s, or 0 when s is not one character.
char32_t single(std::string_view s) {
    std::vector<Char> cs = decode(s);
    return cs.size() == 1 ? cs[0].code : 0;
}

// '\r' goes as well, so a text with CRLF line ends parses like one with plain newlines.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

std::vector<std::string> tokens(std::string_view s) {
    std::vector<std::string> out;
    std::istringstream in{std::string(s)};
    for (std::string t; in >> t;) out.push_back(t);
    return out;
}

// Calls f(lineNumber, line) for each line with its comment cut off and trimmed, blank ones left out.
template <class F>
void eachLine(std::string_view text, F&& f) {
    int number = 0;
    while (!text.empty()) {
        // Counted before blank and comment lines are dropped, so f gets the line's real place in
        // the text.
        ++number;
        size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
        // Cutting before the trim also removes the spaces in front of the '#'. There is no escape,
        // so no entry can hold a '#'.
        if (size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        line = trim(line);
        if (!line.empty()) f(number, line);
    }
}

// The values keep the table's order; where one form has to be picked, the first is taken.
struct TableEntry {
    std::string key;
    std::vector<std::string> values;
};
using Table = std::vector<TableEntry>;

// OpenCC is read through a module of ours, opened on the first check: linked into the game, it and
// its trie library were two more libraries for every start-up to load.
ZiyouReadOpenccTable openccReader(std::string& error) {
    // Loading is tried once, in the initializer of read. A failure is not retried, so the reason
    // is kept here for later calls to report again.
    static std::string why;
    static const ZiyouReadOpenccTable read = [] {
        SharedLibrary lib(ZIYOU_OPENCC_MODULE);
        ZiyouReadOpenccTable fn = nullptr;
        lib.bind(fn, "ziyou_read_opencc_table");
        why = lib.error();
        return fn;
    }();
    if (!read) error = "OpenCC cannot be loaded (" + why + ")";
    return read;
}

bool readTable(const fs::path& file, Table& table, std::string& error) {
    ZiyouReadOpenccTable read = openccReader(error);
    if (!read) return false;
    // Zeroed so that a failed read which writes no reason still leaves a valid, empty string.
    char why[1024] = {0};
    // Without captures the lambda converts to a plain function pointer, so the table has to travel
    // through sink. Key and values are copied into strings, and the table keeps no pointer into
    // the reader's memory.
    auto add = [](void* sink, const char* key, const char* const* values, size_t count) {
        static_cast<Table*>(sink)->push_back({key, std::vector<std::string>(values, values + count)});
    };
    if (read(file.c_str(), &table, add, why, sizeof why)) return true;
    error = why;
    return false;
}

// The range is half open: covers(3, 6, 8) holds, covers(3, 6, 9) does not.
bool covers(size_t start, size_t size, size_t offset) { return start <= offset && offset < start + size; }

// Whether word occurs in text over the byte at offset. UTF-8 never matches inside a character.
bool wordOver(std::string_view text, std::string_view word, size_t offset) {
    if (word.empty()) return false;
    // Moving on by one byte instead of the word's length also tries overlapping occurrences. Once
    // p is past offset, no later one can cover it.
    for (size_t p = text.find(word); p != std::string_view::npos && p <= offset; p = text.find(word, p + 1))
        if (covers(p, word.size(), offset)) return true;
    return false;
}

}  // namespace

fs::path openccTables() { return ZIYOU_OPENCC_TABLES; }

// Quotes the bytes at offset between 【】 with up to four characters on each side, and "…" where
// text was cut. For "abcdefghij" with offset 5 and size 1, from is 1 and to is 10, which gives
// "…bcde【f】ghij".
std::string markIn(std::string_view text, size_t offset, size_t size) {
    constexpr size_t kAround = 4;
    std::vector<Char> cs = decode(text);
    size_t first = 0;
    while (first < cs.size() && cs[first].offset < offset) ++first;
    size_t last = first;
    while (last < cs.size() && cs[last].offset < offset + size) ++last;
    const size_t from = first > kAround ? first - kAround : 0, to = std::min(cs.size(), last + kAround);
    auto piece = [&](size_t a, size_t b) {
        // a equals cs.size() when the marked part ends the text, and cs[a] would then be out of
        // range.
        if (a >= b) return std::string();
        size_t end = b < cs.size() ? cs[b].offset : text.size();
        return std::string(text.substr(cs[a].offset, end - cs[a].offset));
    };
    std::string out = (from > 0 ? "…" : "") + piece(from, first) + "【" + piece(first, last) + "】" + piece(last, to) +
                      (to < cs.size() ? "…" : "");
    // A bank's text keeps its line breaks and indentation; one space shows them well enough.
    std::string squeezed;
    for (char c : out) {
        const bool blank = c == ' ' || c == '\n' || c == '\t' || c == '\r';
        // A blank is dropped when the output already ends in a space, so a run of them shrinks to
        // one.
        if (!blank || squeezed.empty() || squeezed.back() != ' ') squeezed += blank ? ' ' : c;
    }
    return squeezed;
}

// All four tables are read before any member changes, so a failed read leaves the earlier state as
// it was.
bool TaiwanWriting::loadTables(const fs::path& dir, std::string& error) {
    Table st, ts, tw, phrases;
    if (!readTable(dir / "STCharacters.ocd2", st, error) || !readTable(dir / "TSCharacters.ocd2", ts, error) ||
        !readTable(dir / "TWVariants.ocd2", tw, error) || !readTable(dir / "TWPhrases.ocd2", phrases, error))
        return false;

    // A character is Simplified when OpenCC converts it to a Traditional form other than itself, and
    // Traditional when a table gives it as Traditional (OpenCC's form or Taiwan's). Only Simplified
    // and never Traditional is wrong: 只, 面, 干, 台 and 里 are both. TSCharacters also folds
    // Traditional variants (醣 to 糖), so its values tell nothing.
    std::unordered_set<char32_t> traditional;
    std::unordered_map<char32_t, std::vector<char32_t>> toTraditional;
    for (const TableEntry& e : st) {
        char32_t k = single(e.key);
        if (!k) continue;
        std::vector<char32_t>& forms = toTraditional[k];
        // Values of several characters give 0 and are passed over; the rest count as Traditional
        // and are kept as possible forms of k.
        for (const std::string& v : e.values)
            if (char32_t t = single(v)) traditional.insert(t), forms.push_back(t);
    }
    for (const TableEntry& e : ts)
        if (char32_t k = single(e.key)) traditional.insert(k);
    for (const TableEntry& e : tw) {
        // The first value is taken as Taiwan's form. Rows that map a character to itself are
        // skipped, so an entry in taiwanForm_ means a real change and check can report every hit.
        char32_t k = single(e.key), v = !e.values.empty() ? single(e.values.front()) : 0;
        if (!k || !v || k == v) continue;
        traditional.insert(v);
        taiwanForm_[k] = v;
    }
    simplifiedOnly_.clear();
    for (const auto& [c, forms] : toTraditional) {
        // A character listed among its own forms was put into traditional above, so it drops out
        // here.
        if (traditional.count(c) || forms.empty()) continue;
        std::vector<char32_t> shown;
        for (char32_t f : forms) {
            auto taiwan = taiwanForm_.find(f);
            char32_t t = taiwan == taiwanForm_.end() ? f : taiwan->second;
            // Two forms can lead to the same Taiwan form; it is shown once.
            if (std::find(shown.begin(), shown.end(), t) == shown.end()) shown.push_back(t);
        }
        std::string text;
        // Two forms X and Y come out as "X or Y", ready for the message in check.
        for (char32_t t : shown) text += (text.empty() ? "" : " or ") + utf8(t);
        simplifiedOnly_[c] = text;
    }
    words_.clear();
    for (const TableEntry& e : phrases) {
        const std::vector<std::string>& values = e.values;
        std::u32string key = codes(e.key);
        // A phrase that stands among its own values is accepted in Taiwan too, so it is no finding
        // even when other values differ. Single characters are left to the character maps.
        if (key.size() < 2 || values.empty() || std::find(values.begin(), values.end(), e.key) != values.end())
            continue;
        // The key is stored in Taiwan forms because check maps the text the same way before
        // comparing; a key left unmapped could never match where a character has another Taiwan
        // form.
        addWord(taiwanForms(key), values.front());
    }
    return true;
}

char32_t TaiwanWriting::taiwanForm(char32_t c) const {
    auto it = taiwanForm_.find(c);
    return it == taiwanForm_.end() ? c : it->second;
}

// Maps one character to one character, so length and positions stay the same and a word can be
// compared with the text index by index.
std::u32string TaiwanWriting::taiwanForms(std::u32string_view s) const {
    std::u32string out;
    for (char32_t c : s) out += taiwanForm(c);
    return out;
}

// Files the word under its first character, so word must not be empty. A word already there gets
// the new replacement, which lets a later line override OpenCC's entry without a duplicate.
void TaiwanWriting::addWord(std::u32string word, std::string taiwan) {
    std::vector<Word>& list = words_[word.front()];
    auto same = std::find_if(list.begin(), list.end(), [&](const Word& w) { return w.word == word; });
    if (same != list.end())
        same->taiwan = std::move(taiwan);
    else
        list.push_back({std::move(word), std::move(taiwan)});
}

// Lines take effect in order: `!詞` removes a word from the tables or from a line above, and a
// later `=` line can add it again. A bad line is reported and the rest are still read.
void TaiwanWriting::parseMainlandWords(std::string_view text, std::vector<DataProblem>& problems) {
    eachLine(text, [&](int number, std::string_view line) {
        if (line.front() == '!') {
            std::string_view shown = trim(line.substr(1));
            std::u32string word = taiwanForms(codes(shown));
            bool passed = false;
            // A bare '!' leaves word empty, and front() may not be called on it.
            if (auto it = word.empty() ? words_.end() : words_.find(word.front()); it != words_.end()) {
                auto hit = std::find_if(it->second.begin(), it->second.end(), [&](const Word& w) { return w.word == word; });
                if (hit != it->second.end()) it->second.erase(hit), passed = true;
            }
            // A miss counts as a problem only when loaded() holds; otherwise the word may be
            // absent just because the OpenCC words are.
            if (!passed && loaded())
                problems.push_back({number, "'" + std::string(shown) + "' is not a word OpenCC lists, so there is nothing to pass"});
            return;
        }
        size_t eq = line.find('=');
        std::string_view word = trim(line.substr(0, eq)), taiwan = eq == std::string_view::npos ? "" : trim(line.substr(eq + 1));
        // The Mainland side must be one word without spaces, while the Taiwan side may hold spaces
        // and even a further '=', since the first one splits the line.
        if (eq == std::string_view::npos || word.empty() || taiwan.empty() || tokens(word).size() != 1) {
            problems.push_back({number, "expected `大陸詞 = 臺灣詞` or `!詞`"});
            return;
        }
        std::u32string w = taiwanForms(codes(word));
        if (w.size() < 2) {
            problems.push_back({number, "a Mainland word has two characters or more"});
            return;
        }
        addWord(std::move(w), std::string(taiwan));
    });
}

// Gives the text loadTables prepared, or an empty string for a character that is not on the
// Simplified-only list.
std::string TaiwanWriting::traditionalOf(char32_t c) const {
    auto it = simplifiedOnly_.find(c);
    return it == simplifiedOnly_.end() ? std::string() : it->second;
}

// Goes over the text twice, first by character and then by word, so one place can have a finding
// of each kind.
std::vector<TextFinding> TaiwanWriting::check(std::string_view text) const {
    std::vector<TextFinding> out;
    std::vector<Char> cs = decode(text);
    for (const Char& c : cs) {
        if (auto s = simplifiedOnly_.find(c.code); s != simplifiedOnly_.end()) {
            out.push_back({c.offset, "the Simplified character " + utf8(c.code) + " in " + markIn(text, c.offset, c.size) +
                                         ": Taiwan writes " + s->second});
        } else if (auto t = taiwanForm_.find(c.code); t != taiwanForm_.end()) {
            out.push_back({c.offset, utf8(c.code) + " in " + markIn(text, c.offset, c.size) +
                                         " is not the form Taiwan writes: " + utf8(t->second), true});
        }
    }
    // Takes the longest word at each position and goes on after it, so word findings never
    // overlap. If words of two and three characters both match at 5, the longer wins and the
    // search resumes at 8.
    for (size_t i = 0; i < cs.size();) {
        auto list = words_.find(taiwanForm(cs[i].code));
        const Word* best = nullptr;
        if (list != words_.end()) {
            for (const Word& w : list->second) {
                // The length test has to come before the comparison, which would otherwise index
                // past the end of cs. Words no longer than the best so far cannot win and are
                // skipped.
                if (i + w.word.size() > cs.size() || (best && w.word.size() <= best->word.size())) continue;
                bool same = true;
                for (size_t k = 0; same && k < w.word.size(); ++k) same = taiwanForm(cs[i + k].code) == w.word[k];
                if (same) best = &w;
            }
        }
        if (!best) {
            ++i;
            continue;
        }
        // Measured in the source bytes so that the message quotes the word as written, not in its
        // Taiwan forms. Two three-byte characters at 6 and 9 give 9 + 3 - 6 = 6.
        const Char& end = cs[i + best->word.size() - 1];
        const size_t size = end.offset + end.size - cs[i].offset;
        out.push_back({cs[i].offset, "the Mainland word " + std::string(text.substr(cs[i].offset, size)) + " in " +
                                         markIn(text, cs[i].offset, size) + ": Taiwan says " + best->taiwan, true});
        i += best->word.size();
    }
    // Stable, so at equal offsets the character finding stays ahead of the word finding.
    std::stable_sort(out.begin(), out.end(), [](const TextFinding& a, const TextFinding& b) { return a.offset < b.offset; });
    return out;
}

// Each line becomes one entry. After '=' stand words that settle the character's reading; after
// '~' stand the exceptions to its usual reading.
void Polyphones::parse(std::string_view text, std::vector<DataProblem>& problems) {
    eachLine(text, [&](int number, std::string_view line) {
        // Whichever sign comes first decides the kind of entry.
        size_t sep = line.find_first_of("=~");
        if (sep == std::string_view::npos) {
            problems.push_back({number, "expected `字 readings = known words` or `字 readings ~ words read otherwise`"});
            return;
        }
        std::vector<std::string> head = tokens(line.substr(0, sep));
        char32_t c = head.empty() ? 0 : single(head.front());
        if (!c) {
            problems.push_back({number, "a line starts with the one character it is about"});
            return;
        }
        Entry e;
        e.character = head.front();
        for (size_t i = 1; i < head.size(); ++i) e.readings += (i > 1 ? ", " : "") + head[i];
        e.usualUnlessListed = line[sep] == '~';
        for (std::string& w : tokens(line.substr(sep + 1))) {
            // Only the unfit word is left out; the entry and its other words stay.
            if (w.find(e.character) == std::string::npos) {
                problems.push_back({number, "'" + w + "' is not a word that holds " + e.character});
                continue;
            }
            e.words.push_back(std::move(w));
            // Runs parallel to words: the same index gives the line that cutByLexicon reports.
            e.wordLines.push_back(number);
        }
        // emplace keeps the first entry for a character. It may have moved from e even when
        // nothing is inserted, so the message takes the character from head.
        if (!entries_.emplace(c, std::move(e)).second)
            problems.push_back({number, head.front() + " is listed already; this line is left out"});
    });
}

// Segments each listed word by itself and reports it when a shorter lexicon match holds the
// character. For a nine-byte word, a six-byte match around the character is reported, a nine-byte
// one is not. The first such match is enough for a word.
std::vector<DataProblem> Polyphones::cutByLexicon(const PinyinLexicon& lexicon) const {
    std::vector<DataProblem> out;
    for (const auto& [code, e] : entries_) {
        for (size_t i = 0; i < e.words.size(); ++i) {
            const std::string& w = e.words[i];
            for (const PinyinLexicon::Match& m : lexicon.segment(w)) {
                if (m.size == w.size() || std::string_view(w).substr(m.offset, m.size).find(e.character) == std::string_view::npos)
                    continue;
                out.push_back({e.wordLines[i], "the lexicon reads " + w.substr(m.offset, m.size) + " inside " + w +
                                                   ", so the voice does not read " + w + " whole: list `" + w +
                                                   (e.usualUnlessListed ? " = its pinyin`" : " = *`") + " in the lexicon"});
                break;
            }
        }
    }
    // entries_ is keyed by character, so the problems have to be put back into line order.
    std::sort(out.begin(), out.end(), [](const DataProblem& a, const DataProblem& b) { return a.line < b.line; });
    return out;
}

// Each pair in words is a byte offset and a byte size within spoken. A listed character is tested
// against the lexicon first, then these ranges, then the entry's own words, and the first that
// settles it ends the search.
std::vector<TextFinding> Polyphones::check(std::string_view spoken, const PinyinLexicon& lexicon,
                                           const std::vector<std::pair<size_t, size_t>>& words) const {
    std::vector<TextFinding> out;
    if (entries_.empty()) return out;
    const std::vector<PinyinLexicon::Match> listed = lexicon.segment(spoken);
    for (const Char& c : decode(spoken)) {
        auto it = entries_.find(c.code);
        if (it == entries_.end()) continue;
        const Entry& e = it->second;
        if (std::any_of(listed.begin(), listed.end(), [&](const auto& m) { return covers(m.offset, m.size, c.offset); }))
            continue;
        // A range no longer than the character says nothing about its reading: for a three-byte
        // character at 3, (0, 6) settles it and (3, 3) does not. Entries with '~' skip this test,
        // since being in a word does not rule out an exception.
        if (!e.usualUnlessListed &&
            std::any_of(words.begin(), words.end(), [&](const auto& w) { return w.second > c.size && covers(w.first, w.second, c.offset); }))
            continue;
        const std::string readings = e.readings.empty() ? "" : " (" + e.readings + ")";
        // The character itself as a word is a text of that character alone, such as a card.
        auto word = std::find_if(e.words.begin(), e.words.end(), [&](const std::string& w) {
            return w == e.character ? spoken == w : wordOver(spoken, w, c.offset);
        });
        // The two kinds report opposite results: with '~' a word that was found is the finding,
        // with '=' the lack of one is.
        if (e.usualUnlessListed) {
            if (word != e.words.end())
                out.push_back({c.offset, "spoken " + markIn(spoken, c.offset, c.size) + ": " + e.character + readings +
                                             " is not read the usual way in " + *word + ", and the lexicon does not list it", true});
        } else if (word == e.words.end()) {
            out.push_back({c.offset, "spoken " + markIn(spoken, c.offset, c.size) + ": the reading of " + e.character + readings +
                                         " is settled neither by the lexicon nor by a known word", true});
        }
    }
    return out;
}

}  // namespace zy
