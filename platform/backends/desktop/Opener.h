#pragma once
#include <string>
#include <string_view>

namespace zy {

// Starts `program` (looked up on PATH) with exactly one argument, without a shell, and does not
// wait for it. False, after logging, when it cannot be started. Finished children are reaped at the
// next call.
bool spawnDetached(const std::string& program, const std::string& argument);

// An executable of that name is on PATH.
bool programOnPath(const std::string& program);

// http:// or https:// (any case) with a host, and nothing a program could take for an option or a
// second argument: no spaces or control characters.
bool isWebAddress(std::string_view url);

// The desktop's opener for files and addresses.
constexpr const char* kDesktopOpener = "xdg-open";

}  // namespace zy
