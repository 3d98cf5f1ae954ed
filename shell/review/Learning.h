#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/services/LearningRecords.h"
#include "shell/PlayPace.h"
#include "shell/review/Fsrs.h"

namespace zy {

class Component;
class Prefs;
class Runtime;

// Modes of items, as stored.
inline constexpr const char* kModePairs = "pairs";          // a text-text pair: front, back
inline constexpr const char* kModePictures = "pictures";    // a picture and its word: front
inline constexpr const char* kModeWords = "words";          // a word or sentence to unscramble: front, hint
inline constexpr const char* kModeQuestions = "questions";  // a question: front, its answer

// How many items the daily review may bring in a day that were met in levels only; a setting.
inline constexpr const char* kReviewNewPerDayKey = "ReviewNewPerDay";
inline constexpr int kDefaultNewPerDay = 10;

// The stable id of an item: the same mode and texts give the same id in any level or session
// (15 hex digits of a 64-bit FNV-1a hash).
std::string learnItemId(std::string_view mode, std::string_view front, std::string_view back);

// The grade of an answer: wrong is Again; a right one Easy when quick, Hard when slow (never at a
// relaxed pace, where slowness is the point), otherwise Good.
Grade gradeFor(std::string_view mode, bool right, float seconds, PlayPace pace);

struct ReviewRoundPlan {
    std::vector<size_t> pairs, pictures, words, questions;  // indexes into Learning::items()
    bool empty() const { return pairs.empty() && pictures.empty() && words.empty() && questions.empty(); }
    size_t size() const { return pairs.size() + pictures.size() + words.size() + questions.size(); }
};

struct LearningDay {
    int32_t day = 0;  // days since 1970, local
    int32_t reviews = 0, right = 0;
};

struct TopicProgress {
    std::string topic;
    int32_t seen = 0, learned = 0, due = 0;
};

// What the player has learned, for one runtime: every item met, its schedule by the FSRS-6
// model, and the answers. Loaded from the preference store once; every answer is stored at once.
class Learning {
public:
    static std::shared_ptr<Learning> makeDefault(Runtime& runtime);
    // Follows the runtime's preference store, reading again when another is installed.
    explicit Learning(Runtime& runtime);
    explicit Learning(Prefs& prefs);

    // Seconds since 1970; the wall clock unless a test or the scripted learner sets another.
    int64_t now() const { return clock_ ? clock_() : wallClock(); }
    void setClock(std::function<int64_t()> clock) { clock_ = std::move(clock); }
    static int64_t wallClock();
    // The local day of a time, counted from 1970.
    static int32_t dayOf(int64_t time);
    int32_t today() const { return dayOf(now()); }

    // An answer: updates the item's schedule and stores both at once.
    void answer(const LearnItem& content, bool right, float seconds, PlayPace pace);

    // Items due today in the daily review, with the new ones the day still allows.
    int32_t dueCount() const;
    // A short round: the due items most likely forgotten first, then new ones, at most `perMode`
    // of each mode. Marks the new ones as brought in (stored).
    ReviewRoundPlan planRound(int32_t perMode);
    // The same choice without marking anything (for benchmarks and counts).
    ReviewRoundPlan chooseRound(int32_t perMode) const;
    // The round last planned, which the round's scenes play.
    ReviewRoundPlan& round() { return round_; }

    int32_t newPerDay() const;
    const std::vector<LearnItem>& items() const {
        store();
        return items_;
    }
    const std::vector<LearnReview>& reviews() const {
        store();
        return reviews_;
    }
    const LearnItem* find(std::string_view id) const;

    // Items seen, learned (stability of three weeks or more) and due, by the topic `topicOf` names
    // for an item's level, in the order topics first appear.
    std::vector<TopicProgress> progressByTopic(const std::function<std::string(const LearnItem&)>& topicOf) const;
    // The last `days` days, oldest first, with the reviews and right answers of each.
    std::vector<LearningDay> history(int32_t days) const;
    // Days in a row with at least one answer, up to today (or yesterday, when today has none yet).
    int32_t streak() const;
    // Every item with its schedule, one a line.
    std::string csv(const std::function<std::string(const LearnItem&)>& topicOf) const;

    static constexpr double kLearnedStability = 21;

    // The time since the last answer in the same scene, for the controllers' hooks.
    float secondsSinceLastAnswer(Runtime& runtime);

private:
    bool isDue(const LearnItem& item, int32_t today) const;
    // Whether each item is in today's review: due, or new and within the day's allowance.
    std::vector<bool> todaysReview() const;
    int32_t newLeftToday() const;
    void load(Prefs& prefs);
    Prefs& store() const;

    Runtime* runtime_ = nullptr;
    mutable Prefs* prefs_ = nullptr;
    Fsrs fsrs_{0.9};
    std::function<int64_t()> clock_;
    mutable std::vector<LearnItem> items_;
    mutable std::unordered_map<std::string, size_t> byId_;
    mutable std::vector<LearnReview> reviews_;
    ReviewRoundPlan round_;
    std::string lastScene_;
    double lastAnswerAt_ = -1;
};

// The controllers' one call per answer: `mode` and the texts make the item; the time to answer is
// taken from the game clock since the scene's previous answer.
void recordAnswer(Component& from, std::string_view mode, std::string front, std::string back, bool right,
                  std::string extra = {});

}  // namespace zy
