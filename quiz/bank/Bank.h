#pragma once
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quiz/bank/Question.h"

namespace zy {

class Resources;

enum class BankStatus {
    Loaded,         // every record read
    NotWellFormed,  // nothing was built; the owner keeps its list
    Stopped,        // a value could not be read; the list is complete up to the failing record
};

struct BankOptions {
    // How many answer buttons the asking scene has: a question with more answers than that logs the
    // answer-object warning. Leave empty when no buttons are involved (a category's bank).
    std::optional<size_t> answerObjects;
};

struct BankLoad {
    BankStatus status = BankStatus::NotWellFormed;
    // Null when not well-formed; otherwise the new list, which the owner takes in either case.
    QuestionList questions;
    // The logged reason of the failure; empty when loaded.
    std::string error;
    // The line the failure stands at, 0 when not known.
    size_t errorLine = 0;
    // Records visited, the failing one included.
    size_t recordsRead = 0;
    // The N of the answer-object warning when it was logged, else 0.
    size_t answerObjectsNeeded = 0;

    bool loaded() const { return status == BankStatus::Loaded; }
};

// Builds the questions of an XML bank: every "record" element at any depth, in document order.
// Pictures come from "Images/<name>" and sounds from "Sounds/<name>" in `resources`; a name that is
// missing or leads outside the content folder leaves the field empty, without a message. Failures
// are logged as errors, the video and answer-object notes as warnings.
BankLoad loadBank(std::string_view xmlText, Resources& resources, const BankOptions& options = {});

// A bank file is read whole, as a download is: no more than this.
inline constexpr size_t kMaxBankBytes = size_t{8} << 20;
// The text of the bank file `name` under the content folder `root` ("banks/動物.xml"), or nullopt
// with *why: a name or a link that leads outside, not a regular file (a device, a FIFO), more than
// kMaxBankBytes, unreadable.
std::optional<std::string> readBankFile(const std::filesystem::path& root, std::string_view name, std::string* why);

// The most characters (code points) a question or follow-up, and an answer, may hold: more than a
// card shows, far less than what would stall the text's layout. Longer ones are cut to this, with a
// warning naming the line.
inline constexpr size_t kMaxBankQuestionChars = 1000;
inline constexpr size_t kMaxBankAnswerChars = 200;
// Characters of UTF-8 text (lead bytes).
size_t bankTextChars(std::string_view text);
// Cuts text to its first maxChars characters; false when it was not longer.
bool cutBankText(std::string& text, size_t maxChars);

// Line numbers of byte offsets in one text, each in logarithmic time after one pass over it, made
// when the first line is asked for (a bank that loads without a word never needs one).
class BankLines {
public:
    explicit BankLines(std::string_view text) : text_(text) {}
    // 1-based; 0 for an offset outside the text (npos, say).
    size_t lineAt(size_t offset) const;

private:
    std::string_view text_;
    mutable bool indexed_ = false;
    mutable std::vector<size_t> newlines_;
};

// Whole numbers as banks write them: optional white space, an optional sign, decimal digits,
// optional white space; within the 32-bit range.
std::optional<int> parseBankWholeNumber(std::string_view text);
// "true" or "false" in any letter case, with white space around allowed.
std::optional<bool> parseBankCorrectness(std::string_view text);

}  // namespace zy
