/*
 * Replaces listed words in a text with their pinyin before it is spoken. Parsing turns `word =
 * reading` lines into a map from word to normalised syllables, and reports bad lines as problems
 * instead of stopping. Segmentation then cuts a text into listed words and single characters,
 * looking each candidate up in that map, and applying the lexicon rewrites the text from those
 * matches. Matches point into the map's strings, so they depend on the entries staying as they
 * are.
 */
#include "platform/reading/PinyinLexicon.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>

#include "platform/core/Log.h"

namespace zy {
namespace {

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// Continuation and invalid lead bytes count as one byte, so a scan over malformed text still moves
// forward.
size_t utf8Length(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead >> 5) == 0x6) return 2;
    if ((lead >> 4) == 0xe) return 3;
    if ((lead >> 3) == 0x1e) return 4;
    return 1;
}

}  // namespace

bool PinyinLexicon::isSyllable(std::string_view s) {
    if (s.size() < 2) return false;
    char tone = s.back();
    if (tone < '1' || tone > '5') return false;
    std::string_view letters = s.substr(0, s.size() - 1);
    for (size_t i = 0; i < letters.size();) {
        // "ü" takes two bytes in UTF-8, both outside a-z, so it has to be recognised before the
        // single-letter test.
        if (letters.compare(i, 2, "ü") == 0) {
            i += 2;
            continue;
        }
        if (letters[i] < 'a' || letters[i] > 'z') return false;
        ++i;
    }
    return true;
}

