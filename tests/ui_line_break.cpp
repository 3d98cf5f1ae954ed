/*
 * Tests breakLines on chosen examples, on malformed bytes and on the texts found in the content
 * folders. The helpers give it a fixed measure of width, so the expected breaks don't depend on a
 * font. Lines come back as byte ranges of the source text, and the tests cut the text with these
 * ranges to see what each line holds and what was dropped between two lines.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ui/LineBreak.h"

namespace zy {
namespace {

namespace fs = std::filesystem;

// A full-width character is one em wide, anything else half of one: a monospaced stand-in for
// the Chinese face.
std::vector<char32_t> codePoints(std::string_view s) {
    // Decodes without validating, because it is also fed broken bytes. A step moves on by at least
    // one byte, so the loop ends on any input.
    std::vector<char32_t> out;
    for (size_t i = 0; i < s.size();) {
        const unsigned char b = static_cast<unsigned char>(s[i]);
        // The lead byte gives the length. For 一, the bytes E4 B8 80, n is 3 and c starts as 4;
        // adding six bits from each following byte gives 0x138 and then 0x4E00.
        const size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        char32_t c = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
        // The bound on i + k keeps a sequence cut off at the end of the text from reading past it.
        for (size_t k = 1; k < n && i + k < s.size(); ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out.push_back(c);
        i += n;
    }
    return out;
}
float ems(std::string_view s) {
    // Zhuyin letters fall in the wide range and count 1, while a tone mark such as ˊ and a space
    // count 0.5, so ㄧㄣˊ is 2.5 wide. The range 0xFF61 to 0xFFDC is taken out because its
    // characters are half-width forms.
    float w = 0;
    for (char32_t c : codePoints(s)) w += (c >= 0x2E80 && c < 0xFFF0 && !(c >= 0xFF61 && c <= 0xFFDC)) ? 1.0f : 0.5f;
    return w;
}

// Puts a bar between lines. Characters that belong to no line, such as a space at a break, are
// missing from the result, and a blank line shows as two bars in a row.
std::string joined(std::string_view text, const std::vector<TextLine>& lines) {
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i) out += "|";
        out += text.substr(lines[i].begin, lines[i].end - lines[i].begin);
    }
    return out;
}

// Lines from the content, where the game used to break them as no Chinese typesetter would.
TEST(LineBreak, BreaksLinesOfTheContentAsChineseTypographyDoes) {
    // Widths are in ems. In the first row the text up to the bracket is 21 wide and the bracket
    // would still fit in 22, yet it moves down with 星期天. In the ㄍㄨㄥㄔㄜ row two letters make 2 and a
    // third would make 3, over 2.5, so the syllable is cut.
    struct Case {
        const char* text;
        float width;
        const char* lines;
        const char* why;
    } cases[] = {
        {"一個星期有七天：星期一到星期六，還有星期日（星期天）。", 22, "一個星期有七天：星期一到星期六，還有星期日|（星期天）。",
         "an opening bracket goes down with what it opens"},
        {"還有星期日（星期天）。", 10, "還有星期日（星|期天）。",
         "closing punctuation never starts a line, and the last line is more than one character"},
        {"公車（gōngchē，ㄍㄨㄥ ㄔㄜ）：我每天坐公車上學。", 9.5f, "公車（gōngchē，|ㄍㄨㄥ ㄔㄜ）：我每|天坐公車上學。",
         "a zhuyin syllable and a pinyin word stay whole"},
        {"我去銀行（ㄧㄣˊ ㄏㄤˊ）", 7.5f, "我去銀行|（ㄧㄣˊ ㄏㄤˊ）",
         "a word's zhuyin stays on one line"},
        {"哪一個詞的意思跟「高興」最接近？", 15, "哪一個詞的意思跟「高興」最|接近？", "no last line of one character"},
        {"Check the internet connection,\nor ask your teacher", 10, "Check the internet|connection,|or ask your teacher",
         "English breaks between words, and the text's line break starts a line"},
        {"ㄍㄨㄥㄔㄜ", 2.5f, "ㄍㄨ|ㄥㄔ|ㄜ", "a piece that fits nowhere is cut, not lost"},
        {"一二\n\n三\n", 5, "一二||三|", "a blank line stays blank"},
        {"一二三\n四五\n", 1, "一二三|四五|", "without wrapping only the text's line breaks count"},
    };
    // Bytes that are no UTF-8 (a downloaded bank may hold them) are broken around, not a crash.
    for (const char* junk : {"\xff\xef\xff\xff", "一二\xef\xff", "一\xff\xff二三四五", "\xe5\x20\x6b一二", "\xc0\x80一二三", "\xed\xa0\x80一二", "\xf4\x90\x80\x80一"}) {
        // The texts are given as they are, with a narrow width that forces breaks among the bad
        // bytes. The last line has to end at the last byte of the text.
        const std::vector<TextLine> lines = breakLines(junk, 2, ems);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back().end, std::string_view(junk).size()) << "nothing lost";
    }
    for (const Case& c : cases) {
        // The wording of why switches wrapping off, so rephrasing that row's explanation would
        // change what it tests.
        const bool wrap = std::string_view(c.why).find("without wrapping") == std::string_view::npos;
        const std::vector<TextLine> lines = breakLines(c.text, c.width, ems, wrap);
        EXPECT_EQ(joined(c.text, lines), c.lines) << c.why;
        // The reported width must belong to the line's own range, without a space dropped at the
        // break.
        for (const TextLine& l : lines)
            EXPECT_FLOAT_EQ(l.width, ems(std::string_view(c.text).substr(l.begin, l.end - l.begin))) << c.text;
    }
}

// Every question, answer and follow-up of the banks and scenes, at the widths of a phone and a
// wide window: no opener ends a line, no closer starts one, no zhuyin syllable is split, nothing
// is lost and every line fits.
TEST(LineBreak, NoLineOfTheContentBreaksAgainstTheRules) {
    std::vector<std::string> texts;
    // Both patterns work on bytes. They keep a text only if it holds a byte from E4 to E9, the
    // lead bytes of the common Chinese characters in UTF-8.
    const std::regex xmlText(">([^<>]*[\\xE4-\\xE9][^<>]*)<");
    const std::regex yamlText("(?:question|followup|answer|text): ([^{}\\n]*[\\xE4-\\xE9][^{}\\n]*)");
    for (const char* dir : {"banks", "scenes"}) {
        for (const auto& entry : fs::directory_iterator(fs::path(ZIYOU_CONTENT_DIR) / dir)) {
            std::ifstream in(entry.path(), std::ios::binary);
            std::stringstream ss;
            ss << in.rdbuf();
            const std::string s = ss.str();
            const std::regex& re = entry.path().extension() == ".xml" ? xmlText : yamlText;
            // The iterator refers to s and re, so both must outlive the loop; the captured text is
            // copied out.
            for (std::sregex_iterator it(s.begin(), s.end(), re), end; it != end; ++it) texts.push_back((*it)[1]);
        }
    }
    // Guards against passing on nothing, for instance when the patterns no longer match the files.
    ASSERT_GT(texts.size(), 500u);
    size_t broken = 0;
    for (const std::string& text : texts) {
        for (float width : {7.0f, 11.0f, 16.0f, 24.0f}) {
            const std::vector<TextLine> lines = breakLines(text, width, ems);
            std::string rest;
            for (size_t i = 0; i < lines.size(); ++i) {
                const std::string_view line = std::string_view(text).substr(lines[i].begin, lines[i].end - lines[i].begin);
                rest += line;
                const std::vector<char32_t> cps = codePoints(line);
                // A blank line has no first or last character to check, and front or back on the
                // empty vector would be undefined.
                if (cps.empty()) continue;
                EXPECT_LE(lines[i].width, width) << text << " at " << width << ": " << line;
                if (i + 1 < lines.size()) {
                    EXPECT_FALSE(isLineOpener(cps.back())) << text << " at " << width << ": " << line;
                    const std::vector<char32_t> next = codePoints(
                        std::string_view(text).substr(lines[i + 1].begin, lines[i + 1].end - lines[i + 1].begin));
                    // A word's reading, its syllables written apart, stays whole where a line holds it.
                    if (!next.empty() && (lines[i].end == lines[i + 1].begin || width >= 16)) {
                        EXPECT_FALSE(isZhuyin(cps.back()) && isZhuyin(next.front())) << text << " at " << width << ": " << line;
                    }
                    ++broken;
                }
                if (i > 0) {
                    EXPECT_FALSE(isLineCloser(cps.front())) << text << " at " << width << ": " << line;
                }
            }
            // Spaces and line breaks may vanish at a break, so both sides are compared without
            // them. Anything else lost or repeated shows up as a difference.
            std::string whole;
            for (char ch : text)
                if (ch != ' ' && ch != '\n' && ch != '\r') whole += ch;
            std::string got;
            for (char ch : rest)
                if (ch != ' ') got += ch;
            EXPECT_EQ(got, whole) << "lost or doubled text at " << width;
        }
    }
    // The rules between two lines are tested only where a text breaks, so enough breaks must have
    // happened.
    EXPECT_GT(broken, 500u) << "the widths break the texts often";
}

}  // namespace
}  // namespace zy
