#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zy {

// Content files name images and sounds by relative path ("Images/狗"). These names come from files a
// player may have edited or downloaded, so they must never reach outside the content folder.

// False for an empty name, an absolute path, a ".." segment, a NUL byte, a backslash or a leading "~".
bool isSafeResourceName(std::string_view name);

// Longer names than the file system takes are refused as such, not as paths that lead astray.
constexpr size_t kMaxResourceName = 1024;     // bytes of the whole name
constexpr size_t kMaxResourceNamePart = 255;  // bytes between two '/'
// "name too long (N bytes, limit 1,024)" and the like, or empty when the length is fine.
std::string resourceNameLengthProblem(std::string_view name);

// root/name when the name is safe and, with symbolic links followed, still lies inside root;
// otherwise nullopt after logging a warning, with the cause in *why when given. The file need not
// exist.
std::optional<std::filesystem::path> resolveResource(const std::filesystem::path& root, std::string_view name,
                                                     std::string* why = nullptr);

// Whether file, with every symbolic link followed, lies inside root. Else false, with where it
// really leads (or why that cannot be told) in *why when given. The file must exist.
bool insideRoot(const std::filesystem::path& root, const std::filesystem::path& file, std::string* why = nullptr);

}  // namespace zy
