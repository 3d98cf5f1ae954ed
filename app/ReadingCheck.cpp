/*
 * Compares the readings the engine gives with the Taiwan dictionary and with zhuyin written into
 * the texts, and lists the readings of the whole content. Each check reads its text through the
 * engine and matches words, syllables and characters by their byte offsets in that text.
 * Disagreements come back as findings placed at such an offset. runReadings loads an engine of its
 * own, while a ReadingCheck borrows one that must outlive it.
 */
#include "app/ReadingCheck.h"

#include <algorithm>
#include <ostream>
#include <sstream>

#include "platform/core/Utf8.h"

namespace zy {
namespace {

// One code point with the place and length of its UTF-8 bytes, so that code can count characters
// and still cut the original text by bytes.
struct Char {
    size_t offset, size;
    char32_t code;
};

std::vector<Char> decode(std::string_view s) {
    std::vector<Char> out;
    // utf8At sets n to the bytes it read before `i += n` uses it; the 0 is only a start value, and
    // a step of 0 would never end the loop.
    for (size_t i = 0, n = 0; i < s.size(); i += n) {
        char32_t c = utf8At(s, i, n);
        out.push_back({i, n, c});
    }
    return out;
}

// CJK ideographs with Extension A, the compatibility ideographs, and the supplementary plane 2.
// Punctuation and kana lie outside.
bool isHan(char32_t c) { return (c >= 0x3400 && c <= 0x9fff) || (c >= 0xf900 && c <= 0xfaff) || (c >= 0x20000 && c <= 0x2ffff); }
// The letters and the marks of the second, third, fourth and neutral tones. The first tone is
// normally written without a mark.
bool isBopomofo(char32_t c) { return (c >= 0x3105 && c <= 0x312f) || c == U'ˊ' || c == U'ˇ' || c == U'ˋ' || c == U'˙'; }

// Joins up to count syllables from index from with spaces; a range past the end is cut short.
std::string syllablesOf(const Reading& r, size_t from, size_t count, bool zhuyin) {
    std::string out;
    for (size_t i = from; i < from + count && i < r.syllables.size(); ++i)
        out += (out.empty() ? "" : " ") + (zhuyin ? r.syllables[i].zhuyin : r.syllables[i].pinyin);
    return out;
}

// A syllable compared without the changes of 一 and 不, which the lexicon writes as spoken.
std::string cited(const std::string& character, const std::string& syllable) {
    // yi2 and yi4 both become yi1, so a tone changed by the next word is not taken for a different
    // reading. For 不, bu2 becomes bu4 but a neutral bu5 is kept, and spoken deals with it.
    if (character == "一" && syllable.rfind("yi", 0) == 0 && syllable.size() == 3) return "yi1";
    if (character == "不" && syllable.rfind("bu", 0) == 0 && syllable.size() == 3 && syllable.back() != '5') return "bu4";
    return syllable;
}

}  // namespace

std::vector<std::pair<size_t, size_t>> ReadingCheck::wholeWords(std::string_view text) const {
    std::vector<std::pair<size_t, size_t>> out;
    const Reading r = engine_.read(text);
    // Words whose reading came from any other source are left out, since they settle nothing about
    // a polyphone.
    for (const ReadingWord& w : r.words)
        if (w.source == Syllable::Source::Lexicon || w.source == Syllable::Source::Word) out.emplace_back(w.offset, w.size);
    return out;
}

std::vector<TextFinding> ReadingCheck::spoken(std::string_view text) const {
    std::vector<TextFinding> out;
    const Reading r = engine_.read(text);
    for (const ReadingDoubt& d : r.doubts)
        out.push_back({d.offset, "spoken " + markIn(text, d.offset, d.size) + ": " + d.message, false});
    const TaiwanDictionary& dict = engine_.dictionary();
    for (const ReadingWord& w : r.words) {
        // Only lexicon words are compared, because only they can depart from the dictionary by a
        // hand-written entry.
        if (w.source != Syllable::Source::Lexicon) continue;
        const std::string word(text.substr(w.offset, w.size));
        if (engine_.lexicon().meant(word)) continue;
        const std::vector<Char> cs = decode(word);
        // The comparison pairs character i with syllable i, so a word whose counts differ cannot
        // be compared.
        if (cs.size() != w.syllables) continue;
        // A single character has no word entry looked up; it is judged by its character readings
        // alone.
        const std::vector<std::string>* reading = cs.size() > 1 ? dict.word(word) : nullptr;
        std::string ours, theirs;
        bool differs = false;
        for (size_t i = 0; i < cs.size(); ++i) {
            const std::string c = word.substr(cs[i].offset, cs[i].size);
            const std::string mine = cited(c, r.syllables[w.firstSyllable + i].pinyin);
            ours += (i ? " " : "") + mine;
            // When neither the word nor the character is in the dictionary, ref falls back to mine
            // and no difference can arise.
            const std::vector<std::string>* all = dict.character(c);
            // Without the word in the dictionary, any reading of its character will do.
            const std::string ref = reading ? (*reading)[i] : all ? all->front() : mine;
            theirs += (i ? " " : "") + ref;
            if (mine == ref) continue;
            // The lexicon's neutral tones stand: the dictionary gives most words in full tones.
            if (mine.back() == '5' && mine.substr(0, mine.size() - 1) == ref.substr(0, ref.size() - 1)) continue;
            // With only character readings to go by, ref is merely the first of them, so a match
            // with a later one is accepted too.
            if (!reading && all && std::find(all->begin(), all->end(), mine) != all->end()) continue;
            differs = true;
        }
        // One finding for the word, with both full readings, however many syllables differ.
        if (differs)
            out.push_back({w.offset, "spoken " + markIn(text, w.offset, w.size) + ": the lexicon reads " + word + " " + ours +
                                         ", the Taiwan dictionary " + theirs + " (write `" + word + " = … !` in the lexicon if the lexicon is right)",
                           false});
    }
    return out;
}

std::vector<TextFinding> ReadingCheck::unread(std::string_view text) const {
    std::vector<TextFinding> out;
    const Reading r = engine_.read(text);
    // s never goes back: characters and syllables both run in text order, so one pass over each is
    // enough.
    size_t s = 0;
    for (const Char& c : decode(text)) {
        if (!isHan(c.code)) continue;
        while (s < r.syllables.size() && r.syllables[s].offset + r.syllables[s].size <= c.offset) ++s;
        // The skipped syllables all end at or before c, so the current one covers c exactly when
        // it starts no later than c.
        const bool read = s < r.syllables.size() && r.syllables[s].offset <= c.offset;
        if (!read)
            out.push_back({c.offset, "shown " + markIn(text, c.offset, c.size) + ": no reading is known, so it is shown without 注音 or 拼音",
                           false});
    }
    return out;
}

std::vector<TextFinding> ReadingCheck::annotated(std::string_view text) const {
    std::vector<TextFinding> out;
    const std::vector<Char> cs = decode(text);
    for (size_t open = 0; open < cs.size(); ++open) {
        if (cs[open].code != U'（' && cs[open].code != U'(') continue;
        size_t close = open + 1;
        while (close < cs.size() && cs[close].code != U'）' && cs[close].code != U')') ++close;
        // No closing bracket follows this one, so none follows any later one either.
        if (close == cs.size()) break;
        // The zhuyin: after the last comma inside the brackets.
        size_t from = open + 1;
        // In （shúshu，ㄕㄨˊ ˙ㄕㄨ） this leaves the two zhuyin syllables. Without a comma the whole
        // content is taken.
        for (size_t k = open + 1; k < close; ++k)
            if (cs[k].code == U'，' || cs[k].code == U',') from = k + 1;
        std::vector<std::string> syllables;
        std::string one;
        bool onlyZhuyin = from < close;
        for (size_t k = from; k < close; ++k) {
            if (cs[k].code == ' ' || cs[k].code == U'　') {
                if (!one.empty()) syllables.push_back(one), one.clear();
            } else if (isBopomofo(cs[k].code)) {
                one += text.substr(cs[k].offset, cs[k].size);
            } else {
                // Any other character makes this an ordinary remark in brackets, which is skipped
                // below.
                onlyZhuyin = false;
            }
        }
        if (!one.empty()) syllables.push_back(one);
        if (!onlyZhuyin || syllables.empty()) continue;
        // The word before: as many characters as the zhuyin has syllables, past its pinyin.
        size_t end = open;
        while (end > 0 && !isHan(cs[end - 1].code) && cs[end - 1].code < 0x2e80) --end;
        // Taking no more characters than syllables finds 叔叔 in 我的叔叔（ㄕㄨˊ ˙ㄕㄨ）, not the words before
        // it.
        size_t start = end;
        while (start > 0 && isHan(cs[start - 1].code) && end - start < syllables.size()) --start;
        // Too few characters stand before the bracket, so the zhuyin cannot be matched to them one
        // by one.
        if (end - start != syllables.size()) continue;
        const size_t off = cs[start].offset, size = cs[end - 1].offset + cs[end - 1].size - off;
        // Compared as spoken (一 changed) or as cited.
        const Reading r = engine_.read(text.substr(off, size));
        if (r.syllables.size() != syllables.size()) continue;
        std::string written, spoken, citedZhuyin;
        for (size_t i = 0; i < syllables.size(); ++i) {
            written += (i ? " " : "") + syllables[i];
            const Syllable& s = r.syllables[i];
            spoken += (i ? " " : "") + s.zhuyin;
            std::string p = s.pinyin;
            // The last character of the pinyin is its tone digit: yi2 with a dictionaryTone of 1
            // becomes yi1.
            p.back() = static_cast<char>('0' + s.dictionaryTone);
            // A character cited alone takes a full tone (個 ㄍㄜˋ, read ˙ㄍㄜ after a numeral).
            if (syllables.size() == 1 && s.dictionaryTone == 5)
                if (const auto* all = engine_.dictionary().character(std::string(text.substr(off, size))))
                    for (const std::string& r : *all)
                        if (toneOf(r) != 5) {
                            p = r;
                            break;
                        }
            citedZhuyin += (i ? " " : "") + zhuyinOf(p);
        }
        // Either form is accepted, but only as a whole: an annotation that mixes a spoken and a
        // cited syllable matches neither if the two forms differ in both places.
        if (written != spoken && written != citedZhuyin)
            out.push_back({off, markIn(text, off, size) + ": the zhuyin " + written + " is not how the voice reads " +
                                    std::string(text.substr(off, size)) + ": " + spoken,
                           false});
    }
    return out;
}

int runReadings(const std::filesystem::path& contentRoot, std::ostream& out) {
    ReadingEngine engine;
    engine.load(contentRoot / "speech" / "lexicon.txt", contentRoot / "speech" / "dictionary.txt");
    for (const SpokenText& t : spokenTexts(contentRoot)) {
        const Reading r = engine.read(t.text);
        std::string flat = t.text;
        // A line break or tab inside the text would break the one-line, tab-separated row.
        std::replace(flat.begin(), flat.end(), '\n', ' ');
        std::replace(flat.begin(), flat.end(), '\t', ' ');
        out << t.file << ':' << t.line << '\t' << flat << '\t' << r.speechText << '\t'
            << syllablesOf(r, 0, r.syllables.size(), true) << '\t' << engine.lexicon().apply(t.text) << '\n';
    }
    return 0;
}

}  // namespace zy
