/*
 * Checks the random service's integer and float ranges, its unit interval mapping, its shuffling
 * and its seeding. The statistical tests build a Random from a fixed seed, draw thousands of
 * values, and compare the extremes or the counts with limits wide enough that chance alone should
 * not break them. The seeding tests instead run one mixed script of draws and compare whole
 * sequences, both for standalone objects and for the instances that a Runtime hands out.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/core/Runtime.h"
#include "platform/services/Random.h"

namespace zy {
namespace {

TEST(RandomRange, IntegersStayInTheHalfOpenRangeAndReachBothEnds) {
    struct Case {
        int low, high;
    };
    // The cases cover a range holding a single value, ranges below and across zero, and one
    // starting at 2^29. The widest spans 10 values, so the chance that 4000 fair draws miss a
    // given end is 0.9^4000, which is practically nil.
    const std::vector<Case> cases = {{0, 1}, {0, 2}, {0, 10}, {-5, 5}, {-3, -1}, {100, 107}, {1 << 29, (1 << 29) + 3}};
    Random random(12345);
    for (auto c : cases) {
        SCOPED_TRACE(std::to_string(c.low) + ".." + std::to_string(c.high));
        // Both trackers start at the opposite extreme, so the first draw replaces each of them.
        int lowest = INT_MAX, highest = INT_MIN;
        for (int i = 0; i < 4000; ++i) {
            int v = random.range(c.low, c.high);
            ASSERT_GE(v, c.low);
            ASSERT_LT(v, c.high);
            lowest = std::min(lowest, v);
            highest = std::max(highest, v);
        }
        EXPECT_EQ(lowest, c.low);
        EXPECT_EQ(highest, c.high - 1);
    }
}

TEST(RandomRange, SpansWiderThanHalfTheIntegersDoNotOverflow) {
    Random random(7);
    bool sawNegative = false, sawPositive = false;
    for (int i = 0; i < 1000; ++i) {
        // The span here is 2^32 - 1, which does not fit in an int, so computing high - low as ints
        // would overflow.
        int v = random.range(INT_MIN, INT_MAX);
        ASSERT_LT(v, INT_MAX);
        sawNegative |= v < 0;
        sawPositive |= v > 0;
    }
    EXPECT_TRUE(sawNegative);
    EXPECT_TRUE(sawPositive);
}

TEST(RandomRange, EmptyOrReversedRangeGivesLow) {
    Random random(1);
    // Low is returned even when high lies below it: {5, 2} gives 5. For {INT_MAX, INT_MIN} the
    // difference itself would overflow an int.
    for (auto [low, high] : std::vector<std::pair<int, int>>{{3, 3}, {5, 2}, {INT_MAX, INT_MIN}, {-1, -10}})
        EXPECT_EQ(random.range(low, high), low) << low << " " << high;
}

TEST(RandomRange, EveryOutcomeIsAboutEquallyLikely) {
    Random random(2024);
    constexpr int kBuckets = 7, kDraws = 70000;
    std::vector<int> counts(kBuckets);
    // The draw is used directly as an index, so a result equal to kBuckets would write past the
    // end of counts.
    for (int i = 0; i < kDraws; ++i) ++counts[random.range(0, kBuckets)];
    // Expected 10000 each with a standard deviation near 93; 600 is far beyond chance.
    for (int b = 0; b < kBuckets; ++b) EXPECT_NEAR(counts[b], kDraws / kBuckets, 600) << "bucket " << b;
}

TEST(RandomUnit, RawDrawsMapOntoTheClosedUnitInterval) {
    EXPECT_EQ(Random::unitFromBits(0), 0.0f);
    EXPECT_EQ(Random::unitFromBits(UINT64_MAX), 1.0f);
    // Only the top bits matter, and the mapping never decreases.
    EXPECT_EQ(Random::unitFromBits((uint64_t{1} << 40) - 1), 0.0f);
    // 2^40 is the smallest input that sets one of the top 24 bits, so it is the first to leave
    // zero. In the line below, subtracting 2^40 from the maximum lowers those top bits by one
    // step, which must already show as less than 1.
    EXPECT_GT(Random::unitFromBits(uint64_t{1} << 40), 0.0f);
    EXPECT_LT(Random::unitFromBits(UINT64_MAX - (uint64_t{1} << 40)), 1.0f);
    float previous = -1;
    // Steps through about 4,094 of the 2^24 possible top values. Starting previous at -1 lets the
    // first result, 0, pass the strict comparison.
    for (uint64_t top = 0; top < (uint64_t{1} << 24); top += 4099) {
        float v = Random::unitFromBits(top << 40);
        ASSERT_GT(v, previous);
        previous = v;
    }
}

TEST(RandomUnit, ValuesFillTheUnitIntervalEvenly) {
    Random random(99);
    std::vector<int> tenths(10);
    for (int i = 0; i < 50000; ++i) {
        float v = random.value();
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
        // The interval is closed, so v can be exactly 1. That would give index 10, and the clamp
        // puts it in the last bucket.
        ++tenths[std::min(9, static_cast<int>(v * 10))];
    }
    // The standard deviation is about 67, so 400 is roughly six of them.
    for (int t = 0; t < 10; ++t) EXPECT_NEAR(tenths[t], 5000, 400) << "tenth " << t;
}

TEST(RandomUnit, FloatRangesAreClosedInEitherOrder) {
    struct Case {
        float a, b;
    };
    // {10, 10} has zero width, so each draw must be exactly 10. The last pair is 6e38 wide, more
    // than a float can hold, which is why the width below is computed in double.
    const std::vector<Case> cases = {{0, 1}, {-2.5f, 7.25f}, {10, 10}, {5, -5}, {0.1f, 0.7f}, {-3e38f, 3e38f}};
    Random random(5);
    for (auto c : cases) {
        SCOPED_TRACE(std::to_string(c.a) + " " + std::to_string(c.b));
        float lo = std::min(c.a, c.b), hi = std::max(c.a, c.b);
        float seenLow = hi, seenHigh = lo;
        for (int i = 0; i < 5000; ++i) {
            float v = random.range(c.a, c.b);
            ASSERT_GE(v, lo);
            ASSERT_LE(v, hi);
            seenLow = std::min(seenLow, v);
            seenHigh = std::max(seenHigh, v);
        }
        // Spread over most of the range, not stuck near one end.
        const double width = double(hi) - double(lo);
        // With 5000 even draws, missing the lowest hundredth has a chance of 0.99^5000, around
        // 1e-22.
        EXPECT_LE(seenLow, lo + width * 0.01);
        EXPECT_GE(seenHigh, hi - width * 0.01);
    }
}

// Drives each kind of draw, so a replay covers all of them.
std::vector<double> script(Random& r) {
    // Each of the 50 rounds adds three numbers and eight cards, 550 values in all. Ints and floats
    // convert to double exactly, so comparing two results is an exact comparison of the draws.
    std::vector<double> out;
    std::vector<int> deck = {1, 2, 3, 4, 5, 6, 7, 8};
    for (int i = 0; i < 50; ++i) {
        out.push_back(r.range(0, 1000));
        out.push_back(r.value());
        out.push_back(r.range(-4.0f, 4.0f));
        // The deck is not reset between rounds, so a difference in one shuffle carries into the
        // later ones.
        r.shuffle(deck);
        out.insert(out.end(), deck.begin(), deck.end());
    }
    return out;
}

TEST(RandomSeed, TheSameSeedReplaysTheSameSequence) {
    Random a(424242), b(424242), c(424243);
    auto first = script(a);
    EXPECT_EQ(first, script(b));
    EXPECT_NE(first, script(c));

    Runtime rt;
    Random& shared = rt.use<Random>();
    shared.seed(424242);
    EXPECT_EQ(script(shared), first);
    // The generator is now well into its sequence, so seeding again has to rewind it completely.
    shared.seed(424242);
    EXPECT_EQ(script(shared), first);
    EXPECT_EQ(&rt.use<Random>(), &shared);
}

TEST(RandomSeed, EachRuntimeHasItsOwnChance) {
    Runtime a, b;
    a.use<Random>().seed(5);
    b.use<Random>().seed(5);
    auto first = script(a.use<Random>());
    EXPECT_EQ(script(b.use<Random>()), first);  // a's draws did not move b's sequence on
}

TEST(RandomShuffle, ResultIsAPermutationOfTheInput) {
    Random random(3);
    for (size_t n : {0u, 1u, 2u, 17u, 100u}) {
        std::vector<std::string> items;
        // The index at the end makes each item unique, so comparing the sorted copies reveals a
        // lost or doubled item.
        for (size_t i = 0; i < n; ++i) items.push_back("字" + std::to_string(i % 5) + "-" + std::to_string(i));
        auto shuffled = items;
        random.shuffle(shuffled);
        auto sortedA = items, sortedB = shuffled;
        std::sort(sortedA.begin(), sortedA.end());
        std::sort(sortedB.begin(), sortedB.end());
        EXPECT_EQ(sortedA, sortedB) << n;
        // Shorter inputs may well come back unchanged: a single item has to, and two items do so
        // half the time. For 17 items the chance is 1 in 17!.
        if (n >= 17) {
            EXPECT_NE(items, shuffled) << n;
        }
    }
}

TEST(RandomShuffle, EveryOrderOfThreeComesUpAboutEquallyOften) {
    Random random(11);
    std::map<std::vector<int>, int> seen;
    constexpr int kRuns = 6000;
    for (int i = 0; i < kRuns; ++i) {
        std::vector<int> v = {0, 1, 2};
        random.shuffle(v);
        ++seen[v];
    }
    // Three items have 3! = 6 orders. Checking the number of keys first matters because an order
    // that never came up would have no entry for the loop below to test.
    ASSERT_EQ(seen.size(), 6u);
    // 1000 expected each; the standard deviation is about 29.
    for (auto& [order, count] : seen) EXPECT_NEAR(count, kRuns / 6, 150);
}

}  // namespace
}  // namespace zy
