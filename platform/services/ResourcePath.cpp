/*
 * Vets resource names and files against a root folder. resolveResource checks the name's text,
 * then its length, then where the path leads on disk, and stops at the first failure. insideRoot
 * does only the disk check, for a file that already exists. Both resolve symbolic links on each
 * side before within compares the results.
 */
#include "platform/services/ResourcePath.h"

#include <algorithm>
#include <string>
#include <system_error>

#include "platform/core/Log.h"

namespace zy {
namespace {

namespace fs = std::filesystem;

// Compares whole path elements, not characters, so "/a/content2" is not within "/a/content"; equal
// paths do count as within. Both paths must be resolved already, as ".." gets no special treatment
// here.
bool within(const fs::path& inner, const fs::path& outer) {
    auto i = inner.begin();
    for (auto o = outer.begin(); o != outer.end(); ++o) {
        // A trailing separator shows up as an empty last element and adds nothing.
        if (o->empty()) continue;
        while (i != inner.end() && i->empty()) ++i;
        if (i == inner.end() || *i != *o) return false;
        ++i;
    }
    return true;
}

// weakly_canonical stops at the first missing part, so a link to a missing target outside would
// pass unnoticed; such a link must not be followed at all.
bool danglingLinkOnTheWay(const fs::path& root, const fs::path& name) {
    fs::path at = root;
    std::error_code ec;
    for (const fs::path& part : name) {
        at /= part;
        // symlink_status looks at the link itself while exists follows it, so a link whose target
        // is missing shows as a symlink that does not exist. A part that is missing altogether
        // ends the walk, as nothing can lie below it.
        fs::file_status s = fs::symlink_status(at, ec);
        if (s.type() == fs::file_type::not_found) return false;
        if (s.type() == fs::file_type::symlink && !fs::exists(at, ec)) return true;
    }
    return false;
}

}  // namespace

bool isSafeResourceName(std::string_view name) {
    if (name.empty() || name.front() == '/' || name.front() == '~') return false;
    if (name.find('\0') != std::string_view::npos || name.find('\\') != std::string_view::npos) return false;
    size_t start = 0;
    // With <= a trailing '/' gives one last empty segment instead of being skipped. Segments are
    // compared whole, so "a..b" passes while "a/../b" fails.
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string_view::npos) end = name.size();
        if (name.substr(start, end - start) == "..") return false;
        start = end + 1;
    }
    return true;
}

std::string resourceNameLengthProblem(std::string_view name) {
    auto withCommas = [](size_t n) {
        std::string s = std::to_string(n);
        // Works from the right so that earlier insertions do not shift later positions: "1234567"
        // becomes "1234,567", then "1,234,567".
        for (int i = static_cast<int>(s.size()) - 3; i > 0; i -= 3) s.insert(static_cast<size_t>(i), ",");
        return s;
    };
    if (name.size() > kMaxResourceName)
        return "name too long (" + withCommas(name.size()) + " bytes, limit " + withCommas(kMaxResourceName) + ")";
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string_view::npos) end = name.size();
        if (end - start > kMaxResourceNamePart)
            return "a part of the name is too long (" + withCommas(end - start) + " bytes between '/', limit " +
                   withCommas(kMaxResourceNamePart) + ")";
        start = end + 1;
    }
    return {};
}

std::optional<fs::path> resolveResource(const fs::path& root, std::string_view name, std::string* why) {
    // Cut at the first NUL or after 80 bytes, whichever comes first; without a NUL, find gives
    // npos and the 80 applies. The dots are added only for a cut by length.
    std::string shown(name.substr(0, std::min(name.find('\0'), size_t{80})));
    if (shown.size() < name.size() && name.find('\0') == std::string_view::npos) shown += "...";
    auto refuse = [&](const std::string& cause) -> std::optional<fs::path> {
        Log::warning("Resource '" + shown + "' refused: " + cause);
        if (why) *why = cause;
        return std::nullopt;
    };
    // Must come before the join below: appending an absolute path to root with / would replace
    // root entirely.
    if (!isSafeResourceName(name)) return refuse("it could point outside " + root.string());
    if (std::string tooLong = resourceNameLengthProblem(name); !tooLong.empty()) return refuse(tooLong);
    try {
        fs::path candidate = root / fs::path(name);
        std::error_code ec;
        // The root is resolved as well, so a content folder that is itself a link still contains
        // its own files. weakly_canonical accepts missing trailing parts, which lets names of
        // files that do not exist through.
        fs::path realRoot = fs::weakly_canonical(root, ec);
        if (ec) return refuse("the folder " + root.string() + " cannot be resolved: " + ec.message());
        fs::path realCandidate = fs::weakly_canonical(candidate, ec);
        if (ec) return refuse(candidate.string() + " cannot be resolved: " + ec.message());
        if (!within(realCandidate, realRoot) || danglingLinkOnTheWay(root, fs::path(name)))
            return refuse("it leads to " + realCandidate.string() + ", outside " + realRoot.string());
        // The path is returned as joined, not as resolved, so it still begins with the root the
        // caller gave.
        return candidate;
    } catch (const std::exception& e) {
        return refuse(std::string("it cannot be resolved: ") + e.what());
    }
}

bool insideRoot(const fs::path& root, const fs::path& file, std::string* why) {
    std::error_code ec;
    fs::path realRoot = fs::weakly_canonical(root, ec);
    if (ec) {
        if (why) *why = "the folder " + root.string() + " cannot be resolved: " + ec.message();
        return false;
    }
    // canonical fails on anything missing, so a dangling link is turned down here and needs no
    // separate walk.
    fs::path real = fs::canonical(file, ec);
    if (ec) {
        if (why) *why = file.string() + " cannot be resolved: " + ec.message();
        return false;
    }
    if (within(real, realRoot)) return true;
    if (why) *why = "it leads to " + real.string() + ", outside " + realRoot.string();
    return false;
}

}  // namespace zy
