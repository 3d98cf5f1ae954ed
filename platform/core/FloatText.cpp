/*
 * Turns floating-point numbers into text and back by one of two routes picked at compile time: the
 * standard charconv calls where the library announces them, otherwise the printf and strtod forms
 * in portable. The formatters return an empty string when the conversion fails or formatGeneral's
 * text would not fit its buffer. A caller of the parser may use out only after it returned true.
 */
#include "platform/core/FloatText.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>

namespace zy {

namespace portable {

std::string formatGeneral(double v, int precision) {
    char buf[64];
    int n = std::snprintf(buf, sizeof buf, "%.*g", precision, v);
    return n > 0 && n < static_cast<int>(sizeof buf) ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

std::string formatShortest(float v) {
    char buf[32];
    int n = 0;
    // Nine significant digits tell any two floats apart, so the loop need not go further. 0.1f
    // stops at one digit; 16777216 needs eight, because seven read back as 16777220. NaN equals
    // nothing, so it runs through all nine and keeps its text.
    for (int digits = 1; digits <= 9; ++digits) {
        n = std::snprintf(buf, sizeof buf, "%.*g", digits, static_cast<double>(v));
        if (std::strtof(buf, nullptr) == v) break;
    }
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

bool parseWholeNumber(std::string_view v, double& out) {
    // strtod also reads hex, a leading '+' and leading blanks, none of which from_chars takes.
    if (v.empty() || v.front() == '+' || std::isspace(static_cast<unsigned char>(v.front()))) return false;
    for (char c : v)
        if (c == 'x' || c == 'X' || c == '\0') return false;
    std::string text(v);
    char* end = nullptr;
    // strtod leaves errno alone on success, so a stale ERANGE would make a good number fail below.
    errno = 0;
    double d = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || errno == ERANGE) return false;
    out = d;
    return true;
}

}  // namespace portable

#if defined(__cpp_lib_to_chars)

std::string formatGeneral(double v, int precision) {
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, precision);
    return ec == std::errc() ? std::string(buf, end) : std::string();
}

std::string formatShortest(float v) {
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc() ? std::string(buf, end) : std::string();
}

bool parseWholeNumber(std::string_view v, double& out) {
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
    // "12abc" converts without error but ends at 'a', so it is refused, although out already holds
    // 12.
    return ec == std::errc() && end == v.data() + v.size();
}

#else

std::string formatGeneral(double v, int precision) { return portable::formatGeneral(v, precision); }
std::string formatShortest(float v) { return portable::formatShortest(v); }
bool parseWholeNumber(std::string_view v, double& out) { return portable::parseWholeNumber(v, out); }

#endif

}  // namespace zy
