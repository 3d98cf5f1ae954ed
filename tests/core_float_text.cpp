// The printf/strtod forms stand in for std::to_chars/from_chars where the standard library lacks
// them (the browser build); they must give the same text and the same numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/core/FloatText.h"

namespace zy {
namespace {

TEST(FloatText, PortableFormsWriteAsTheStandardOnes) {
    const double values[] = {0.5, -0.5, 1, 100, 1234567, 12345678, 0.1, 1.0 / 3, 1e-5, 1.5e-7, 123456789012.0,
                             -2.5e21, 6.02214076e23, std::numeric_limits<double>::denorm_min(), 7.0000001, 99.99995};
    for (double v : values) {
        for (int precision : {1, 3, 7, 17}) EXPECT_EQ(portable::formatGeneral(v, precision), formatGeneral(v, precision)) << v;
        float f = static_cast<float>(v);
        std::string shortest = portable::formatShortest(f);
        // The same number reads back; the standard form may choose fixed where printf chooses an exponent.
        EXPECT_EQ(std::strtof(shortest.c_str(), nullptr), f) << shortest;
        EXPECT_LE(shortest.size(), formatShortest(f).size() + 4) << shortest << " against " << formatShortest(f);
    }
    EXPECT_EQ(portable::formatShortest(0.1f), "0.1");
    EXPECT_EQ(portable::formatShortest(16.25f), "16.25");
}

TEST(FloatText, PortableParsingTakesWhatFromCharsTakes) {
    const char* texts[] = {"0", "1.5", "-2", ".5", "5.", "1e3", "1E-3", "-0.25e+2", "12345678901234567890",
                           "1e400", "-1e400", "0x10", "inf", "-Infinity", "nan", "nan(1)", " 1", "\t1", "-0x1p3", "1 ", "1.5.2", "", "-", "e5", "1e", "--1", "+1", "1-"};
    for (const char* t : texts) {
        double a = -7, b = -7;
        bool std = parseWholeNumber(t, a), ours = portable::parseWholeNumber(t, b);
        EXPECT_EQ(ours, std) << '"' << t << '"';
        if (std && ours && !std::isnan(a)) {
            EXPECT_EQ(a, b) << t;
        }
    }
}

}  // namespace
}  // namespace zy
