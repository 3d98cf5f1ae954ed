/*
 * Runs the content checker over bank files and compares what it reports with what the loader does.
 * The first tests use stored content: a folder whose faults are listed one by one, and banks that
 * must pass the checker and then load without a log line. The HostileBanks tests write their own
 * content folder under the temporary directory, fill it with difficult files and look for each
 * expected problem by file, line and part of its message. checkContent() takes a whole folder, so
 * every file in it is looked at in each run, and a test must pick out the problems it means.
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

// Binary mode keeps the bytes as they are stored. A file that cannot be opened gives an empty
// string, which the loader does not accept as a bank, so the test using it fails.
std::string readFile(const fs::path& file) {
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
        {"Broken.xml", 16, "this question has no \"Time\""},
        {"Broken.xml", 17, "write 'Question'"},
        {"Broken.xml", 18, "'Sounds/../secret' leads outside the content folder"},
        {"Broken.xml", 19, "no answer of this question is marked True"},
        {"Empty.xml", 0, "no \"record\" element"},
        {"Unclosed.xml", 4, "not well-formed XML: column 5: "},
    };
    std::vector<Problem> problems = checkContent(kQuizContent);
    std::string listed;
    for (auto& p : problems) listed += formatProblem(p) + "\n";
    // Must stop the test on a mismatch, because the loop below indexes both lists by the same
    // number.
    ASSERT_EQ(problems.size(), expected.size()) << listed;
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(formatProblem(problems[i]));
        EXPECT_EQ(problems[i].file, "content/banks/" + expected[i].file);
        EXPECT_EQ(problems[i].line, expected[i].line);
        EXPECT_NE(problems[i].message.find(expected[i].message), std::string::npos);
        EXPECT_EQ(problems[i].objectPath, "");
        // The one expected warning is the missing Time. An entry added above with "Time" in its
        // message is taken to be a warning, and any other to be an error.
        EXPECT_EQ(problems[i].warning, expected[i].message.find("Time") != std::string::npos);
    }

    std::ostringstream out;
    EXPECT_EQ(runCheck(kQuizContent, out), 1);
    // The line break at the front makes the match start at the beginning of an output line.
    EXPECT_NE(out.str().find("\ncontent/banks/Broken.xml:6: Bonus '2.5' is not a whole number"), std::string::npos)
        << out.str();
    // Warnings are counted apart: the 13 entries above are 12 problems and 1 warning.
    EXPECT_NE(out.str().find("12 problems in 3 files, 1 warning\n"), std::string::npos) << out.str();
}

TEST(QuizBankCheck, WhatTheCheckerPassesTheLoaderReadsWithoutAWord) {
    LogCapture log;
    std::vector<fs::path> banks{kQuizContent / "banks" / "Good.xml"};
    // Takes every entry of the folder, whatever its extension, so a bank added to the game is
    // covered without a change here.
    for (auto& entry : fs::directory_iterator(kGameContent / "banks")) banks.push_back(entry.path());
    for (const fs::path& file : banks) {
        SCOPED_TRACE(file.string());
        // The content folder is two levels above the bank, as in content/banks/Good.xml; pictures
        // and sounds are looked up from there.
        Resources own(file.parent_path().parent_path());
        std::string text = readFile(file);
        EXPECT_TRUE(checkBank(text, own).empty());
        // Cleared after the check, so that the last expectation of this loop is about the loader's
        // own lines.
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

namespace zy {
namespace {

// Banks a clumsy teacher or an attacker might write, each named at its line as the game would
// meet it; the bank files the category wheel names are read as the game reads them.
class HostileBanks : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp() writes the final name over the X's in this string, so base can be set only
        // after the call.
        std::string pattern = (fs::temp_directory_path() / "ziyou-banks-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        base = pattern;
        root = base / "content";
        // write() creates no folders, and a stream to a missing one fails without a word, so they
        // have to exist first.
        for (const char* d : {"banks", "Images", "scenes", "elsewhere"}) fs::create_directories(root / d);
        // A picture's header alone: 30000 × 30000 pixels, 3.4 GB decoded.
        const unsigned char png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                                     0, 0, 0x75, 0x30, 0, 0, 0x75, 0x30, 8, 6, 0, 0, 0, 0, 0, 0, 0};
        // The file ends after the header, so there are no pixels to decode and its size can be
        // known from the header alone. The unnamed stream closes at the end of the statement,
        // which puts the bytes on disk before a test reads them.
        std::ofstream(root / "Images" / "巨.png", std::ios::binary).write(reinterpret_cast<const char*>(png), sizeof png);
    }
    void TearDown() override {
        // With an error code, a failed clean-up does not throw. remove_all() deletes a symbolic
        // link itself and not what it points to, which matters for the links to system files made
        // below.
        std::error_code ec;
        fs::remove_all(base, ec);
    }
    // Binary, so that NUL bytes and UTF-16 text arrive unchanged.
    void write(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }
    // Checks the whole folder again on every call and keeps the problems of one file, in the order
    // they were reported.
    std::vector<Problem> problemsOf(const std::string& file) {
        std::vector<Problem> out;
        for (Problem& p : checkContent(root))
            if (p.file == "content/" + file) out.push_back(std::move(p));
        return out;
    }
    fs::path base, root;
    LogCapture quiet;
};

// A complete question on a single line, so a case sets its line number by the breaks it puts in
// front. The default Time keeps the warning about a missing one out of cases that are about
// something else.
std::string record(const std::string& inside, const std::string& time = "<Time>10</Time>") {
    return "<record><Question>問</Question>" + time + inside +
           "<Answers><Answer correct=\"True\" sound=\"\">對</Answer></Answers></record>";
}

TEST_F(HostileBanks, EachIsNamedAtItsLine) {
    std::string utf16 = "\xff\xfe";
    // FF FE is the byte order mark of little-endian UTF-16; a zero byte then follows every byte of
    // the text.
    for (char c : "<bank>" + record("") + "</bank>") utf16 += std::string{c, '\0'};
    struct Case {
        std::string name, text;
        int line;
        std::string message;
        bool warning;
    };
    // The numbers can be worked out. The picture takes 4 bytes a pixel: 30000 × 30000 × 4 bytes
    // are 3433 MB, and 4096 × 4096 × 4 are 64 MB. For the bare '&', the record up to the end of
    // its Question has 30 characters, Time 15 and the Followup tag 10; 魚 and a space follow, so it
    // is at column 58, with 問 and 魚 counted as one each. The NUL text needs its length given, or
    // the string would end before it.
    const std::vector<Case> cases = {
        {"long", "<bank>\n<record>\n<Question>" + std::string(200000, 'x') +
                     "</Question><Time>5</Time><Answers><Answer correct=\"True\" sound=\"\">" + std::string(201, 'y') +
                     "</Answer></Answers></record>\n</bank>",
         3, "the Question is 200000 characters long; the game keeps only its first 1000", false},
        {"picture", "<bank>\n" + record("<Image>巨</Image>") + "</bank>", 2,
         "Images/巨.png is 30000×30000 pixels, 3433 MB decoded; a picture may have at most 4096×4096 (64 MB)", false},
        {"no-time", "<bank>\n\n" + record("", "") + "</bank>", 3, "this question has no \"Time\"", true},
        {"zero-time", "<bank>\n" + record("", "<Time>0</Time>") + "</bank>", 2, "Time 0: the question's time is up", true},
        {"negative-time", "<bank>\n" + record("", "<Time> -3 </Time>") + "</bank>", 2, "Time -3: the question's time is up", true},
        {"doctype", "<?xml version=\"1.0\"?>\n<!DOCTYPE bank [<!ENTITY a \"aaaa\">]>\n<bank>" + record("") + "</bank>", 2,
         "a DOCTYPE declaration", true},
        {"utf16", utf16, 1, "the file is saved as UTF-16; save it as UTF-8", false},
        {"ampersand", "<bank>\n" + record("<Followup>魚 & 薯條</Followup>") + "</bank>", 2,
         "not well-formed XML: column 58: a bare '&': write &amp;", false},
        {"entity", "<bank>\n\n" + record("<Followup>&nbsp;</Followup>") + "</bank>", 3, "the entity &nbsp; is not one XML defines", false},
        {"twice", "<bank>\n<record><Question>問</Question><Time>5</Time><Answers>\n<Answer correct=\"False\" correct=\"True\">對</Answer>"
                  "</Answers></record></bank>",
         3, "not well-formed XML: column 1: the attribute 'correct' is given twice", false},
        {"nul", "<bank>\n" + record("") + std::string("\n\0", 2) + "</bank>", 3, "a NUL byte", false},
    };
    // All files are written before the first check, so each case also has to hold with the others
    // beside it.
    for (const Case& c : cases) write(root / "banks" / (c.name + ".xml"), c.text);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Problem> found = problemsOf("banks/" + c.name + ".xml");
        std::string listed;
        for (auto& p : found) listed += formatProblem(p) + "\n";
        // Stops before found[0] is read from an empty list.
        ASSERT_FALSE(found.empty()) << "passes the check";
        // Only the first problem is compared; a file may have more, as long.xml does.
        EXPECT_EQ(found[0].line, c.line) << listed;
        EXPECT_NE(found[0].message.find(c.message), std::string::npos) << listed;
        EXPECT_EQ(found[0].warning, c.warning) << listed;
    }
    EXPECT_EQ(problemsOf("banks/long.xml").size(), 2u) << "the answer too";
}

// What the game refuses to read, the check refuses too, without reading it: a link out of the
// content folder, a device, more than 8 MB; and the wheel's bank files are held to the same.
TEST_F(HostileBanks, BankFilesAreReadOnlyAsTheGameReadsThem) {
    // Both targets lie outside the content folder. Reading /dev/zero never comes to an end, so a
    // checker that opened it like a file would not return.
    fs::create_symlink("/etc/passwd", root / "banks" / "passwd.xml");
    fs::create_symlink("/dev/zero", root / "banks" / "zero.xml");
    // The tags add 6 and 7 bytes to the limit: 8388608 + 13 = 8388621, the size in the expected
    // message.
    write(root / "banks" / "huge.xml", "<bank>" + std::string(kMaxBankBytes, ' ') + "</bank>");
    // Lies outside banks/ and is named by the wheel's Elsewhere object, so its missing Time shows
    // that files named by a scene are checked too.
    write(root / "elsewhere" / "topic.xml", "<bank>\n" + record("", "") + "</bank>");
    write(root / "banks" / "fine.xml", "<bank>" + record("") + "</bank>");
    // Every object takes four lines, with BrainBankFile on the last, so the expected lines are 5,
    // 9, 13, 17 and 21. A line added to an object moves all those after it.
    write(root / "scenes" / "Wheel.scene.yaml",
          "objects:\n"
          "  - name: Missing\n    components:\n      Category: {categoryName: 甲}\n      BrainBankFile: {bankFile: banks/none.xml}\n"
          "  - name: Escape\n    components:\n      Category: {categoryName: 乙}\n      BrainBankFile: {bankFile: ../secret.xml}\n"
          "  - name: Absolute\n    components:\n      Category: {categoryName: 丙}\n      BrainBankFile: {bankFile: /etc/passwd}\n"
          "  - name: Out\n    components:\n      Category: {categoryName: 丁}\n      BrainBankFile: {bankFile: banks/passwd.xml}\n"
          "  - name: Unset\n    components:\n      Category: {categoryName: 戊}\n      BrainBankFile: {}\n"
          "  - name: Elsewhere\n    components:\n      Category: {categoryName: 己}\n      BrainBankFile: {bankFile: elsewhere/topic.xml}\n"
          "  - name: Fine\n    components:\n      Category: {categoryName: 庚}\n      BrainBankFile: {bankFile: banks/fine.xml}\n");
    struct Case {
        std::string file;
        int line;
        std::string objectPath, message;
    };
    const std::vector<Case> cases = {
        {"banks/passwd.xml", 0, "", "cannot be read: it leads to /etc/passwd, outside"},
        {"banks/zero.xml", 0, "", "cannot be read: "},
        {"banks/huge.xml", 0, "", "too large (8388621 bytes, limit 8 MB)"},
        {"scenes/Wheel.scene.yaml", 5, "Missing", "BrainBankFile.bankFile 'banks/none.xml' cannot be used: no such file"},
        {"scenes/Wheel.scene.yaml", 9, "Escape", "BrainBankFile.bankFile '../secret.xml' cannot be used: the name must be a relative path"},
        {"scenes/Wheel.scene.yaml", 13, "Absolute", "BrainBankFile.bankFile '/etc/passwd' cannot be used"},
        {"scenes/Wheel.scene.yaml", 17, "Out", "BrainBankFile.bankFile 'banks/passwd.xml' cannot be used: it leads to /etc/passwd"},
        {"scenes/Wheel.scene.yaml", 21, "Unset", "BrainBankFile.bankFile names no bank"},
        {"elsewhere/topic.xml", 2, "", "this question has no \"Time\""},
    };
    std::vector<Problem> all = checkContent(root);
    std::string listed;
    for (auto& p : all) listed += formatProblem(p) + "\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + ":" + std::to_string(c.line));
        bool found = false;
        // Looks for a match anywhere in the list, so the order of the problems and further ones do
        // not matter here.
        for (const Problem& p : all)
            found = found || (p.file == "content/" + c.file && p.line == c.line && p.objectPath == c.objectPath &&
                              p.message.find(c.message) != std::string::npos);
        EXPECT_TRUE(found) << listed;
    }
    // The sound bank must not be mentioned at all, neither for itself nor through the scene that
    // names it.
    EXPECT_EQ(listed.find("fine.xml"), std::string::npos) << listed;
    // An /etc/passwd file normally has an entry that starts with this text, so it would show up if
    // a message quoted the file.
    EXPECT_EQ(listed.find("root:"), std::string::npos) << "nothing of /etc/passwd is read";
}

}  // namespace
}  // namespace zy
