/*
 * Feeds small XML documents to loadBank() and compares the outcome with tables of expected
 * results. The usual path is the same throughout: a case's XML goes through the fixture's load(),
 * the questions come back as one-line strings from describe(), and the captured log is then
 * compared as well. The fixture's log is shared by the cases of one test, so loops clear it before
 * each load. Between them the tests separate three outcomes: a loaded bank, a bank stopped at a
 * bad value with its earlier records kept, and text that is not well-formed and gives no list. The
 * last test calls the two value parsers directly.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/services/Resources.h"
#include "quiz/bank/Bank.h"

namespace zy {
namespace {

// ZIYOU_TEST_DATA has to be a string supplied by the build; without it this file does not compile.
const std::filesystem::path kQuizData = std::filesystem::path(ZIYOU_TEST_DATA) / "quiz";

// A question in one line: its text in 「」, then only what is set. Answers show + or - for their
// correctness, then their text and ♪sound; a blank entry reads [-].
std::string describe(const Question& q) {
    // A question 貓 with bonus 2, one right answer 甲 with the sound click and one blank entry reads
    // 「貓」 bonus=2 answers: [+甲♪click] [-]. The expected strings in the tables depend on this order
    // and spacing.
    std::ostringstream out;
    out << "「" << q.question << "」";
    if (!q.followup.empty()) out << " followup「" << q.followup << "」";
    if (q.image) out << " image=" << q.image->name;
    // Picture and sound show only when their pointer is set, so a name that was given but loaded
    // nothing leaves no trace here.
    if (q.audio) out << " audio=" << q.audio->name;
    // Zero is left out, so a bonus written as 0 and one never written read the same; a test that
    // must tell them apart cannot use this string.
    if (q.bonus != 0) out << " bonus=" << q.bonus;
    if (q.time != 0) out << " time=" << q.time;
    if (!q.answers.empty()) {
        out << " answers:";
        for (const Answer& a : q.answers) {
            out << " [" << (a.isCorrect ? "+" : "-") << a.answer;
            if (a.audio) out << "♪" << a.audio->name;
            out << "]";
        }
    }
    return out.str();
}

// A null list gives the same empty result as a list without questions, so a test that cares about
// the difference checks the pointer itself.
std::vector<std::string> describe(const QuestionList& list) {
    std::vector<std::string> out;
    if (list)
        for (const Question& q : *list) out.push_back(describe(q));
    return out;
}

// GoogleTest builds a new fixture for every TEST_F, so nothing logged in one test reaches the
// next.
class QuizBank : public ::testing::Test {
protected:
    BankLoad load(const std::string& xml, BankOptions options = {}) { return loadBank(xml, resources, options); }

    // Names in the test banks are looked up below this folder: 狗 as a picture, click as a sound.
    Resources resources{kQuizData / "content"};
    LogCapture log;
};

TEST_F(QuizBank, DocumentsBecomeQuestionsByTheFormatsRules) {
    struct Case {
        std::string name;
        std::string xml;
        std::vector<std::string> questions;
    };
    // Some results need a second look. With Answers given twice, the second list replaces the
    // first instead of adding to it, so only 乙 is left. In the letter-case row, the lower-case
    // answer element still takes a place as [-], while the value 'TRUE' is accepted in any case
    // and gives [+z]. In the row with a comment, seven child nodes give seven entries: 甲, 乙, the
    // comment, 丙, the stray text, Note and 丁.
    const std::vector<Case> cases = {
        {"records at any depth, in the order they open; inside its parent a record is ignored",
         "<bank><record><Question>一</Question><record><Question>二</Question></record></record>"
         "<group><deeper><record><Question>三</Question></record></deeper></group></bank>",
         {"「一」", "「二」", "「三」"}},
        {"any root name, and no record at all", "<題庫><Question>孤兒</Question></題庫>", {}},
        {"only direct children of a record count",
         "<b><record><wrap><Question>深</Question><Bonus>9</Bonus></wrap><Question>淺</Question></record></b>",
         {"「淺」"}},
        {"a later duplicate overrides the earlier one",
         "<b><record><Question>先</Question><Bonus>1</Bonus><Image>狗</Image><Question>後</Question><Bonus>2</Bonus>"
         "<Image>貓</Image><Answers><Answer a='true' b=''>甲</Answer></Answers>"
         "<Answers><Answer a='false' b=''>乙</Answer></Answers></record></b>",
         {"「後」 image=貓 bonus=2 answers: [-乙]"}},
        {"names are matched by exact letter case",
         "<b><record><question>小</question><Question>大</Question><bonus>5</bonus><ANSWERS><Answer a='true' b=''>x</Answer>"
         "</ANSWERS><Answers><answer a='true' b=''>y</answer><Answer a='TRUE' b=''>z</Answer></Answers></record>"
         "<Record><Question>不算</Question></Record></b>",
         {"「大」 answers: [-] [+z]"}},
        {"whole text content: descendants, entities and CDATA joined, not trimmed",
         "<b><record><Question>  &lt;貓&gt; 叫<i>喵<u>喵</u></i> &amp; &#x5B57;<![CDATA[<汪>]]></Question>"
         "<Followup>\n 換行 \n</Followup></record></b>",
         {"「  <貓> 叫喵喵 & 字<汪>」 followup「\n 換行 \n」"}},
        {"a blank record, and white space is text as written, also alone",
         "<b><record/><record>\n  <Question>   </Question>\n</record></b>",
         {"「」", "「   」"}},
        {"one answer per child node: a comment, a stray text and another element leave blank entries",
         "<b><record><Answers><Answer a='True' b=''>甲</Answer><Answer a='false' b=''>乙</Answer><!-- 備註 -->"
         "<Answer a=' False ' b=''>丙</Answer>旁白<Note>註</Note><Answer a='\ttRuE\n' b=''>丁</Answer></Answers>"
         "</record></b>",
         {"「」 answers: [+甲] [-乙] [-] [-丙] [-] [-] [+丁]"}},
        {"attributes by position, whatever their names",
         "<b><record><Answers><Answer sound='false' correct='click'>甲</Answer><Answer z='true' a='click' c='x'>乙</Answer>"
         "</Answers></record></b>",
         {"「」 answers: [-甲♪click] [+乙♪click]"}},
        {"whole numbers with a sign and white space",
         "<b><record><Bonus> +100 </Bonus><Time>\n-5\t</Time></record><record><Bonus>0300</Bonus><Time>86400</Time>"
         "</record></b>",
         {"「」 bonus=100 time=-5", "「」 bonus=300 time=86400"}},
        {"pictures under Images/ and sounds under Sounds/; a missing or escaping name loads nothing",
         "<b><record><Image>狗</Image><Audio>click</Audio></record><record><Image>象</Image><Audio>狗</Audio></record>"
         "<record><Image>../../secret</Image></record><record><Image></Image><Audio/></record></b>",
         {"「」 image=狗 audio=click", "「」", "「」", "「」"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, a line logged by an earlier case would fail all the later ones.
        log.clear();
        BankLoad r = load(c.xml);
        EXPECT_EQ(r.status, BankStatus::Loaded) << r.error;
        // describe() would turn null into an empty list, which the case without records would
        // accept.
        ASSERT_NE(r.questions, nullptr);
        EXPECT_EQ(describe(r.questions), c.questions);
        // A nested record counts as well: the first case has three record elements, one inside
        // another, and reads three.
        EXPECT_EQ(r.recordsRead, c.questions.size());
        // Missing and refused names are silent.
        EXPECT_EQ(log.count(LogLevel::Error), 0);
        EXPECT_EQ(log.count(LogLevel::Warning), 0);
        // The counts above do not say what was logged; this prints the text, and also fails on a
        // line of any other level.
        for (auto& l : log.lines()) ADD_FAILURE() << l.message;
    }
}

TEST_F(QuizBank, AFailingValueStopsAtItsElementWithTheEarlierRecordsComplete) {
    struct Case {
        std::string name;
        std::string failing;  // the second of three records
        std::string second;   // what of it was read before the failure
        std::string reason;
    };
    // This record uses a bonus, an answer and a sound, so the comparison below shows that a later
    // failure takes nothing away from it.
    const std::string first = "<record><Question>一</Question><Bonus>1</Bonus><Answers><Answer a='true' b='click'>對</Answer>"
                              "</Answers></record>";
    const std::string third = "<record><Question>三</Question><Bonus>3</Bonus></record>";
    // The second column shows how far reading came. With Time ahead of Question, the text is not
    // reached and stays 「」. With the attributes swapped, 乙 already has its text when its
    // correctness fails, the third answer is there as a blank entry, and the Bonus after the list
    // is not read. With a single attribute the correctness is already taken, hence [+甲].
    // 2147483648 is one more than the largest 32-bit signed number.
    const std::vector<Case> cases = {
        {"a fraction", "<Question>二</Question><Bonus>2.5</Bonus><Time>9</Time>", "「二」", "Bonus '2.5' is not a whole number"},
        {"a word for a time", "<Time>十</Time><Question>二</Question>", "「」", "Time '十' is not a whole number"},
        {"an empty number", "<Question>二</Question><Bonus/>", "「二」", "Bonus '' is not a whole number"},
        {"a sign apart from its digits", "<Question>二</Question><Time> - 4</Time>", "「二」", "Time ' - 4' is not a whole number"},
        {"beyond the 32-bit range", "<Question>二</Question><Bonus>2147483648</Bonus>", "「二」",
         "Bonus '2147483648' is not a whole number"},
        {"sound first, correctness second",
         "<Question>二</Question><Answers><Answer a='true' b=''>甲</Answer><Answer sound='click' correct='true'>乙</Answer>"
         "<Answer a='false' b=''>丙</Answer></Answers><Bonus>2</Bonus>",
         "「二」 answers: [+甲] [-乙] [-]", "not 'click'"},
        {"a single attribute", "<Question>二</Question><Answers><Answer a='true'>甲</Answer></Answers>",
         "「二」 answers: [+甲]", "has 1"},
        {"no attribute", "<Question>二</Question><Answers><Answer>甲</Answer></Answers>", "「二」 answers: [-甲]", "has 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        BankLoad r = load("<bank>\n" + first + "\n<record>" + c.failing + "</record>\n" + third + "</bank>");
        EXPECT_EQ(r.status, BankStatus::Stopped);
        // The list keeps a place for all three records: the third is a blank question, although
        // its XML has a text and a bonus.
        EXPECT_EQ(describe(r.questions), (std::vector<std::string>{"「一」 bonus=1 answers: [+對♪click]", c.second, "「」"}));
        // The record that failed is counted, the one after it is not.
        EXPECT_EQ(r.recordsRead, 2u);
        EXPECT_NE(r.error.find(c.reason), std::string::npos) << r.error;
        EXPECT_NE(r.error.find("record 2"), std::string::npos) << r.error;
        EXPECT_NE(r.error.find("line 3"), std::string::npos) << r.error;
        EXPECT_EQ(log.count(LogLevel::Error), 1);
        // The caller and the log get the same text.
        EXPECT_TRUE(log.contains(r.error));
    }
}

TEST_F(QuizBank, TextThatIsNotWellFormedBuildsNothing) {
    // The list holds string literals; the loop variable turns each into a std::string. The last
    // text contains a closed Question, and still nothing of it is kept.
    for (const std::string xml : {"", "<b><record><Question>一</Question></record>", "not xml", "<a/><b/>",
                                  "<b><record><Question>一</Question></b>"}) {
        SCOPED_TRACE(xml);
        log.clear();
        BankLoad r = load(xml);
        EXPECT_EQ(r.status, BankStatus::NotWellFormed);
        // Null, not an empty list: that is how a well-formed bank without records differs from
        // this.
        EXPECT_EQ(r.questions, nullptr);
        EXPECT_EQ(r.recordsRead, 0u);
        EXPECT_NE(r.error.find("line "), std::string::npos) << r.error;
        EXPECT_EQ(log.count(LogLevel::Error), 1);
        EXPECT_TRUE(log.contains(r.error));
    }
}

TEST_F(QuizBank, AVideoIsNotStoredAndWarnsWithTheQuestionReadSoFar) {
    const std::string prefix =
        "You have imported a question that contains a video while using a mobile platform. The game engine does not "
        "support videos on mobile platforms. The question is '";
    struct Case {
        std::string record;
        std::vector<std::string> warnings;
    };
    // The warning comes when a Video element is met and quotes the question as it stands then. A
    // Video ahead of its Question therefore quotes an empty text, and two videos around a second
    // Question quote 一 and then 二. An empty Video gives no warning.
    const std::vector<Case> cases = {
        {"<Question>看影片</Question><Video>clip.mp4</Video>", {prefix + "看影片'"}},
        {"<Video>clip.mp4</Video><Question>看影片</Question>", {prefix + "'"}},
        {"<Question>一</Question><Video>a</Video><Question>二</Question><Video>b</Video>", {prefix + "一'", prefix + "二'"}},
        {"<Question>看影片</Question><Video></Video><Video/>", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        log.clear();
        BankLoad r = load("<b><record>" + c.record + "</record><record><Question>下一題</Question></record></b>");
        EXPECT_TRUE(r.loaded());
        // Stops the test here if the size is wrong, since the next line reads the second element.
        ASSERT_EQ(r.questions->size(), 2u);
        EXPECT_EQ((*r.questions)[1].question, "下一題");
        std::vector<std::string> warnings;
        for (auto& l : log.lines()) warnings.push_back(l.message);
        EXPECT_EQ(warnings, c.warnings);
        // The messages alone do not show their level; this makes sure that they are all warnings.
        EXPECT_EQ(log.count(LogLevel::Warning), static_cast<int>(c.warnings.size()));
    }
}

// A question, follow-up or answer longer than a card could want is cut to its first characters
// (whole ones), with a warning at its line; the rest of the bank is read as written.
TEST_F(QuizBank, OverlongTextsAreCutWithAWarningAtTheirLine) {
    // 字 takes three bytes in UTF-8, so the 200001 in the expected warning shows that characters
    // are counted, not bytes.
    const std::string longQuestion = std::string(200000, 'q') + "字";
    // One short of the limit: with 字字字 behind it the answer has 199 + 3 = 202 characters, and the
    // cut must keep exactly one whole 字.
    const std::string longAnswer(kMaxBankAnswerChars - 1, 'a');
    const std::string xml = "<b>\n<record>\n<Question>" + longQuestion + "</Question>\n<Followup>" +
                            std::string(kMaxBankQuestionChars - 1, 'f') + "字字</Followup>\n<Answers>\n"
                            "<Answer correct=\"True\" sound=\"\">" + longAnswer + "字字字</Answer>\n"
                            "<Answer correct=\"False\" sound=\"\">" + std::string(kMaxBankAnswerChars, 'n') + "</Answer>\n"
                            "</Answers></record>\n</b>";
    BankLoad r = load(xml);
    ASSERT_TRUE(r.loaded()) << r.error;
    const Question& q = (*r.questions)[0];
    EXPECT_EQ(q.question, std::string(kMaxBankQuestionChars, 'q'));
    EXPECT_EQ(q.followup, std::string(kMaxBankQuestionChars - 1, 'f') + "字");
    ASSERT_EQ(q.answers.size(), 2u);
    EXPECT_EQ(q.answers[0].answer, longAnswer + "字");
    EXPECT_EQ(q.answers[1].answer, std::string(kMaxBankAnswerChars, 'n')) << "as long as allowed is kept whole";
    std::vector<std::string> warnings;
    for (auto& l : log.lines()) warnings.push_back(l.message);
    // The limits are written out as 1000 and 200 here, so a change to either constant needs these
    // texts changed too.
    EXPECT_EQ(warnings, (std::vector<std::string>{
                            "Question bank, line 3: the Question is 200001 characters long; only its first 1000 are kept",
                            "Question bank, line 4: the Followup is 1001 characters long; only its first 1000 are kept",
                            "Question bank, line 6: the Answer is 202 characters long; only its first 200 are kept"}));
}

TEST_F(QuizBank, MoreAnswersThanAnswerObjectsWarnsWithTheNumberNeeded) {
    // Makes an Answers list whose first answer is right. With commentFirst, a comment node goes
    // ahead of the answers and takes a place of its own.
    auto answers = [](int count, bool commentFirst = false) {
        std::string s = "<Answers>";
        if (commentFirst) s += "<!-- 先看這裡 -->";
        for (int i = 0; i < count; ++i) s += "<Answer a='" + std::string(i == 0 ? "true" : "false") + "' b=''>" + std::to_string(i) + "</Answer>";
        return s + "</Answers>";
    };
    auto warning = [](int n) {
        return "Some of the questions in the Xml file have more answers than the maximum number of Answer Objects you have "
               "in the game. Increase the number of Answer Objects to " +
               std::to_string(n) + " to accomodate the extra answers. Read more about it in the documentation file.";
    };
    struct Case {
        std::string name;
        std::optional<size_t> answerObjects;
        std::vector<std::string> records;
        size_t needed;
    };
    // A needed of 0 means that no warning is expected. Four answers behind a comment make five
    // entries, so four objects are too few. With no objects at all, questions of one answer ask
    // for nothing, but one of two answers asks for 2. Without a number of objects, even nine
    // answers pass.
    const std::vector<Case> cases = {
        {"five answers for four objects", 4, {answers(3), answers(5), answers(4)}, 5},
        {"the largest question counts", 2, {answers(4), answers(6), answers(3)}, 6},
        {"a comment takes a position", 4, {answers(4, true)}, 5},
        {"four for four", 4, {answers(4), answers(2)}, 0},
        {"no objects, single answers", 0, {answers(1), answers(1)}, 0},
        {"no objects, two answers", 0, {answers(1), answers(2)}, 2},
        {"a category's bank is not checked", std::nullopt, {answers(9)}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        std::string xml = "<b>";
        for (auto& r : c.records) xml += "<record>" + r + "</record>";
        BankLoad r = load(xml + "</b>", {c.answerObjects});
        EXPECT_TRUE(r.loaded());
        EXPECT_EQ(r.questions->size(), c.records.size());
        EXPECT_EQ(r.answerObjectsNeeded, c.needed);
        if (c.needed) {
            // One warning covers the whole bank: in the second case three questions exceed two
            // objects, and a single line names the largest, 6.
            ASSERT_EQ(log.lines().size(), 1u);
            EXPECT_EQ(log.lines()[0].level, LogLevel::Warning);
            EXPECT_EQ(log.lines()[0].message, warning(static_cast<int>(c.needed)));
        } else {
            EXPECT_TRUE(log.lines().empty());
        }
    }
}

TEST_F(QuizBank, AStoppedLoadWarnsAboutNoAnswerObjects) {
    std::string many = "<Answers>";
    for (int i = 0; i < 6; ++i) many += "<Answer a='false' b=''>x</Answer>";
    // Six answers for four objects would ask for 6 in a finished load; the bad Bonus in the second
    // record ends the load first.
    BankLoad r = load("<b><record>" + many + "</Answers></record><record><Bonus>x</Bonus></record></b>", {4});
    EXPECT_EQ(r.status, BankStatus::Stopped);
    EXPECT_EQ(r.answerObjectsNeeded, 0u);
    EXPECT_EQ(log.count(LogLevel::Warning), 0);
}

TEST(QuizBankValues, WholeNumbersAndCorrectness) {
    EXPECT_EQ(parseBankWholeNumber("42"), 42);
    // Both ends of the 32-bit range are tried: this is the lowest number accepted, and the list
    // below refuses the one under it.
    EXPECT_EQ(parseBankWholeNumber(" \t-2147483648\r\n"), -2147483648LL);
    EXPECT_EQ(parseBankWholeNumber("+0"), 0);
    // Full-width digits are refused like any other letter, and white space is allowed around the
    // number but not inside it.
    for (const char* bad : {"", " ", "+", "-", "2.5", "1e3", "0x10", "--1", "+-1", "1 2", "１２", "2147483648", "-2147483649", "12a"})
        EXPECT_EQ(parseBankWholeNumber(bad), std::nullopt) << bad;
    EXPECT_EQ(parseBankCorrectness("True"), true);
    // The result is an optional, and an empty one does not equal false, so a refused text cannot
    // pass for a wrong answer.
    EXPECT_EQ(parseBankCorrectness(" fALSE\n"), false);
    for (const char* bad : {"", "yes", "1", "0", "t", "truee", "tr ue", "click"})
        EXPECT_EQ(parseBankCorrectness(bad), std::nullopt) << bad;
}

}  // namespace
}  // namespace zy
