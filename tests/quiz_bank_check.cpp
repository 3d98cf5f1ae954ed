/*
 * Holds the bank checker to both of its duties: reporting each fault in a folder of faulty banks,
 * and passing only what the loader can read. The first test compares the list from checkContent
 * entry by entry with a table, then looks for the same findings in the text and exit value of
 * runCheck. The second sends each good bank through checkBank and then loadBank, with a log
 * capture between them to show that loading adds no line.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "platform/backends/scene/SceneCheck.h"
#include "platform/core/Log.h"
#include "platform/services/Resources.h"
#include "quiz/bank/Bank.h"
#include "quiz/bank/BankCheck.h"

namespace zy {
namespace {

namespace fs = std::filesystem;

const fs::path kQuizContent = fs::path(ZIYOU_TEST_DATA) / "quiz" / "content";
const fs::path kGameContent = ZIYOU_CONTENT_DIR;

std::string readFile(const fs::path& file) {
    // Binary mode hands over the bytes as stored, so line ends are not translated. A file that
    // can't be opened gives an empty string.
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(QuizBankCheck, EveryProblemOfEveryBankIsListedWithItsLine) {
    LogCapture quiet;
    struct Expected {
        std::string file;
        int line;
        std::string message;  // a part of it
    };
    const std::vector<Expected> expected = {
        {"Broken.xml", 5, "no picture Images/象"},
        {"Broken.xml", 6, "Bonus '2.5' is not a whole number"},
        {"Broken.xml", 9, "wrong order"},
        {"Broken.xml", 10, "'maybe' is not a correctness value"},
        {"Broken.xml", 11, "has 1 attribute and needs two"},
        {"Broken.xml", 12, "no sound Sounds/汪汪"},
        {"Broken.xml", 15, "'Record' is not read as a question"},
        {"Broken.xml", 17, "write 'Question'"},
        {"Broken.xml", 18, "'Sounds/../secret' leads outside the content folder"},
        {"Broken.xml", 19, "no answer of this question is marked True"},
        {"Empty.xml", 0, "no \"record\" element"},
        {"Unclosed.xml", 4, "not well-formed XML: column 5: "},
    };
    std::vector<Problem> problems = checkContent(kQuizContent);
    std::string listed;
    for (auto& p : problems) listed += formatProblem(p) + "\n";
    // The loop below indexes problems by the table's size, so a different count has to end the
    // test here.
    ASSERT_EQ(problems.size(), expected.size()) << listed;
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(formatProblem(problems[i]));
        EXPECT_EQ(problems[i].file, "content/banks/" + expected[i].file);
        EXPECT_EQ(problems[i].line, expected[i].line);
        EXPECT_NE(problems[i].message.find(expected[i].message), std::string::npos);
        EXPECT_EQ(problems[i].objectPath, "");
    }

    std::ostringstream out;
    EXPECT_EQ(runCheck(kQuizContent, out), 1);
    EXPECT_NE(out.str().find("\ncontent/banks/Broken.xml:6: Bonus '2.5' is not a whole number"), std::string::npos)
        << out.str();
    EXPECT_NE(out.str().find("12 problems in 3 files\n"), std::string::npos) << out.str();
}

TEST(QuizBankCheck, WhatTheCheckerPassesTheLoaderReadsWithoutAWord) {
    LogCapture log;
    std::vector<fs::path> banks{kQuizContent / "banks" / "Good.xml"};
    for (auto& entry : fs::directory_iterator(kGameContent / "banks")) banks.push_back(entry.path());
    for (const fs::path& file : banks) {
        SCOPED_TRACE(file.string());
        // Two steps up from content/banks/Good.xml is content, the root against which that bank's
        // pictures and sounds are looked up.
        Resources own(file.parent_path().parent_path());
        std::string text = readFile(file);
        EXPECT_TRUE(checkBank(text, own).empty());
        // Drops what the check may have logged, so the last expectation speaks for loadBank alone.
        log.clear();
        BankLoad load = loadBank(text, own);
        EXPECT_TRUE(load.loaded());
        ASSERT_NE(load.questions, nullptr);
        EXPECT_FALSE(load.questions->empty());
        for (const Question& q : *load.questions) {
            SCOPED_TRACE(q.question);
            EXPECT_FALSE(q.question.empty());
            EXPECT_TRUE(std::any_of(q.answers.begin(), q.answers.end(), [](const Answer& a) { return a.isCorrect; }));
        }
        EXPECT_TRUE(log.lines().empty());
    }
}

}  // namespace
}  // namespace zy
