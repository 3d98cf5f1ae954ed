#pragma once
#include <filesystem>
#include <functional>
#include <ostream>
#include <vector>

#include "platform/backends/scene/Problem.h"

namespace zy {

// Loads every template under contentRoot/templates and every scene under contentRoot/scenes, each
// into a scratch world of its own runtime where nothing wakes or runs, and lists every problem
// found: syntax, unknown component types, fields and operations, values of the wrong kind,
// references to nothing, missing assets, template and scene cycles, duplicate scene names. Then
// the extra checkers run. Sorted by file and line. Never throws.
std::vector<Problem> checkContent(const std::filesystem::path& contentRoot);

// Prints each problem as "file:line: object/path: message", then "N problems in M files" or
// "ok: M scenes checked". Returns 0 when clean, 1 otherwise.
int runCheck(const std::filesystem::path& contentRoot, std::ostream& out);

// More checks for checkContent, such as for the files of the quiz bank: given the content root,
// the checker appends what it finds.
using ContentChecker = std::function<void(const std::filesystem::path& contentRoot, std::vector<Problem>& problems)>;
void addContentChecker(ContentChecker checker);

}  // namespace zy
