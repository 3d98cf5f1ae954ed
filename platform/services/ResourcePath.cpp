#include "platform/services/ResourcePath.h"

#include <string>
#include <system_error>

#include "platform/core/Log.h"

namespace zy {
namespace {

namespace fs = std::filesystem;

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
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string_view::npos) end = name.size();
        if (name.substr(start, end - start) == "..") return false;
        start = end + 1;
    }
    return true;
}

std::optional<fs::path> resolveResource(const fs::path& root, std::string_view name) {
    std::string shown(name.substr(0, name.find('\0')));
    if (!isSafeResourceName(name)) {
        Log::warning("Resource name '" + shown + "' refused: it could point outside " + root.string());
        return std::nullopt;
    }
    try {
        fs::path candidate = root / fs::path(name);
        std::error_code ec;
        fs::path realRoot = fs::weakly_canonical(root, ec);
        if (ec) {
            Log::warning("Resource folder " + root.string() + " cannot be resolved: " + ec.message());
            return std::nullopt;
        }
        fs::path realCandidate = fs::weakly_canonical(candidate, ec);
        if (ec) {
            Log::warning("Resource " + candidate.string() + " cannot be resolved: " + ec.message());
            return std::nullopt;
        }
        if (!within(realCandidate, realRoot) || danglingLinkOnTheWay(root, fs::path(name))) {
            Log::warning("Resource '" + shown + "' refused: it leads to " + realCandidate.string() + ", outside " +
                         realRoot.string());
            return std::nullopt;
        }
        return candidate;
    } catch (const std::exception& e) {
        Log::warning("Resource '" + shown + "' cannot be resolved: " + e.what());
        return std::nullopt;
    }
}

}  // namespace zy
