#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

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

// Whole numbers as banks write them: optional white space, an optional sign, decimal digits,
// optional white space; within the 32-bit range.
std::optional<int> parseBankWholeNumber(std::string_view text);
// "true" or "false" in any letter case, with white space around allowed.
std::optional<bool> parseBankCorrectness(std::string_view text);

}  // namespace zy
