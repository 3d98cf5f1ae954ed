/*
 * Finds the candidate closest to a misspelt word by edit distance and can wrap it as a hint for a
 * message. The nearestName overloads bring their lists to string views and end in nearestWithin,
 * which scans them under a limit on the edits; didYouMean passes the winner to phrase. An empty
 * string means no suggestion throughout.
 */
#include "platform/core/NearName.h"

#include <algorithm>
#include <cctype>

namespace zy {

// Keeps a single row of the edit table: before pass i, row[j] is the distance from the first i - 1
// letters of a to the first j of b. For "cat" and "cart" the row starts as 0 1 2 3 4 and ends as 3
// 2 1 1 1, so the result is 1.
size_t editDistance(std::string_view a, std::string_view b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        // diag holds the previous row's value at j - 1, which row[j - 1] has already lost to the
        // overwrite.
        size_t diag = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            size_t up = row[j];
            bool same = std::tolower(static_cast<unsigned char>(a[i - 1])) == std::tolower(static_cast<unsigned char>(b[j - 1]));
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (same ? 0 : 1)});
            diag = up;
        }
    }
    return row[b.size()];
}

namespace {
std::string nearestWithin(std::string_view word, std::span<const std::string_view> candidates, size_t allowed) {
    std::string_view best;
    size_t bestDistance = 0;
    for (std::string_view c : candidates) {
        // Only an exact match is skipped; a candidate that differs just in case has distance 0 and
        // can still be suggested.
        if (c == word) continue;
        size_t d = editDistance(word, c);
        // The strict comparison lets the earlier candidate win a tie.
        if (d <= allowed && (best.empty() || d < bestDistance)) best = c, bestDistance = d;
    }
    return std::string(best);
}
}  // namespace

std::string nearestName(std::string_view word, std::span<const std::string_view> candidates) {
    // Short words allow fewer edits, or every three-letter name would suggest every other.
    return nearestWithin(word, candidates, word.size() <= 3 ? 1 : word.size() <= 6 ? 2 : 3);
}

std::string nearestName(std::string_view word, const std::vector<std::string>& candidates, size_t maxEdits) {
    std::vector<std::string_view> views(candidates.begin(), candidates.end());
    return nearestWithin(word, std::span<const std::string_view>(views), maxEdits);
}

std::string nearestName(std::string_view word, const std::vector<std::string>& candidates) {
    std::vector<std::string_view> views(candidates.begin(), candidates.end());
    return nearestName(word, std::span<const std::string_view>(views));
}

std::string nearestName(std::string_view word, std::initializer_list<std::string_view> candidates) {
    return nearestName(word, std::span<const std::string_view>(candidates.begin(), candidates.size()));
}

namespace {
std::string phrase(const std::string& best) { return best.empty() ? "" : " (did you mean '" + best + "'?)"; }
}  // namespace

std::string didYouMean(std::string_view word, std::span<const std::string_view> candidates) {
    return phrase(nearestName(word, candidates));
}
std::string didYouMean(std::string_view word, const std::vector<std::string>& candidates) {
    return phrase(nearestName(word, candidates));
}
std::string didYouMean(std::string_view word, std::initializer_list<std::string_view> candidates) {
    return phrase(nearestName(word, candidates));
}

}  // namespace zy
