// The scheduler against reference values printed by ts-fsrs (scripts/fsrs/reference.js).
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include "shell/review/Fsrs.h"

using namespace zy;

namespace {

struct Step {
    int history = 0, step = 0;
    double days = 0;
    int grade = 0;
    double retrievability = 0, stability = 0, difficulty = 0;
    int interval = 0;
};

struct Reference {
    std::vector<Step> steps;
    std::vector<std::array<double, 3>> curve;  // days, stability, retrievability
};

Reference readReference() {
    Reference ref;
    std::ifstream in(std::string(ZIYOU_TEST_DATA) + "/review/fsrs6_reference.txt");
    EXPECT_TRUE(in) << "the fixture is missing";
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream row(line);
        if (line[0] == 'R') {
            std::string tag;
            std::array<double, 3> c{};
            row >> tag >> c[0] >> c[1] >> c[2];
            ref.curve.push_back(c);
            continue;
        }
        Step s;
        row >> s.history >> s.step >> s.days >> s.grade >> s.retrievability >> s.stability >> s.difficulty >> s.interval;
        ref.steps.push_back(s);
    }
    return ref;
}

}  // namespace

TEST(ReviewFsrs, EveryStepOfTheReferenceHistoriesMatchesTsFsrs) {
    Reference ref = readReference();
    ASSERT_GE(ref.steps.size(), 50u);
    Fsrs fsrs(0.9);
    std::optional<MemoryState> state;
    int history = -1;
    for (const Step& s : ref.steps) {
        SCOPED_TRACE("history " + std::to_string(s.history) + " step " + std::to_string(s.step));
        if (s.history != history) {
            history = s.history;
            state.reset();
        }
        if (state) {
            EXPECT_NEAR(fsrs.retrievability(s.days, state->stability), s.retrievability, 1e-4);
        }
        state = fsrs.next(state, s.days, static_cast<Grade>(s.grade));
        // ts-fsrs rounds retrievability to 8 decimals on the way, which moves a stability of
        // thousands of days by more than 1e-4: past 1,000 days the bound is relative (1e-7).
        EXPECT_NEAR(state->stability, s.stability, std::max(1e-4, 1e-7 * s.stability));
        EXPECT_NEAR(state->difficulty, s.difficulty, 1e-4);
        EXPECT_EQ(fsrs.intervalDays(state->stability), s.interval);
    }
}

TEST(ReviewFsrs, RetrievabilityFollowsTheReferenceCurve) {
    Reference ref = readReference();
    ASSERT_FALSE(ref.curve.empty());
    Fsrs fsrs(0.9);
    for (auto [days, stability, expected] : ref.curve)
        EXPECT_NEAR(fsrs.retrievability(days, stability), expected, 1e-4) << days << " days, S " << stability;
    // By definition recall falls to 90 % after S days, which is then the interval.
    EXPECT_NEAR(fsrs.retrievability(12, 12), 0.9, 1e-9);
    EXPECT_EQ(fsrs.intervalDays(12), 12);
}
