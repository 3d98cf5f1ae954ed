#pragma once
#include <filesystem>
#include <optional>
#include <string_view>

namespace zy {

// Content files name images and sounds by relative path ("Images/狗"). These names come from files a
// player may have edited or downloaded, so they must never reach outside the content folder.

// False for an empty name, an absolute path, a ".." segment, a NUL byte, a backslash or a leading "~".
bool isSafeResourceName(std::string_view name);

// root/name when the name is safe and, with symbolic links followed, still lies inside root;
// otherwise nullopt after logging a warning. The file need not exist.
std::optional<std::filesystem::path> resolveResource(const std::filesystem::path& root, std::string_view name);

}  // namespace zy
