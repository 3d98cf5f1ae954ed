#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace zy {

// One thing a player learns (a pair, a word or sentence, a question) with the schedule of its next
// review. `id` is made from the content, so the same pair met in two levels is one item; `level`
// is where it was met first. Times are seconds since 1970 (UTC); days are the player's local days.
struct LearnItem {
    std::string id;
    std::string mode;   // "pairs", "pictures", "words", "questions"
    std::string level;  // scene of the first meeting
    std::string front, back;
    std::string extra;  // whatever a round needs to ask it again (a question's wrong answers)
    double stability = 0, difficulty = 0;
    int64_t firstSeen = 0, lastReview = 0, due = 0;
    int32_t reps = 0, lapses = 0;
    // The day the item joined the daily review (0: not yet); days are counted from 1970.
    int32_t introducedDay = 0;
};

// One answer.
struct LearnReview {
    std::string itemId;
    int64_t time = 0;
    bool right = false;
    float seconds = -1;  // time to answer, -1 when unknown
    std::string mode;
    int32_t pace = 0;    // PlayPace
    int32_t grade = 0;   // 1..4
};

struct LearningRecords {
    std::vector<LearnItem> items;
    std::vector<LearnReview> reviews;  // oldest first
};

}  // namespace zy
