/*
 * Table-driven checks of the exact text that numbers turn into and of the whole numbers that
 * rounding returns. Each test walks a list of inputs with expected results and uses EXPECT, so one
 * failing row does not hide the rows after it. Inputs written as float literals are widened to
 * double before the call, so those rows also check that the digits of a float's inexactness stay
 * out of the result.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/services/NumberText.h"

namespace zy {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::nan("");

TEST(NumberTextFormat, GeneralNotationWithSevenSignificantDigits) {
    struct Case {
        double value;
        const char* text;
    };
    const std::vector<Case> cases = {
        {1800, "1800"},
        {37.5, "37.5"},
        {0, "0"},
        {-0.0, "0"},
        {-3, "-3"},
        {1, "1"},
        {0.1f, "0.1"},
        {1799.9f, "1799.9"},
        {0.3f, "0.3"},
        {2.675f, "2.675"},
        {1234567.8, "1234568"},
        {9999999, "9999999"},
        {9999999.6, "1E+07"},
        {10000000, "1E+07"},
        {12345678, "1.234568E+07"},
        {-12345678, "-1.234568E+07"},
        {1e21, "1E+21"},
        {0.0001, "0.0001"},
        {0.00001, "1E-05"},
        {0.000123456789, "0.0001234568"},
        {1.0 / 3, "0.3333333"},
        {2.0 / 3, "0.6666667"},
        {-37.25, "-37.25"},
        {100.5, "100.5"},
        {99.99999999, "100"},
        {kInf, "Infinity"},
        {-kInf, "-Infinity"},
        {kNaN, "NaN"},
    };
    // Rounding to seven digits comes before the choice of notation: 9999999.6 rounds up to an
    // eighth digit and becomes 1E+07, while 9999999 stays plain. At the small end 0.0001 is still
    // plain and 0.00001 is not.
    for (auto& c : cases) EXPECT_EQ(formatNumber(c.value), c.text) << "value " << c.value;
}

TEST(NumberTextFormat, IntegersInFull) {
    struct Case {
        long long value;
        const char* text;
    };
    const std::vector<Case> cases = {
        {0, "0"}, {7, "7"}, {-42, "-42"}, {1800, "1800"}, {LLONG_MAX, "9223372036854775807"},
        {LLONG_MIN, "-9223372036854775808"},
    };
    // LLONG_MIN has no positive counterpart in long long, so code that negates first and then
    // prints digits would overflow on that row.
    for (auto& c : cases) EXPECT_EQ(formatInt(c.value), c.text);
}

TEST(NumberTextRound, HalvesGoToTheEvenNeighbour) {
    struct Case {
        double value;
        long long expected;
    };
    const std::vector<Case> cases = {
        {2.5, 2},
        {3.5, 4},
        {-2.5, -2},
        {-3.5, -4},
        {0.5, 0},
        {-0.5, 0},
        {1.5, 2},
        {2.4999999, 2},
        {2.5000001, 3},
        {-2.6, -3},
        {7, 7},
        {0.49999999999999994, 0},
        {4503599627370495.5, 4503599627370496},  // largest doubles with a fraction
        {4503599627370494.5, 4503599627370494},
        {9007199254740993.0, 9007199254740992},  // not representable: already a whole double
        {2.5f, 2},
        {1799.9f, 1800},
        {0.1f, 0},
        {1e30, LLONG_MAX},
        {-1e30, LLONG_MIN},
        {9223372036854775808.0, LLONG_MAX},
        {-9223372036854775808.0, LLONG_MIN},
        {kInf, LLONG_MAX},
        {-kInf, LLONG_MIN},
        {kNaN, 0},
    };
    // 0.49999999999999994 is the largest double below one half; adding 0.5 and flooring would give
    // 1. Values beyond long long stop at its limits, and NaN gives 0.
    for (auto& c : cases) EXPECT_EQ(roundHalfEven(c.value), c.expected) << "value " << c.value;
}

TEST(NumberTextRound, CeilingToWholeNumbers) {
    struct Case {
        double value;
        long long expected;
    };
    const std::vector<Case> cases = {
        {1.2, 2},
        {-1.2, -1},
        {3, 3},
        {0, 0},
        {-0.0, 0},
        {-0.5, 0},
        {1799.9f, 1800},
        {0.1f, 1},
        {1800.0f, 1800},
        {1e-300, 1},
        {1e30, LLONG_MAX},
        {-1e30, LLONG_MIN},
        {kInf, LLONG_MAX},
        {-kInf, LLONG_MIN},
        {kNaN, 0},
    };
    // Even 1e-300 goes up to 1, while -0.5 goes up to 0.
    for (auto& c : cases) EXPECT_EQ(ceilToInt(c.value), c.expected) << "value " << c.value;
}

}  // namespace
}  // namespace zy
