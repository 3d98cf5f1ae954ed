/*
 * Checks the code that examines the game's Chinese texts, from single characters up to whole
 * content folders. TaiwanWriting looks for Simplified forms, variants and Mainland words, while
 * Polyphones looks for characters whose reading neither a PinyinLexicon nor a known word settles.
 * Both take their word lists through parse, which reports bad lines, and then return findings with
 * byte offsets from check. The last two tests run checkContent over prepared folders and compare
 * its problems, one by one and in order, with a table.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/WrittenChinese.h"
#include "platform/reading/PinyinLexicon.h"
#include "platform/backends/scene/SceneCheck.h"
#include "platform/core/Log.h"

namespace zy {
namespace {

namespace fs = std::filesystem;

const fs::path kTextContent = fs::path(ZIYOU_TEST_DATA) / "textcheck" / "content";

// Loads the OpenCC tables once, on first use, and shares them between tests. The result is const,
// so a test that adds words works on a copy. A failed load is reported by EXPECT, since the lambda
// has to return a value.
const TaiwanWriting& tables() {
    static const TaiwanWriting writing = [] {
        TaiwanWriting w;
        std::string error;
        EXPECT_TRUE(w.loadTables(openccTables(), error)) << error;
        return w;
    }();
    return writing;
}

// Characters that Traditional writes too must pass, however OpenCC converts them; only forms that
// exist in Simplified alone are wrong.
TEST(TaiwanWriting, OnlyCharactersThatAreSimplifiedAloneAreFlagged) {
    const TaiwanWriting& w = tables();
    ASSERT_TRUE(w.loaded());
    for (char32_t both : {U'只', U'隻', U'面', U'麵', U'干', U'乾', U'幹', U'台', U'臺', U'里', U'裡', U'后', U'後',
                          U'糖', U'查', U'教', U'累', U'峰', U'床', U'著', U'為', U'參'})
        EXPECT_EQ(w.traditionalOf(both), "") << static_cast<uint32_t>(both);
    struct Case {
        char32_t simplified;
        const char* traditional;  // a part of what is named
    };
    // 发 stands here twice because it has two Traditional forms, 發 and 髮, and the answer must name
    // both.
    const Case cases[] = {
        {U'为', "為"}, {U'学', "學"}, {U'车', "車"}, {U'发', "發"}, {U'发', "髮"}, {U'这', "這"}, {U'视', "視"},
    };
    for (const Case& c : cases) EXPECT_NE(w.traditionalOf(c.simplified).find(c.traditional), std::string::npos) << c.traditional;
}

TEST(TaiwanWriting, TextsAreCheckedForSimplifiedFormsVariantsAndMainlandWords) {
    // A copy, so that the words parsed below do not reach the other tests through the shared
    // tables.
    TaiwanWriting w = tables();
    std::vector<DataProblem> problems;
    w.parseMainlandWords("土豆 = 馬鈴薯\n!支持\n!沒有這個詞\n西瓜\n", problems);
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_EQ(problems[0].line, 3);
    EXPECT_EQ(problems[1].line, 4);

    struct Finding {
        size_t offset;
        const char* message;  // a part of it
        bool warning;
    };
    struct Case {
        const char* text;
        std::vector<Finding> findings;
    };
    // Offsets count bytes, and each of these characters takes three in UTF-8: in 我們学中文 the third
    // character starts at 6. Simplified characters are errors, while variants and Mainland words
    // are only warnings.
    const std::vector<Case> cases = {
        {"只有一隻貓在臺北的麵店裡，里長說台上太乾了", {}},
        {"我們学中文", {{6, "Taiwan writes 學", false}}},
        {"家裏", {{3, "Taiwan writes: 裡", true}}},
        {"我愛吃土豆", {{9, "Taiwan says 馬鈴薯", true}}},
        {"看視頻", {{3, "Taiwan says 影片", true}}},          // from OpenCC's table
        {"吃方便麵", {{3, "Taiwan says 泡麵", true}}},        // the table writes 方便麪
        {"我支持你", {}},                                     // passed by the data file
        {"视频", {{0, "視", false}, {3, "頻", false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<TextFinding> found = w.check(c.text);
        // Stops here when the counts differ, because the loop uses one index for both lists.
        ASSERT_EQ(found.size(), c.findings.size());
        for (size_t i = 0; i < found.size(); ++i) {
            EXPECT_EQ(found[i].offset, c.findings[i].offset);
            EXPECT_NE(found[i].message.find(c.findings[i].message), std::string::npos) << found[i].message;
            EXPECT_EQ(found[i].warning, c.findings[i].warning);
        }
    }
}

TEST(TaiwanWriting, MissingTablesAreSaidSo) {
    TaiwanWriting w;
    std::string error;
    EXPECT_FALSE(w.loadTables(kTextContent / "no-tables", error));
    EXPECT_NE(error.find("STCharacters.ocd2"), std::string::npos) << error;
    EXPECT_FALSE(w.loaded());
    // Without tables even a Simplified character gives no finding, so an empty result means
    // something only while loaded() is true.
    EXPECT_TRUE(w.check("为").empty());
}

TEST(Polyphones, AReadingIsSettledByTheLexiconOrAKnownWord) {
    PinyinLexicon lexicon;
    std::vector<PinyinLexicon::Problem> lexiconProblems;
    lexicon.parse("長大 = zhang3 da4\n目的 = mu4 di4\n好學 = hao4 xue2\n", lexiconProblems);
    ASSERT_TRUE(lexiconProblems.empty());
    Polyphones poly;
    std::vector<DataProblem> problems;
    poly.parse(
        "# 長 and 的\n"
        "長 cháng zhǎng = 長 很長\n"
        "的 de dí ~ 目的 的確\n"
        "好 hǎo hào = 好學生 好人\n"
        "為\n"
        "乾坤 = 乾\n"
        "長 = 長城\n"
        "乙 = 天空\n",
        problems);
    std::vector<int> lines;
    for (const DataProblem& p : problems) lines.push_back(p.line);
    EXPECT_EQ(lines, (std::vector<int>{5, 6, 7, 8}));

    struct Case {
        const char* text;
        std::vector<size_t> unsettled;  // byte offsets
    };
    // 長 alone is a known word, yet 長長 is reported at 0 and 3: a single character settles only a
    // text that consists of it. 目的地 passes because the lexicon reads 目的 inside it, and 他長大了很長
    // needs both sources, the lexicon for 長大 and the known word for 很長.
    const std::vector<Case> cases = {
        {"長頸鹿", {0}},        {"長大", {}},   {"很長", {}},   {"長", {}},        {"長長", {0, 3}},
        {"他長大了很長", {}},   {"我的書", {}}, {"的確", {0}}, {"目的地", {}},    {"長城", {0}},  // 長城 was left out
        {"好人好學", {}},       {"天很好", {6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<size_t> found;
        for (const TextFinding& f : poly.check(c.text, lexicon)) {
            found.push_back(f.offset);
            EXPECT_TRUE(f.warning);
        }
        EXPECT_EQ(found, c.unsettled);
    }

    std::vector<DataProblem> cut = poly.cutByLexicon(lexicon);
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_EQ(cut[0].line, 4);
    EXPECT_NE(cut[0].message.find("`好學生 = *`"), std::string::npos) << cut[0].message;
    // Listing the whole word, with * in place of a reading, settles the conflict.
    lexicon.parse("好學生 = *\n", lexiconProblems);
    EXPECT_TRUE(poly.cutByLexicon(lexicon).empty());
}

TEST(WrittenChinese, AFindingIsMarkedInItsText) {
    // The numbers are the byte offset and byte length of the finding: 6 and 3 mark the third
    // character. In the second text four characters are kept before the mark and the dropped one
    // becomes an ellipsis, while the three after it all fit. In the third the line break turns
    // into a space.
    EXPECT_EQ(markIn("爸爸媽媽", 6, 3), "爸爸【媽】媽");
    EXPECT_EQ(markIn("一二三四五六七八九十", 15, 6), "…二三四五【六七】八九十");
    EXPECT_EQ(markIn("牠是\n什麼", 7, 3), "牠是 【什】麼");
}

// A small content folder with one of each fault, each reported once where it is written.
TEST(ContentTextCheck, ScenesAndBanksAreReadAsTaiwanWritesAndReads) {
    LogCapture quiet;
    struct Expected {
        const char* file;
        int line;
        const char* message;  // a part of it
        bool warning;
    };
    const Expected expected[] = {
        {"Images/魚.svg", 0, "no level, bank or scene shows this picture", true},
        {"banks/Bank.xml", 4, "the Simplified character 这", false},
        {"banks/Bank.xml", 8, "the Simplified character 猫", false},
        {"banks/Bank.xml", 15, "the Simplified character 动", false},
        {"banks/Bank.xml", 15, "the reading of 長 (cháng, zhǎng) is settled neither", true},
        {"check/mainland-words.txt", 3, "'沒有這個詞' is not a word OpenCC lists", false},
        {"check/polyphones.txt", 3, "list `好學生 = *` in the lexicon", true},
        {"check/polyphones.txt", 4, "expected `字 readings = known words`", false},
        {"scenes/Kinds.scene.yaml", 9, "the word 高跟鞋 holds 鞋子 (line 7)", false},
        {"scenes/Pairs.scene.yaml", 9, "the first text 一本 is that of line 7 too", false},
        {"scenes/Pairs.scene.yaml", 10, "spoken 【長】頸鹿", true},
        {"scenes/Pairs.scene.yaml", 15, "the Simplified character 视", false},
        {"scenes/Pairs.scene.yaml", 15, "the Simplified character 频", false},
        {"scenes/Pairs.scene.yaml", 17, "the Mainland word 土豆", true},
        {"scenes/Pairs.scene.yaml", 21, "裏 in 家【裏】 is not the form Taiwan writes", true},
        {"scenes/Teaching.scene.yaml", 10, "the Simplified character 门", false},
        {"scenes/Words.scene.yaml", 9, "spoken 【長】城", true},
        {"scenes/Words.scene.yaml", 11, "no sprite 'Images/鳥'", false},
        {"scenes/Words.scene.yaml", 15, "目的, and the lexicon does not list it", true},
        {"speech/dictionary.txt", 0, "spoken texts are not read through the voice's reading engine", true},
        {"speech/lexicon.txt", 3, "'huai' is not a pinyin syllable", false},
    };
    std::vector<Problem> problems = checkContent(kTextContent);
    std::string listed;
    for (const Problem& p : problems) listed += formatProblem(p) + "\n";
    // On a mismatch the full list of problems is printed, as the count alone would not show which
    // one is new or gone.
    ASSERT_EQ(problems.size(), std::size(expected)) << listed;
    for (size_t i = 0; i < problems.size(); ++i) {
        SCOPED_TRACE(formatProblem(problems[i]));
        EXPECT_EQ(problems[i].file, std::string("content/") + expected[i].file);
        EXPECT_EQ(problems[i].line, expected[i].line);
        EXPECT_NE(problems[i].message.find(expected[i].message), std::string::npos);
        EXPECT_EQ(problems[i].warning, expected[i].warning);
    }
}

// The reading engine's part: a lexicon reading against the dictionary's, what the engine cannot
// settle, zhuyin annotations, and what a question speaks instead (tests/data/readingcheck).
TEST(ContentTextCheck, SpokenTextsAreReadThroughTheVoicesReadingEngine) {
    LogCapture quiet;
    struct Expected {
        const char* file;
        int line;
        const char* message;  // a part of it
    };
    // Not reported: 大夫 (listed with !), 名字 (a neutral tone of the lexicon, and its annotation),
    // the questions of 㐁 and 㐂, which speak something else or nothing.
    const Expected expected[] = {
        {"banks/Bank.xml", 4, "the lexicon reads 叔叔 shu1 shu5, the Taiwan dictionary shu2 shu2"},
        // A shown character without a reading would be shown without its 注音, spoken or not.
        {"banks/Bank.xml", 9, "shown 「【㐁】」怎麼念…: no reading is known, so it is shown without 注音 or 拼音"},
        {"banks/Bank.xml", 11, "the zhuyin ㄙㄡ is not how the voice reads 艘: ㄙㄠ"},
        {"banks/Bank.xml", 15, "shown 一【㐀】: no reading is known"},
        {"banks/Bank.xml", 15, "the tone of 一 before 㐀 is not known"},
        {"banks/Bank.xml", 15, "no reading is known for 㐀"},
        {"scenes/Quiz.scene.yaml", 8, "shown 「【㐁】」怎麼念…: no reading is known"},
        {"scenes/Quiz.scene.yaml", 9, "shown 「【㐂】」怎麼念…: no reading is known"},
        {"scenes/Quiz.scene.yaml", 10, "shown 不【㐀】: no reading is known"},
        {"scenes/Quiz.scene.yaml", 10, "the tone of 不 before 㐀 is not known"},
        {"scenes/Quiz.scene.yaml", 10, "no reading is known for 㐀"},
    };
    // This folder has the data for the reading engine, so its texts are really read; the folder of
    // the test above gets just a warning that they are not. One text can give three problems: 一㐀
    // lacks a reading to show, a tone for 一 and a reading to speak.
    std::vector<Problem> problems = checkContent(fs::path(ZIYOU_TEST_DATA) / "readingcheck" / "content");
    std::string listed;
    for (const Problem& p : problems) listed += formatProblem(p) + "\n";
    ASSERT_EQ(problems.size(), std::size(expected)) << listed;
    for (size_t i = 0; i < problems.size(); ++i) {
        SCOPED_TRACE(formatProblem(problems[i]));
        EXPECT_EQ(problems[i].file, std::string("content/") + expected[i].file);
        EXPECT_EQ(problems[i].line, expected[i].line);
        EXPECT_NE(problems[i].message.find(expected[i].message), std::string::npos);
        // All of these are errors, unlike the unsettled readings that Polyphones reports as
        // warnings.
        EXPECT_FALSE(problems[i].warning);
    }
}

}  // namespace
}  // namespace zy