void PinyinLexicon::parse(std::string_view text, std::vector<Problem>& problems) {
    int lineNo = 0;
    while (!text.empty()) {
        ++lineNo;
        size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
        // The comment is cut off before the line is split, so neither a word nor a reading can
        // contain '#'.
        if (size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        line = trim(line);
        if (line.empty()) continue;
        size_t eq = line.find('=');
        if (eq == std::string_view::npos) {
            problems.push_back({lineNo, "expected `word = pin1 yin1`"});
            continue;
        }
        std::string_view word = trim(line.substr(0, eq)), reading = trim(line.substr(eq + 1));
        if (word.empty() || word.find_first_of(" \t") != std::string_view::npos) {
            problems.push_back({lineNo, "the word must be one run of characters without spaces"});
            continue;
        }
        std::string normalised;
        bool ok = !reading.empty();
        // A trailing `!`: the dictionary reads the word otherwise, and this reading is meant.
        const bool meant = reading.size() > 1 && reading.back() == '!';
        // Trimmed again because `ci2 !` leaves a space behind, and `* !` must still equal "*"
        // below.
        if (meant) reading = trim(reading.substr(0, reading.size() - 1));
        if (reading == "*") reading = {};  // read by the engine itself: no syllables to check
        std::istringstream syllables{std::string(reading)};
        for (std::string syl; syllables >> syl;) {
            if (!isSyllable(syl)) {
                problems.push_back({lineNo, "'" + syl + "' is not a pinyin syllable with a tone digit 1-5"});
                ok = false;
                break;
            }
            if (!normalised.empty()) normalised += ' ';
            normalised += syl;
        }
        if (!ok) {
            // Still empty here means nothing followed '='. A `*` reading is emptied too but leaves
            // ok true, so it is stored with an empty string.
            if (reading.empty()) problems.push_back({lineNo, "no pinyin after '='"});
            continue;
        }
        // The mark follows the latest entry: repeating a word without `!` clears it.
        if (meant) meant_.insert(std::string(word));
        else meant_.erase(std::string(word));
        auto [it, added] = entries_.insert_or_assign(std::string(word), normalised);
        if (!added) problems.push_back({lineNo, "'" + std::string(word) + "' is listed twice; this entry wins"});
        longest_ = std::max(longest_, word.size());
    }
}

bool PinyinLexicon::loadFile(const std::filesystem::path& file) {
    // Speech goes on without the lexicon whatever this file holds.
    try {
        std::ifstream in(file, std::ios::binary);
        if (!in) return false;
        std::stringstream text;
        text << in.rdbuf();
        std::vector<Problem> problems;
        parse(text.str(), problems);
        for (auto& p : problems) Log::warning(file.string() + ":" + std::to_string(p.line) + ": " + p.message);
        return true;
    } catch (const std::exception& e) {
        // An exception can come after some entries were stored, so everything is dropped,
        // including entries from earlier parses.
        entries_.clear();
        meant_.clear();
        longest_ = 0;
        Log::error(file.string() + ": cannot be read, speech goes on without it: " + e.what());
        return false;
    }
}

const std::string* PinyinLexicon::find(std::string_view word) const {
    auto it = entries_.find(word);
    return it == entries_.end() ? nullptr : &it->second;
}

std::vector<PinyinLexicon::Match> PinyinLexicon::segment(std::string_view text) const {
    std::vector<Match> out;
    if (entries_.empty() || text.empty()) return out;
    std::vector<size_t> at;  // where each character starts, then the end
    for (size_t i = 0; i < text.size(); i += std::min(utf8Length(static_cast<unsigned char>(text[i])), text.size() - i))
        at.push_back(i);
    const size_t n = at.size();
    at.push_back(text.size());
    // From the end backwards: the fewest pieces the rest of the text is cut into, and the first piece
    // of that cutting. A longest match taken greedily would cut 好學生 into 好學 and 生.
    std::vector<size_t> pieces(n + 1, 0), next(n, 0);
    std::vector<const std::string*> reading(n, nullptr);
    for (size_t k = n; k-- > 0;) {
        pieces[k] = SIZE_MAX;
        // Only boundaries within longest_ bytes of the start can end a listed word. The max below
        // keeps the single character as a candidate even when it is longer than that.
        const auto beyond = std::upper_bound(at.begin() + static_cast<std::ptrdiff_t>(k) + 1, at.end(), at[k] + longest_);
        const size_t last = std::max(k + 1, static_cast<size_t>(beyond - at.begin()) - 1);
        for (size_t j = last; j > k; --j) {
            const std::string* hit = find(text.substr(at[k], at[j] - at[k]));
            if (!hit && j > k + 1) continue;
            // Longer pieces are tried first and only a strictly smaller count replaces them, so
            // ties keep the longer first piece. With AB and BCD listed, ABCD at k = 0 gives 3
            // pieces through AB, then 2 through A, so it is cut A, BCD. The single character is
            // never skipped, so next[k] always lies beyond k.
            if (1 + pieces[j] < pieces[k]) pieces[k] = 1 + pieces[j], next[k] = j, reading[k] = hit;
        }
    }
    for (size_t k = 0; k < n; k = next[k])
        if (reading[k]) out.push_back({at[k], at[next[k]] - at[k], reading[k]});
    return out;
}

// Unlisted text and `*` words are copied unchanged. With 甲 = jia3, "x甲y" becomes "x jia3 y".
std::string PinyinLexicon::apply(std::string_view text) const {
    std::vector<Match> words = segment(text);
    if (words.empty()) return std::string(text);
    std::string out;
    bool lastWasPinyin = false;
    auto plain = [&](std::string_view s) {
        // An empty gap between adjacent words must not reset lastWasPinyin.
        if (s.empty()) return;
        if (lastWasPinyin && s.front() != ' ') out += ' ';
        lastWasPinyin = false;
        out.append(s);
    };
    size_t i = 0;
    for (const Match& m : words) {
        plain(text.substr(i, m.offset - i));
        i = m.offset + m.size;
        if (m.reading->empty()) {
            plain(text.substr(m.offset, m.size));
            continue;
        }
        if (!out.empty() && out.back() != ' ') out += ' ';
        out += *m.reading;
        lastWasPinyin = true;
    }
    plain(text.substr(i));
    return out;
}

}  // namespace zy
