#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/backends/desktop/EspeakSpeech.h"
#include "platform/reading/PinyinLexicon.h"
#include "platform/core/Log.h"

namespace zy {
namespace {

const std::string kLexicon = std::string(ZIYOU_TEST_DATA) + "/../../content/speech/lexicon.txt";
const std::string kDictionary = std::string(ZIYOU_TEST_DATA) + "/../../content/speech/dictionary.txt";

// Skips when this machine has no espeak-ng library or no voice data at all; any other failure fails.
#define REQUIRE_ESPEAK(speech)                                                                         \
    if (!(speech).ready() && ((speech).failure().find("no espeak-ng data") != std::string::npos ||     \
                              (speech).failure().find("cannot load espeak-ng") != std::string::npos)) \
    GTEST_SKIP() << (speech).failure()

TEST(DesktopSpeech, MandarinLocalePicksThePinyinVoiceAndSynthesises) {
    LogCapture quiet;
    EspeakSpeech speech(nullptr, kLexicon, kDictionary);
    speech.init("zh-TW");
    REQUIRE_ESPEAK(speech);
    ASSERT_TRUE(speech.ready()) << speech.failure();
    EXPECT_EQ(speech.voiceLanguage(), "cmn-latn-pinyin");
    EXPECT_EQ(speech.voiceFile(), "sit/cmn-Latn-pinyin");

    std::vector<int16_t> hello = speech.synthesize("你好");
    // Two syllables take well over a fifth of a second, and are not silence.
    EXPECT_GT(hello.size(), static_cast<size_t>(speech.sampleRate() / 5));
    int16_t loudest = 0;
    for (int16_t s : hello) loudest = std::max<int16_t>(loudest, static_cast<int16_t>(std::abs(s)));
    EXPECT_GT(loudest, 1000);

    EXPECT_EQ(speech.prepare("我去銀行"), "wo3 qu4 yin2 hang2") << "the pinyin voice gets the reading engine's syllables";
    speech.shutdown();
    EXPECT_FALSE(speech.ready());
}

// What the voice says, in espeak-ng's own phonemes: tone 35 is a rising tone, 51 a falling one, 55
// a level one, 214 a low dipping one.
TEST(DesktopSpeech, TheVoiceSaysTheEnginesSyllables) {
    LogCapture quiet;
    EspeakSpeech speech(nullptr, kLexicon, kDictionary);
    speech.init("zh-TW");
    REQUIRE_ESPEAK(speech);
    ASSERT_TRUE(speech.ready()) << speech.failure();
    // 一 rises before 個 (espeak's own reading of 一個 is a level yī and a neutral ge).
    EXPECT_EQ(speech.phonemes("一個"), "j'i35_| k'o-11_|");
    EXPECT_EQ(speech.phonemes("不是"), "p'u35_| s.'i.51_|");
    // 艘 is sāo in Taiwan, 熊 is read as Mandarin, 1000 is yìqiān.
    EXPECT_EQ(speech.phonemes("艘"), "s'Au55_|");
    EXPECT_EQ(speech.phonemes("熊"), "S;'y35N_|");
    EXPECT_EQ(speech.phonemes("1000"), "j'i51_| tS;h'iE55n_|");
    speech.shutdown();
}

TEST(DesktopSpeech, QueuedTextsPlayInTurnAndStopDropsThem) {
    LogCapture quiet;
    // No lexicon is given here: the voice must become ready without one.
    EspeakSpeech speech(nullptr);
    speech.init("zh-TW");
    REQUIRE_ESPEAK(speech);
    ASSERT_TRUE(speech.ready());
    speech.queue("一");
    speech.queue("二");
    speech.synthesize("");  // the worker takes jobs in order: both are done after this
    // There are more updates than texts, so a count of exactly 2 also shows that nothing is
    // started twice.
    speech.update();
    speech.update();
    speech.update();
    EXPECT_EQ(speech.utterancesStarted(), 2u);

    speech.queue("三");
    speech.queue("四");
    speech.stop();
    // Waits out whatever the worker still had in hand when stop was called. Without this, a late
    // result could arrive after the count was checked and go unnoticed.
    speech.synthesize("");
    speech.update();
    EXPECT_EQ(speech.utterancesStarted(), 2u) << "nothing queued before stop() is spoken";
    // The counter is not reset by stop, so this text brings it from 2 to 3.
    speech.queue("五");
    speech.synthesize("");
    speech.update();
    EXPECT_EQ(speech.utterancesStarted(), 3u) << "speech goes on after a stop";
}

TEST(DesktopSpeech, LocalesMapToVoices) {
    struct Case {
        const char* locale;
        const char* voice;
        // A locale can get a voice name and still count as unknown: en-US gives en-us with false.
        bool known;
    };
    const Case cases[] = {
        {"zh-TW", "cmn-latn-pinyin", true}, {"zh_TW", "cmn-latn-pinyin", true}, {"zh-Hant-TW", "cmn-latn-pinyin", true},
        {"zh", "cmn-latn-pinyin", true},    {"cmn", "cmn-latn-pinyin", true},   {"zh-HK", "yue", true},
        {"en-US", "en-us", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        // Starts as the opposite of the expected value, so the check fails if the function leaves
        // it unwritten.
        bool known = !c.known;
        EXPECT_EQ(espeakVoiceFor(c.locale, &known), c.voice);
        EXPECT_EQ(known, c.known);
    }
}

TEST(PinyinLexicon, LongestListedWordWinsFromTheLeft) {
    PinyinLexicon lex;
    std::vector<PinyinLexicon::Problem> problems;
    lex.parse(
        "# comment\n"
        "銀行 = yin2 hang2\n"
        "行人 = xing2 ren2   # trailing comment\n"
        "音樂 = yin1 yue4\n"
        "音樂會 = yin1 yue4 hui4\n"
        "\n"
        "綠色 = lv4 se4\n",
        problems);
    EXPECT_TRUE(problems.empty());
    struct Case {
        const char* text;
        const char* spoken;
    };
    const Case cases[] = {
        {"我去銀行", "我去 yin2 hang2"},
        {"音樂會開始了", "yin1 yue4 hui4 開始了"},
        {"聽音樂", "聽 yin1 yue4"},
        {"銀行人", "yin2 hang2 人"},  // the leftmost match takes 行 first
        {"行人和綠色", "xing2 ren2 和 lv4 se4"},
        {"沒有", "沒有"},
    };
    for (const Case& c : cases) EXPECT_EQ(lex.apply(c.text), c.spoken) << c.text;
}

// A longer word is never cut by a shorter entry: 好學 (hào xué, fond of learning) sits inside
// 好學生 (hǎo xuéshēng, a good student), which the voice reads right by itself.
TEST(PinyinLexicon, FewestWordsWinSoThatALongerWordIsNeverCut) {
    PinyinLexicon lex;
    std::vector<PinyinLexicon::Problem> problems;
    lex.parse(
        "好學 = hao4 xue2\n"
        "好學生 = *      # read right as it is\n"
        "中獎 = zhong4 jiang3\n"
        "獎學金 = jiang3 xue2 jin1\n"
        "一起 = yi4 qi3\n"
        "起來 = qi3 lai2\n"
        "隻 = zhi1\n",
        problems);
    EXPECT_TRUE(problems.empty());
    ASSERT_NE(lex.find("好學生"), nullptr);
    EXPECT_EQ(*lex.find("好學生"), "");
    struct Case {
        const char* text;
        const char* spoken;
    };
    const Case cases[] = {
        {"好學生", "好學生"},
        {"他是好學生", "他是好學生"},
        {"很好學", "很 hao4 xue2"},
        {"好學生很好學", "好學生很 hao4 xue2"},
        {"他中獎學金", "他中 jiang3 xue2 jin1"},  // an earlier, shorter entry does not cut the longer word
        {"他中獎了", "他 zhong4 jiang3 了"},
        {"一起來", "yi4 qi3 來"},  // equal cuttings: the earlier word longer
        {"一隻好學生", "一 zhi1 好學生"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(lex.apply(c.text), c.spoken) << c.text;

    const std::string text = "很好學生嗎很好學";
    std::vector<PinyinLexicon::Match> found = lex.segment(text);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(text.substr(found[0].offset, found[0].size), "好學生");
    EXPECT_EQ(*found[0].reading, "");
    EXPECT_EQ(text.substr(found[1].offset, found[1].size), "好學");
    EXPECT_EQ(*found[1].reading, "hao4 xue2");
}

TEST(PinyinLexicon, MalformedLinesAreReportedByLine) {
    PinyinLexicon lex;
    std::vector<PinyinLexicon::Problem> problems;
    lex.parse("好 = hao3\n壞 = huai\n沒有等號\n = ni3\n兩 個 = liang3\n好 = hao4\n對 = * dui4\n", problems);
    std::vector<int> lines;
    for (auto& p : problems) lines.push_back(p.line);
    EXPECT_EQ(lines, (std::vector<int>{2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(lex.find("對"), nullptr);
    ASSERT_NE(lex.find("好"), nullptr);
    EXPECT_EQ(*lex.find("好"), "hao4");
    EXPECT_EQ(lex.find("壞"), nullptr);
}

TEST(PinyinLexicon, ShippedLexiconIsWellFormedAndCoversCommonPolyphones) {
    LogCapture log;
    PinyinLexicon lex;
    ASSERT_TRUE(lex.loadFile(kLexicon));
    EXPECT_EQ(log.count(LogLevel::Warning), 0);
    const std::pair<const char*, const char*> expected[] = {
        {"銀行", "yin2 hang2"}, {"音樂", "yin1 yue4"},    {"睡覺", "shui4 jiao4"},
        {"長大", "zhang3 da4"}, {"重要", "zhong4 yao4"}, {"還是", "hai2 shi4"},
    };
    for (auto& [word, reading] : expected) {
        ASSERT_NE(lex.find(word), nullptr) << word;
        EXPECT_EQ(*lex.find(word), reading);
    }
}

}  // namespace
}  // namespace zy
