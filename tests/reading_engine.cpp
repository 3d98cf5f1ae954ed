/*
 * Checks how Chinese text becomes syllables with tones, zhuyin and speech text. The broad cases
 * share one engine loaded from the game's content, while the cases for doubts and faulty lines
 * parse a few lines of their own and so do not depend on that content. Where a reading changes
 * with its neighbours, the tests look at the result as well as the tone it came from.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/reading/Reading.h"

namespace zy {
namespace {

const std::string kContent = std::string(ZIYOU_TEST_DATA) + "/../../content";

// The engine with the game's own lexicon and dictionary, loaded once.
const ReadingEngine& gameEngine() {
    // Built on the first call and then shared by the tests, which get it as const so that none can
    // change it for the others. The log capture lives only while the files load.
    static const std::unique_ptr<ReadingEngine> engine = [] {
        LogCapture quiet;
        auto e = std::make_unique<ReadingEngine>();
        e->load(kContent + "/speech/lexicon.txt", kContent + "/speech/dictionary.txt");
        return e;
    }();
    return *engine;
}

std::string syllables(const Reading& r) {
    std::string out;
    // The separator is added only once something stands in the string, so there is no leading
    // space, and a reading without syllables gives an empty string.
    for (const Syllable& s : r.syllables) out += (out.empty() ? "" : " ") + s.pinyin;
    return out;
}

TEST(ReadingEngine, TextsReadAsTaiwanSaysThem) {
    // Stops here when the content is not loaded, instead of reporting a mismatch for nearly every
    // case.
    ASSERT_GT(gameEngine().dictionary().size(), 10000u) << "content/speech/dictionary.txt is missing";
    struct Case {
        const char* text;
        const char* syllables;
    } cases[] = {
        // 一 changes by the tone after it, and stays yi1 as a number, an ordinal, or at a word's end.
        {"一個", "yi2 ge5"},
        {"一百", "yi4 bai3"},
        {"一千", "yi4 qian1"},
        {"一天", "yi4 tian1"},
        {"一年", "yi4 nian2"},
        {"一種", "yi4 zhong3"},
        {"一餐", "yi4 can1"},
        {"第一個", "di4 yi1 ge5"},
        {"十一", "shi2 yi1"},
        {"一月", "yi1 yue4"},
        {"統一", "tong3 yi1"},
        {"一", "yi1"},
        // 不 before a fourth tone.
        {"不是", "bu2 shi4"},
        {"不對", "bu2 dui4"},
        {"不好", "bu4 hao3"},
        {"對不起", "dui4 bu4 qi3"},
        // Words: the lexicon's cut, then the dictionary's.
        {"好學生", "hao3 xue2 sheng1"},
        {"銀行", "yin2 hang2"},
        {"行走", "xing2 zou3"},
        {"叔叔", "shu2 shu5"},
        {"們", "men5"},
        {"我們", "wo3 men5"},
        {"名字", "ming2 zi5"},
        {"意思", "yi4 si5"},
        {"朋友", "peng2 you5"},
        {"先生", "xian1 sheng5"},
        {"一艘船", "yi4 sao1 chuan2"},
        {"酪梨", "luo4 li2"},
        {"熊", "xiong2"},
        {"無尾熊", "wu2 wei3 xiong2"},
        // Digits are read as the numbers they write.
        {"1000", "yi4 qian1"},
        {"45", "si4 shi2 wu3"},
        {"110", "yi4 bai3 yi1 shi2"},
        {"10", "shi2"},
        {"1005", "yi4 qian1 ling2 wu3"},
        {"20000", "er4 wan4"},
    };
    // Among the numbers, 10 drops its leading one, 110 keeps yi1 before shi2, and the two zeros of
    // 1005 are read once as ling2.
    for (const Case& c : cases) EXPECT_EQ(syllables(gameEngine().read(c.text)), c.syllables) << c.text;
}

TEST(ReadingEngine, SyllablesCarryZhuyinWordsAndTheToneBeforeTheChange) {
    Reading r = gameEngine().read("我有一個朋友。");
    // Seven characters but six syllables: the full stop has none and appears only in the speech
    // text.
    ASSERT_EQ(r.syllables.size(), 6u);
    EXPECT_EQ(r.syllables[2].zhuyin, "ㄧˊ");
    EXPECT_EQ(r.syllables[2].tone, 2);
    EXPECT_EQ(r.syllables[2].dictionaryTone, 1);
    EXPECT_EQ(r.syllables[3].zhuyin, "˙ㄍㄜ");
    EXPECT_EQ(r.syllables[5].zhuyin, "˙ㄧㄡ");
    // 朋友 is one word, its syllables in it.
    const ReadingWord& friendWord = r.words[r.syllables[4].word];
    EXPECT_EQ(friendWord.syllables, 2u);
    EXPECT_EQ(r.syllables[5].word, r.syllables[4].word);
    // Offset and size count bytes, not characters. Four characters of three bytes each stand
    // before the word, so it starts at 12 and is 6 long.
    EXPECT_EQ(std::string("我有一個朋友。").substr(friendWord.offset, friendWord.size), "朋友");
    EXPECT_EQ(r.speechText, "wo3 you3 yi2 ge5 peng2 you5.");
    EXPECT_TRUE(r.doubts.empty());
}

TEST(ReadingEngine, PinyinBecomesZhuyin) {
    struct Case {
        const char* pinyin;
        const char* zhuyin;
    } cases[] = {{"zhong1", "ㄓㄨㄥ"}, {"shi4", "ㄕˋ"},  {"zi5", "˙ㄗ"},    {"lv4", "ㄌㄩˋ"},   {"lü4", "ㄌㄩˋ"},
                 {"jue2", "ㄐㄩㄝˊ"}, {"qu4", "ㄑㄩˋ"}, {"yong3", "ㄩㄥˇ"}, {"you3", "ㄧㄡˇ"}, {"wei4", "ㄨㄟˋ"},
                 {"er2", "ㄦˊ"},     {"liu4", "ㄌㄧㄡˋ"}, {"gui4", "ㄍㄨㄟˋ"}, {"xiong2", "ㄒㄩㄥˊ"}, {"bo1", "ㄅㄛ"},
                 {"yuan2", "ㄩㄢˊ"}, {"a1", "ㄚ"},     {"weng1", "ㄨㄥ"},  {"kun4", "ㄎㄨㄣˋ"}, {"xyz1", ""}};
    // The first tone has no mark and the neutral tone puts its dot in front. After j, q, x and y a
    // written u can stand for ㄩ, and letters that form no syllable give an empty string.
    for (const Case& c : cases) EXPECT_EQ(zhuyinOf(c.pinyin), c.zhuyin) << c.pinyin;
}

TEST(ReadingEngine, WhatItCannotTellIsADoubt) {
    ReadingEngine engine;
    std::vector<TaiwanDictionary::Problem> problems;
    // A slash separates the possible readings of one character.
    engine.dictionary().parse("一 yi1/yi2/yi4\n不 bu4/bu2\n是 shi4\n", problems);
    ASSERT_TRUE(problems.empty());
    Reading r = engine.read("一㐀不是");
    // 㐀 has no reading: the voice gets it as it is, and 一 before it cannot be told.
    EXPECT_EQ(r.speechText, "yi1 㐀 bu2 shi4");
    // The doubts come in text order. 不 raises none, because the fourth tone of 是 after it settles
    // bu2.
    ASSERT_EQ(r.doubts.size(), 2u);
    EXPECT_NE(r.doubts[0].message.find("一"), std::string::npos);
    EXPECT_NE(r.doubts[1].message.find("㐀"), std::string::npos);
}

TEST(ReadingEngine, ADictionaryLineThatIsNotAReadingIsAProblem) {
    TaiwanDictionary d;
    std::vector<TaiwanDictionary::Problem> problems;
    d.parse("# comment\n銀行 yin2\n熊 xiong2\n好 hao3/hao\nnoreading\n", problems);
    ASSERT_EQ(problems.size(), 3u);
    EXPECT_EQ(problems[0].line, 2);
    EXPECT_EQ(problems[1].line, 4);
    EXPECT_EQ(problems[2].line, 5);
    ASSERT_NE(d.character("熊"), nullptr);
    EXPECT_EQ(d.character("熊")->front(), "xiong2");
}

}  // namespace
}  // namespace zy
