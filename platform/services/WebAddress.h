#pragma once
#include <string_view>

namespace zy {

// http:// or https:// (any case) with a host, and nothing a program could take for an option or a
// second argument: no spaces or control characters.
bool isWebAddress(std::string_view url);

}  // namespace zy
