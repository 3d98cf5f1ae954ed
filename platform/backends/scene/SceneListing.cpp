#include "platform/backends/scene/SceneDocs.h"

#include <dirent.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <system_error>

#include "platform/backends/scene/SceneDocsParts.h"

namespace zy {
// Listing the scene folders: their files, and stamps that tell when a folder changed.
namespace scenefile {
namespace fs = std::filesystem;
using namespace docs;

std::vector<fs::path> FileCache::list(const fs::path& dir, const std::string& suffix) const {
    if (provided_.empty()) return filesEndingIn(dir, suffix);
    std::vector<fs::path> out;
    for (auto& [path, f] : provided_) {
        fs::path rel = path.lexically_relative(dir.lexically_normal());
        bool under = !rel.empty() && *rel.begin() != "..";
        if (under && endsWith(path.filename().string(), suffix)) out.push_back(path);
    }
    return out;
}

FileCache::DirStamp FileCache::dirStamp(const fs::path& dir) {
    DirStamp d{dir};
    struct stat st {};
    if (::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) d.seconds = st.st_mtim.tv_sec, d.nanoseconds = st.st_mtim.tv_nsec;
    return d;
}

namespace {

// The order of fs::path: element by element, which is the order of the strings with '/' first.
bool pathLess(std::string_view x, std::string_view y) {
    const size_t n = std::min(x.size(), y.size());
    size_t i = 0;
    while (i < n && x[i] == y[i]) ++i;
    if (i == n) return x.size() < y.size();
    unsigned char c = x[i] == '/' ? 0 : static_cast<unsigned char>(x[i]);
    unsigned char d = y[i] == '/' ? 0 : static_cast<unsigned char>(y[i]);
    return c < d;
}

bool selfOrParent(const char* n) { return n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)); }

struct Walk {
    std::vector<std::string> scenes, yaml, yml;
    std::vector<FileCache::DirStamp> dirs;
};

// As a recursive directory iterator walks (links to folders not followed, folders that cannot be
// read skipped), with the type that the folder entry gives where it gives one: no look at each file.
void walk(const std::string& dir, Walk& out) {
    DIR* d = ::opendir(dir.c_str());
    if (!d) return;
    std::string path;
    while (const dirent* e = ::readdir(d)) {
        const char* n = e->d_name;
        if (selfOrParent(n)) continue;
        const std::string_view name(n);
        const bool yaml = name.ends_with(".yaml"), yml = name.ends_with(".yml");
        unsigned char type = e->d_type;
        if (!yaml && !yml && type != DT_DIR && type != DT_UNKNOWN) continue;
        path.assign(dir).append(1, '/').append(name);
        if (type == DT_UNKNOWN) {
            struct stat st {};
            if (::lstat(path.c_str(), &st) != 0) continue;
            type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
        }
        if (type == DT_DIR) {
            out.dirs.push_back(FileCache::dirStamp(path));
            walk(path, out);
            continue;
        }
        if (!yaml && !yml) continue;
        bool regular = type == DT_REG;
        if (type == DT_LNK) {
            struct stat st {};
            regular = ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
        }
        if (!regular) continue;
        (name.ends_with(kSceneSuffix) ? out.scenes : yaml ? out.yaml : out.yml).push_back(path);
    }
    ::closedir(d);
}

// The folders under dir, without reading one that has no subfolders by its link count (2 + its
// subfolders where the file system keeps it so, 1 where it does not).
void walkFolders(const std::string& dir, std::vector<FileCache::DirStamp>& out, nlink_t links) {
    if (links == 2) return;
    DIR* d = ::opendir(dir.c_str());
    if (!d) return;
    std::string path;
    while (const dirent* e = ::readdir(d)) {
        const char* n = e->d_name;
        if (selfOrParent(n)) continue;
        if (e->d_type != DT_DIR && e->d_type != DT_UNKNOWN) continue;
        path.assign(dir).append(1, '/').append(n);
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
        out.push_back(FileCache::dirStamp(path));
        walkFolders(path, out, st.st_nlink);
    }
    ::closedir(d);
}

}  // namespace

std::vector<FileCache::DirStamp> FileCache::listFolders(const fs::path& dir) {
    std::vector<DirStamp> out;
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return out;
    out.push_back(dirStamp(dir));
    walkFolders(dir.native(), out, st.st_nlink);
    std::sort(out.begin() + 1, out.end(), [](const DirStamp& a, const DirStamp& b) { return pathLess(a.path.native(), b.path.native()); });
    return out;
}

FileCache::Listing FileCache::listScenes(const fs::path& dir) const {
    Listing out;
    if (!provided_.empty()) {
        out.scenes = list(dir, kSceneSuffix);
        out.yaml = list(dir, ".yaml");
        out.yml = list(dir, ".yml");
        std::erase_if(out.yaml, [](const fs::path& p) { return endsWith(p.filename().string(), kSceneSuffix); });
        return out;
    }
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return out;
    Walk w;
    // Stamped before they are read: what changes during the walk is seen on the next look.
    w.dirs.push_back(dirStamp(dir));
    walk(dir.native(), w);
    out.dirs = std::move(w.dirs);
    // Every path starts with dir: sorted without it, they compare in a few characters.
    const size_t prefix = dir.native().size();
    auto take = [prefix](std::vector<std::string>& from, std::vector<fs::path>& to) {
        std::sort(from.begin(), from.end(), [prefix](const std::string& x, const std::string& y) {
            return pathLess(std::string_view(x).substr(prefix), std::string_view(y).substr(prefix));
        });
        to.reserve(from.size());
        for (auto& s : from) to.emplace_back(std::move(s));
    };
    take(w.scenes, out.scenes);
    take(w.yaml, out.yaml);
    take(w.yml, out.yml);
    return out;
}

bool FileCache::exists(const fs::path& file) const {
    if (!provided_.empty()) return provided_.count(file.lexically_normal()) > 0;
    std::error_code ec;
    return fs::is_regular_file(file, ec);
}

std::vector<fs::path> filesEndingIn(const fs::path& dir, const std::string& suffix) {
    std::vector<fs::path> out;
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return out;
    fs::recursive_directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        std::error_code ec2;
        if (it->is_regular_file(ec2) && endsWith(it->path().filename().string(), suffix)) out.push_back(it->path());
    }
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace scenefile
}  // namespace zy
