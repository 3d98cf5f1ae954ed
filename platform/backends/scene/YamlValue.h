#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Value.h"

namespace zy::scenefile {

struct SyntaxProblem {
    int line = 0;  // 1-based; 0 when the whole text is at fault
    std::string message;
};

// Designer files are small; a bigger one is refused before it is read.
constexpr std::uintmax_t kMaxYamlFileBytes = 8u << 20;
// "too large (N bytes, limit 8 MB)"
std::string tooLargeMessage(std::uintmax_t bytes, std::uintmax_t limit = kMaxYamlFileBytes);

// What one file may expand to. Aliases repeat what they name, so they count each time they are used.
constexpr long kMaxYamlValues = 200000;
constexpr int kMaxYamlDepth = 128;

// Parses the text of one YAML file, a single document, into a Value tree with 1-based source lines.
// Plain scalars become null, bools or numbers when they read as one; quoted scalars stay strings.
// Touches no file and never throws; time and memory stay bounded by the limits above whatever the
// bytes. Every problem (syntax, duplicate keys, keys that are not plain names, limits) is listed and
// false returned.
bool parseYaml(std::string_view text, Value& out, std::vector<SyntaxProblem>& problems);

}  // namespace zy::scenefile
