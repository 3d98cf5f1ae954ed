#pragma once
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zy {

// Insertions, deletions and substitutions that turn a into b; letters compare without case.
size_t editDistance(std::string_view a, std::string_view b);

// The candidate nearest to word within a few edits (never word itself), else empty: what a
// designer most likely meant by a misspelt name.
std::string nearestName(std::string_view word, std::span<const std::string_view> candidates);
std::string nearestName(std::string_view word, const std::vector<std::string>& candidates);
std::string nearestName(std::string_view word, std::initializer_list<std::string_view> candidates);
// The same within at most maxEdits: a warning about an optional object must not fire on a merely
// similar name ("WinnerIcon" is not a misspelt "TimerIcon").
std::string nearestName(std::string_view word, const std::vector<std::string>& candidates, size_t maxEdits);

// " (did you mean 'color'?)" for a near miss among candidates, else empty.
std::string didYouMean(std::string_view word, std::span<const std::string_view> candidates);
std::string didYouMean(std::string_view word, const std::vector<std::string>& candidates);
std::string didYouMean(std::string_view word, std::initializer_list<std::string_view> candidates);

}  // namespace zy
