#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zy {

class Resources;

struct BankProblem {
    size_t line = 0;  // 1-based; 0 for the whole file
    std::string message;
    bool warning = false;  // the bank plays, though likely not as meant
};

// Everything in a bank text that would stop its load or lose something a teacher wrote, in order:
// not well-formed, numbers that are not whole, correctness values, answers short of an attribute or
// with their attributes swapped, pictures and sounds that `resources` does not have, names in the
// wrong letter case, questions without answers or without a right one. Unlike the loader, it goes
// on after a problem.
std::vector<BankProblem> checkBank(std::string_view xmlText, Resources& resources);

}  // namespace zy
