#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Value.h"

namespace zy::scenefile {

struct SyntaxProblem {
    int line = 0;  // 1-based; 0 when the whole text is at fault
    std::string message;
};

// Parses one YAML document into a Value tree with 1-based source lines. Plain scalars become
// null, bools or numbers when they read as one; quoted scalars stay strings. Never throws: every
// problem (syntax, duplicate keys, keys that are not plain names, runaway aliases) is listed and
// false returned.
bool parseYaml(std::string_view text, Value& out, std::vector<SyntaxProblem>& problems);

}  // namespace zy::scenefile
