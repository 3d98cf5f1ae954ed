/*
 * Tests how interface texts are translated, from the plural expression in a catalogue header up to
 * the finished sentence a player reads. The lower layers are fed strings written in the tests: a
 * rule maps a number to a form index, and a parsed catalogue uses its header's rule to pick among
 * an entry's forms. The service tests instead read the shipped catalogues through a Runtime, with
 * the language taken from Prefs or changed by setLanguage. A translated text still holds its
 * placeholders, so those tests pass it through fill before comparing.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/core/Runtime.h"
#include "platform/services/Catalogue.h"
#include "platform/services/Prefs.h"
#include "platform/core/Log.h"

namespace zy {
namespace {

TEST(PluralRule, ReadsTheExpressionsOfPluralFormsHeaders) {
    struct Case {
        const char* header;
        int count;
        // In the Polish case 22 gives form 1, since 22%10 is 2 and 22%100 is at least 20. 12 also
        // ends in 2, but 12%100 lies between 10 and 19, so it falls through to form 2, and 112
        // does the same.
        std::vector<std::pair<unsigned long, int>> forms;  // n -> form
    } cases[] = {
        {"nplurals=1; plural=0;", 1, {{0, 0}, {1, 0}, {2, 0}, {1200, 0}}},
        {"nplurals=2; plural=(n != 1);", 2, {{0, 1}, {1, 0}, {2, 1}, {21, 1}}},
        {"nplurals=2; plural=n>1;", 2, {{0, 0}, {1, 0}, {2, 1}}},
        // Polish: precedence, && and ||, %, and ?: nested on the right.
        {"nplurals=3; plural=(n==1 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || n%100>=20) ? 1 : 2);",
         3, {{1, 0}, {2, 1}, {4, 1}, {5, 2}, {12, 2}, {22, 1}, {25, 2}, {112, 2}}},
        // A form past nplurals is the last one.
        {"nplurals=2; plural=n;", 2, {{0, 0}, {1, 1}, {7, 1}}},
    };
    for (const Case& c : cases) {
        std::string error;
        auto rule = PluralRule::parse(c.header, &error);
        ASSERT_NE(rule, nullptr) << c.header << ": " << error;
        EXPECT_EQ(rule->count(), c.count) << c.header;
        for (auto [n, form] : c.forms) EXPECT_EQ(rule->form(n), form) << c.header << " n=" << n;
    }
    // In order: an unclosed parenthesis, a count of zero forms, a conditional without its second
    // branch, a variable other than n, and no expression at all.
    for (const char* bad : {"nplurals=2; plural=(n != 1;", "nplurals=0; plural=0;", "nplurals=2; plural=n ? 1;",
                            "nplurals=2; plural=x;", "nplurals=2;"}) {
        // Fresh for each header, so a message left by an earlier one can't satisfy the check
        // below.
        std::string error;
        EXPECT_EQ(PluralRule::parse(bad, &error), nullptr) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
}

TEST(PoCatalogue, ReadsEntriesPluralsContinuationsAndEscapesAndSkipsFuzzyAndObsoleteOnes) {
    // The entries share one string to show that they don't disturb each other: the last one lacks
    // its closing quote, yet those before it must still be found.
    const char* po = "# a comment\n"
                     "msgid \"\"\n"
                     "msgstr \"\"\n"
                     "\"Language: zh-TW\\n\"\n"
                     "\"Plural-Forms: nplurals=2; plural=(n != 1);\\n\"\n"
                     "\n"
                     "#: shell/A.cpp:1\n"
                     "msgid \"Play again\"\n"
                     "msgstr \"再玩一次\"\n"
                     "\n"
                     "msgid \"\"\n"
                     "\"Two\\n\"\n"
                     "\"lines \\\"quoted\\\"\"\n"
                     "msgstr \"兩\\n行「引號」\"\n"
                     "\n"
                     "msgid \"{n} PLAYER\"\n"
                     "msgid_plural \"{n} PLAYERS\"\n"
                     "msgstr[0] \"{n} player\"\n"
                     "msgstr[1] \"{n} players\"\n"
                     "\n"
                     "#, fuzzy\n"
                     "msgid \"Guessed\"\n"
                     "msgstr \"猜的\"\n"
                     "\n"
                     "msgid \"Untranslated\"\n"
                     "msgstr \"\"\n"
                     "\n"
                     "#~ msgid \"Gone\"\n"
                     "#~ msgstr \"走了\"\n"
                     "msgctxt \"menu\"\n"
                     "msgid \"Back\"\n"
                     "msgstr \"返回\"\n"
                     "msgid \"Broken\n"
                     "msgstr \"壞\"\n";
    std::vector<std::string> problems;
    PoCatalogue cat = PoCatalogue::parse(po, &problems);
    // find gives a pointer, null when there is no translation, so the ASSERT has to end the test
    // before the next line dereferences it.
    ASSERT_NE(cat.find("Play again"), nullptr);
    EXPECT_EQ(*cat.find("Play again"), "再玩一次");
    // The key is the empty first string joined with its continuation lines after unescaping. The
    // header also starts with an empty msgid, but nothing continues it.
    ASSERT_NE(cat.find("Two\nlines \"quoted\""), nullptr);
    EXPECT_EQ(*cat.find("Two\nlines \"quoted\""), "兩\n行「引號」");
    ASSERT_NE(cat.findPlural("{n} PLAYER", 1), nullptr);
    // The header's rule n != 1 yields 0 for 1 and 1 for 3, which select msgstr[0] and msgstr[1].
    EXPECT_EQ(*cat.findPlural("{n} PLAYER", 1), "{n} player");
    EXPECT_EQ(*cat.findPlural("{n} PLAYER", 3), "{n} players");
    EXPECT_EQ(cat.find("Guessed"), nullptr) << "a fuzzy translation is a guess, not a translation";
    EXPECT_EQ(cat.find("Untranslated"), nullptr);
    EXPECT_EQ(cat.find("Gone"), nullptr);
    EXPECT_EQ(cat.find("Back"), nullptr) << "only with its context";
    // Context and msgid are joined by the byte 4. The literal is split because B, a and c are hex
    // digits and would otherwise be read as part of the escape.
    ASSERT_NE(cat.find(std::string("menu\x04") + "Back"), nullptr);
    ASSERT_EQ(problems.size(), 1u);
    // Lines count from 1, and the 33rd is the msgid with the missing quote.
    EXPECT_NE(problems[0].find("line 33"), std::string::npos) << problems[0];
}

// What the player reads, from the catalogues the game ships: the rules' English texts exactly in
// English, plurals aside; Chinese by default.
TEST(Catalogues, TheShippedOnesGiveTheRulesTextsInEnglishAndNaturalChinese) {
    LogCapture log;
    Runtime rt;
    Catalogue& cat = rt.use<Catalogue>();
    EXPECT_EQ(cat.language(), "zh-TW");
    struct Case {
        const char* key;
        std::initializer_list<std::pair<std::string_view, std::string_view>> values;
        const char* en;
        const char* zh;
    } cases[] = {
        {"Hint (-15s)", {}, "Hint (-15s)", "提示（−15 秒）"},
        {"Internet connection problem", {}, "Internet connection problem", "網路連線有問題"},
        {"Question list can't be found ({status})", {{"status", "404"}}, "Question list can't be found (404)", "找不到題目清單（404）"},
        {"Question list can't be found", {}, "Question list can't be found", "找不到題目清單"},
        {"{name} wins with {points} points!", {{"name", "玩家一"}, {"points", "1200"}}, "玩家一 wins with 1200 points!",
         "玩家一獲勝，得到 1200 分！"},
        {"Game Over", {}, "Game Over", "遊戲結束"},
        {"Score {score}", {{"score", "37.5"}}, "Score 37.5", "分數 37.5"},
        {"High score {score}", {{"score", "1800"}}, "High score 1800", "最高得分 1800"},
        {"Level Complete!", {}, "Level Complete!", "恭喜過關"},
        {"Results", {}, "Results", "成績"},
    };
    // Runs before any setLanguage call, so it also proves that Chinese is the default.
    for (const Case& c : cases) {
        EXPECT_EQ(fill(cat.tr(c.key), c.values), c.zh) << c.key;
    }
    // The number goes in twice: trn picks the form by it, then fill writes it into the text.
    auto players = [&](unsigned long n) { return fill(cat.trn("{n} PLAYER", "{n} PLAYERS", n), {{"n", std::to_string(n)}}); };
    EXPECT_EQ(players(1), "1 位玩家");
    EXPECT_EQ(players(2), "2 位玩家");
    ASSERT_TRUE(cat.setLanguage("en"));
    for (const Case& c : cases) EXPECT_EQ(fill(cat.tr(c.key), c.values), c.en) << c.key;
    EXPECT_EQ(players(1), "1 PLAYER");
    EXPECT_EQ(players(4), "4 PLAYERS");
    // Has to come before the unknown key below, whose check for exactly one warning relies on none
    // having been logged so far.
    EXPECT_EQ(log.count(LogLevel::Warning) + log.count(LogLevel::Error), 0) << "every key has its text";

    // An unknown language changes nothing; a key with no text shows itself and is logged once.
    EXPECT_FALSE(cat.setLanguage("fr"));
    EXPECT_EQ(cat.language(), "en");
    EXPECT_EQ(cat.tr("No such text"), "No such text");
    EXPECT_EQ(cat.tr("No such text"), "No such text");
    EXPECT_EQ(log.count(LogLevel::Warning), 1);
}

TEST(Catalogues, TheStoredLanguageIsTheOneRead) {
    Runtime rt;
    // Stored before the catalogue is first requested, so the language is the one found at the
    // start, not a later change.
    rt.use<Prefs>().setFloat(Catalogue::kPrefKey, 1);
    EXPECT_EQ(rt.use<Catalogue>().language(), "en");
    Runtime other;
    other.use<Prefs>().setFloat(Catalogue::kPrefKey, 7.5f);  // nothing it could mean
    EXPECT_EQ(other.use<Catalogue>().language(), "zh-TW");
}

TEST(Fill, ReplacesNamedPlaceholdersAndLeavesOthers) {
    EXPECT_EQ(fill("{list}、{name}", {{"list", "甲"}, {"name", "乙"}}), "甲、乙");
    // Values are put in once and not scanned again: {b} becomes the literal {a}, which stays. An
    // unknown name and an unclosed brace also pass through unchanged.
    EXPECT_EQ(fill("{a}{a} {b} {unknown} {", {{"a", "x"}, {"b", "{a}"}}), "xx {a} {unknown} {");
    EXPECT_EQ(fill("", {{"a", "x"}}), "");
}

}  // namespace
}  // namespace zy
