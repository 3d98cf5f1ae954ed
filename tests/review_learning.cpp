// The learning records as the game keeps them: items by content, the schedule after answers,
// what a day's review holds, and what the progress page and its table show.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/services/Prefs.h"
#include "shell/review/Learning.h"

namespace zy {
namespace {

constexpr int64_t kDay = 86400;
// Noon of a day, so that a local day's edge is far away in any time zone.
const int64_t kStart = (Learning::wallClock() / kDay) * kDay - 200 * kDay + kDay / 2;

LearnItem content(const char* mode, const std::string& front, const std::string& back = "",
                  const char* level = "LX_GameTextText") {
    LearnItem item;
    item.mode = mode;
    item.front = front;
    item.back = back;
    item.level = level;
    return item;
}

struct Clocked {
    MemoryPrefs prefs;
    Learning learning{prefs};
    int64_t now = kStart;
    Clocked() { learning.setClock([this] { return now; }); }
};

TEST(ReviewLearning, AnItemIsItsContentWhereverItIsMetAndEachAnswerMovesItsSchedule) {
    Clocked c;
    c.learning.answer(content(kModePairs, "人", "rén", "LX_GameTextText"), true, 5, PlayPace::Normal);
    c.now += kDay;
    c.learning.answer(content(kModePairs, "人", "rén", "LX_GameTextText4"), true, 5, PlayPace::Normal);
    c.learning.answer(content(kModePairs, "人", "person"), false, 5, PlayPace::Normal);
    ASSERT_EQ(c.learning.items().size(), 2u) << "another back text is another item";
    const LearnItem* person = c.learning.find(learnItemId(kModePairs, "人", "rén"));
    ASSERT_NE(person, nullptr);
    EXPECT_EQ(person->level, "LX_GameTextText") << "where it was met first";
    EXPECT_EQ(person->reps, 2);
    // Good on the first day, Good a day later: the reference history's first two steps.
    EXPECT_NEAR(person->stability, 7.3153006800, 1e-4);
    EXPECT_EQ(person->due, c.now + 7 * kDay);
    EXPECT_EQ(learnItemId(kModePairs, "人", "rén"), person->id);
    EXPECT_NE(learnItemId(kModeWords, "人", "rén"), person->id);
    EXPECT_NE(learnItemId(kModePairs, "人r", "én"), person->id) << "the fields are kept apart";

    // Everything went to the store with the answers.
    LearningRecords stored = c.prefs.loadLearning();
    ASSERT_EQ(stored.reviews.size(), 3u);
    EXPECT_FALSE(stored.reviews[2].right);
    EXPECT_EQ(stored.reviews[2].grade, 1);
    EXPECT_EQ(stored.items.size(), 2u);
    Learning again(c.prefs);
    EXPECT_EQ(again.find(person->id)->reps, 2);
}

TEST(ReviewLearning, GradesComeFromRightOrWrongAndTheTimeToAnswer) {
    struct Case {
        const char* mode;
        bool right;
        float seconds;
        PlayPace pace;
        Grade grade;
    } cases[] = {
        {kModePairs, false, 1, PlayPace::Normal, Grade::Again},
        {kModePairs, true, 2, PlayPace::Normal, Grade::Easy},
        {kModePairs, true, 6, PlayPace::Normal, Grade::Good},
        {kModePairs, true, 20, PlayPace::Normal, Grade::Hard},
        {kModePairs, true, 20, PlayPace::NoTimer, Grade::Good},
        {kModePairs, true, -1, PlayPace::Normal, Grade::Good},
        {kModeWords, true, 5, PlayPace::Normal, Grade::Easy},
        {kModeWords, true, 20, PlayPace::Normal, Grade::Good},
        {kModeWords, true, 40, PlayPace::HalfSpeed, Grade::Good},
        {kModeQuestions, true, 25, PlayPace::Normal, Grade::Hard},
    };
    for (const Case& k : cases)
        EXPECT_EQ(gradeFor(k.mode, k.right, k.seconds, k.pace), k.grade)
            << k.mode << " " << k.right << " " << k.seconds << " s, pace " << static_cast<int>(k.pace);
}

// Due items come first, the likeliest forgotten first; new ones only as far as the day's
// allowance, which the round uses up.
TEST(ReviewLearning, ARoundTakesTheDueMostForgottenFirstThenNewOnesWithinTheDailyLimit) {
    Clocked c;
    ASSERT_TRUE(c.prefs.setFloat(kReviewNewPerDayKey, 3));
    for (int i = 0; i < 8; ++i)
        c.learning.answer(content(kModePairs, "字" + std::to_string(i), "zì"), i % 2 == 0, 5, PlayPace::Normal);
    for (int i = 0; i < 2; ++i) c.learning.answer(content(kModeWords, "詞" + std::to_string(i)), true, 9, PlayPace::Normal);
    EXPECT_EQ(c.learning.dueCount(), 3) << "nothing is in the review yet: three new ones a day";

    ReviewRoundPlan first = c.learning.planRound(6);
    ASSERT_EQ(first.size(), 3u);
    ASSERT_EQ(first.pairs.size(), 3u);
    EXPECT_EQ(c.learning.items()[first.pairs[0]].front, "字0") << "the earliest met first";
    EXPECT_EQ(c.learning.dueCount(), 0) << "the day's new ones are taken";
    EXPECT_TRUE(c.learning.planRound(6).empty());

    // Two days on the three brought in are due (the wrong ones since yesterday) and three more new.
    c.now += 2 * kDay;
    EXPECT_EQ(c.learning.dueCount(), 6);
    ReviewRoundPlan second = c.learning.chooseRound(2);
    EXPECT_EQ(second.pairs.size(), 2u) << "at most two of a mode";
    // 字1 was wrong (stability 0.2 days): it is the likeliest forgotten of the due ones.
    EXPECT_EQ(c.learning.items()[second.pairs[0]].front, "字1");
    EXPECT_EQ(second.words.size(), 2u) << "the board of pairs is full: the new ones that fit are words";

    // The store keeps who is in the review.
    Learning again(c.prefs);
    again.setClock([&c] { return c.now; });
    EXPECT_EQ(again.dueCount(), 6);
}

TEST(ReviewLearning, TheProgressShowsEachTopicThirtyDaysTheStreakAndATableOfItems) {
    Clocked c;
    // Played on days 0, 1, 2, then 4 and 5: the streak is the last two days.
    for (int day : {0, 1, 2, 4, 5}) {
        c.now = kStart + day * kDay;
        c.learning.answer(content(kModePairs, "人", "rén"), true, 5, PlayPace::Normal);
        c.learning.answer(content(kModePairs, "=SUM(A1)", "a, \"b\"", "LX_Game1"), day != 4, 5, PlayPace::Normal);
    }
    EXPECT_EQ(c.learning.streak(), 2);
    c.now += kDay;
    EXPECT_EQ(c.learning.streak(), 2) << "today may still come";
    c.now += kDay;
    EXPECT_EQ(c.learning.streak(), 0);

    std::vector<LearningDay> days = c.learning.history(30);
    ASSERT_EQ(days.size(), 30u);
    EXPECT_EQ(days.back().day, Learning::dayOf(c.now));
    EXPECT_EQ(days[29 - 2].reviews, 2);
    EXPECT_EQ(days[29 - 3].right, 1);
    EXPECT_EQ(days[29 - 3].reviews, 2);
    EXPECT_EQ(days[29 - 4].reviews, 0);

    auto topic = [](const LearnItem& i) { return i.level == "LX_Game1" ? std::string("動物") : std::string("字和拼音"); };
    std::vector<TopicProgress> topics = c.learning.progressByTopic(topic);
    ASSERT_EQ(topics.size(), 2u);
    EXPECT_EQ(topics[0].topic, "字和拼音");
    EXPECT_EQ(topics[0].seen, 1);
    EXPECT_EQ(topics[0].learned, 1) << "five right answers make three weeks of stability";

    std::string csv = c.learning.csv(topic);
    EXPECT_EQ(csv.substr(0, csv.find('\n')),
              "id,mode,topic,level,front,back,reviews,lapses,stability_days,difficulty,last_review,due");
    // A formula would run in a spreadsheet; quotes and commas stay inside their field.
    EXPECT_NE(csv.find(",動物,LX_Game1,'=SUM(A1),\"a, \"\"b\"\"\",5,1,"), std::string::npos) << csv;
}

}  // namespace
}  // namespace zy
