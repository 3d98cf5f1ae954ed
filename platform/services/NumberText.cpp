/*
 * Turns numbers into label text and rounds doubles to long long. The text functions deal with
 * special values first and leave the digits to formatGeneral or std::to_chars, while both rounding
 * functions end in saturate, the one place where a double is cast to an integer.
 */
#include "platform/services/NumberText.h"

#include <charconv>
#include <climits>
#include <cmath>

#include "platform/core/FloatText.h"

namespace zy {
namespace {

// 2^63 exactly; every double at or above it is out of range.
constexpr double kLimit = 9223372036854775808.0;

long long saturate(double whole) {
    if (std::isnan(whole)) return 0;
    if (whole >= kLimit) return LLONG_MAX;
    // Strict here but inclusive above, because -2^63 itself fits a long long and 2^63 does not.
    // Casting a double outside the range would be undefined behaviour.
    if (whole < -kLimit) return LLONG_MIN;
    return static_cast<long long>(whole);
}

}  // namespace

std::string formatNumber(double v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
    if (v == 0) return "0";
    std::string out = formatGeneral(v, 7);
    if (out.empty()) return "NaN";  // cannot happen with this buffer size
    for (char& c : out)
        if (c == 'e') c = 'E';
    return out;
}

std::string formatInt(long long v) {
    char buf[24];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc() ? std::string(buf, end) : std::string();
}

long long roundHalfEven(double v) {
    if (!std::isfinite(v)) return saturate(v);
    double down = std::floor(v);
    double frac = v - down;  // exact for every finite double
    double whole = down;
    // fmod of a negative odd value is -1, hence the test against 0: -2.5 has floor -3 and moves up
    // to -2, while -3.5 has floor -4 and stays there.
    if (frac > 0.5 || (frac == 0.5 && std::fmod(down, 2.0) != 0)) whole = down + 1;
    return saturate(whole);
}

long long ceilToInt(double v) { return saturate(std::ceil(v)); }

}  // namespace zy

