#pragma once
#include <string>

namespace zy {

// Starts `program` (looked up on PATH) with exactly one argument, without a shell, and does not
// wait for it; the child is reaped as soon as it ends. False, after logging, when it cannot be
// started.
bool spawnDetached(const std::string& program, const std::string& argument);
// The same, returning the child's process id (0 when it could not be started).
int spawnChild(const std::string& program, const std::string& argument);

// An executable of that name is on PATH.
bool programOnPath(const std::string& program);

// The desktop's opener for files and addresses.
constexpr const char* kDesktopOpener = "xdg-open";

}  // namespace zy
