#pragma once
#include <string>
#include <string_view>

namespace zy {

// Floating-point text as std::to_chars / std::from_chars make and read it. Standard libraries
// without those (libc++ 13, the browser build's) get the same results through printf and strtod.

// As to_chars(general, precision): printf's "%.*g".
std::string formatGeneral(double v, int precision);
// As to_chars(v): the shortest text that reads back as the same float.
std::string formatShortest(float v);
// As from_chars over the whole text: a plain decimal number, in range; false otherwise.
bool parseWholeNumber(std::string_view text, double& out);

// The printf and strtod forms, compiled everywhere so that they are tested beside the standard ones.
namespace portable {
std::string formatGeneral(double v, int precision);
std::string formatShortest(float v);
bool parseWholeNumber(std::string_view text, double& out);
}  // namespace portable

}  // namespace zy
