/*
 * Turns YAML scene and template files into plans of objects. FileCache reads and parses files,
 * reusing a parse while the file's time and size stand, or serves texts given to it in place of
 * the disk. SceneIndex maps scene names to files and puts off listing and reading them all until
 * it has to. Expander starts from one scene or template, follows 'extends', 'use' and 'overrides',
 * and merges what it finds into a tree of ObjectPlans whose values remember their file. Errors
 * become Problems, and the work goes on where it can.
 */
#include "platform/backends/scene/SceneDocs.h"

#include <dirent.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <fstream>
#include <system_error>

#include "platform/backends/scene/YamlValue.h"
#include "platform/services/ResourcePath.h"

namespace zy {

std::string formatProblem(const Problem& p) {
    std::string s = p.file;
    if (p.line > 0) s += ":" + std::to_string(p.line);
    s += ": ";
    if (!p.objectPath.empty()) s += p.objectPath + ": ";
    if (p.warning) s += "warning: ";
    return s + p.message;
}

namespace scenefile {
namespace fs = std::filesystem;

namespace {

const std::string kSceneSuffix = ".scene.yaml";
const std::string kTemplateSuffix = ".template.yaml";

bool endsWith(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string join(const std::string& parent, const std::string& name) { return parent.empty() ? name : parent + "/" + name; }

// Empty pieces are dropped: "/Panel//Title/" gives "Panel" and "Title", and an empty path gives
// nothing, which overrides() reports.
std::vector<std::string> split(std::string_view path) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        if (end > start) out.emplace_back(path.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// Used for suggestions only; merge() recognises the keys by its own comparisons, so a new key has
// to be added in both places.
const std::vector<std::string> kObjectKeys = {"name", "tag", "active", "position", "scale", "rotation", "rect",
                                              "components", "children", "use", "overrides"};
// Unlike the list above this one decides: mergeRect() reports and skips a key that is not in it.
const std::vector<std::string> kRectKeys = {"anchor", "anchorMin", "anchorMax", "pivot", "position", "size",
                                            "sizeDelta", "inset", "offsetMin", "offsetMax"};

// "enabled" is handled by mergeComponents() itself and looked up apart from the type's fields, so
// it is added here for the suggestions.
std::vector<std::string> fieldNames(const TypeInfo& t) {
    std::vector<std::string> out{"enabled"};
    for (auto& f : t.fields) out.push_back(f.name);
    return out;
}

std::vector<std::string> typeNames() {
    std::vector<std::string> out;
    for (const TypeInfo* t : Registry::all()) out.push_back(t->name);
    return out;
}

// A key that is there is replaced where it stands, so the value merged last wins while the order
// of first appearance is kept.
template <class T>
void put(std::vector<std::pair<std::string, T>>& list, const std::string& key, T value) {
    for (auto& [k, v] : list)
        if (k == key) {
            v = std::move(value);
            return;
        }
    list.emplace_back(key, std::move(value));
}

void drop(std::vector<std::pair<std::string, Entry>>& list, std::initializer_list<const char*> keys) {
    for (const char* k : keys) std::erase_if(list, [&](auto& e) { return e.first == k; });
}

}  // namespace

std::string SourceFile::lineText(int line) const {
    if (line <= 0) return {};
    size_t start = 0;
    for (int i = 1; i < line; ++i) {
        start = text.find('\n', start);
        if (start == std::string::npos) return {};
        ++start;
    }
    size_t end = text.find('\n', start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// ---- files ----

namespace {

// The expected size only guides the reservation; a size at or over the limit reserves nothing.
// Reaching the end early is no failure: false means the stream itself broke.
bool readAtMost(std::ifstream& in, std::string& out, size_t limit, std::uintmax_t expected) {
    out.clear();
    if (expected < limit) out.reserve(static_cast<size_t>(expected) + 1);
    char buf[1 << 16];
    while (out.size() < limit && in) {
        in.read(buf, static_cast<std::streamsize>(std::min(sizeof buf, limit - out.size())));
        out.append(buf, static_cast<size_t>(in.gcount()));
    }
    return !in.bad();
}

}  // namespace

FileCache::FileCache(const fs::path& contentRoot) {
    std::error_code ec;
    fs::path abs = fs::absolute(contentRoot, ec);
    root_ = (ec ? contentRoot : abs).lexically_normal();
    // A path written "content/" keeps its trailing slash when normalised and has an empty last
    // part. Without this step the shown root would be empty and the prefix test in display() would
    // miss.
    if (root_.filename().empty()) root_ = root_.parent_path();
    shownRoot_ = root_.filename();
}

std::string FileCache::display(const fs::path& file) const {
    // A plain path under the root, as a folder walk makes them, needs no normalising.
    const std::string& s = file.native();
    const std::string& r = root_.native();
    // For the root /g/content, the file /g/content/scenes/A.scene.yaml becomes
    // content/scenes/A.scene.yaml by cutting the string. The test for "/." also catches hidden
    // names, which merely take the slower way below.
    if (s.size() > r.size() + 1 && s.compare(0, r.size(), r) == 0 && s[r.size()] == '/' &&
        s.find("/.", r.size()) == std::string::npos && s.find("//", r.size()) == std::string::npos && s.back() != '/')
        return shownRoot_.native() + s.substr(r.size());
    fs::path rel = file.lexically_normal().lexically_relative(root_);
    // A file outside the root has no short form and is shown with its path as given.
    if (rel.empty() || *rel.begin() == "..") return file.generic_string();
    return (shownRoot_ / rel).generic_string();
}

FileCache::Stamp FileCache::stamp(const fs::path& file) {
    struct stat st {};
    // One call for time and size: every load of every scene looks at every scene file.
    if (::stat(file.c_str(), &st) != 0) return Stamp{};
    return Stamp{static_cast<long long>(st.st_mtim.tv_sec), static_cast<long long>(st.st_mtim.tv_nsec),
                 static_cast<std::uintmax_t>(st.st_size)};
}

std::shared_ptr<const SourceFile> FileCache::load(const fs::path& file) {
    // Once a text has been provided the disk is out of play: a file that was not provided counts
    // as missing even if it exists there.
    if (!provided_.empty()) {
        if (auto it = provided_.find(file.lexically_normal()); it != provided_.end()) return it->second;
        auto missing = std::make_shared<SourceFile>();
        missing->path = file;
        missing->display = display(file);
        missing->problems.push_back({missing->display, 0, "", "cannot open the file"});
        return missing;
    }
    return load(file, stamp(file));
}

// The stamp must be taken before the read. If the file changes meanwhile, its next stamp differs
// and it is parsed again. Failed reads are kept as well, with their problems. A changed file gets
// a new SourceFile and the old one is left untouched, so plans still holding it stay valid.
std::shared_ptr<const SourceFile> FileCache::load(const fs::path& file, const Stamp& now) {
    auto it = slots_.find(file);
    if (it != slots_.end() && it->second.stamp == now) return it->second.file;
    const std::uintmax_t size = now.size;

    auto f = std::make_shared<SourceFile>();
    f->path = file;
    f->display = display(file);
    ++parses_;
    read(*f, size);
    slots_[file] = Slot{now, f};
    return f;
}

// Takes a path relative to the root and replaces an earlier text for it. Raising the generation is
// what makes a SceneIndex list again, since provided texts have no folder times to compare.
void FileCache::provide(const fs::path& file, std::string text) {
    auto f = std::make_shared<SourceFile>();
    f->path = (root_ / file).lexically_normal();
    f->display = display(f->path);
    f->text = std::move(text);
    ++parses_;
    std::vector<SyntaxProblem> syntax;
    f->ok = parseYaml(f->text, f->root, syntax);
    for (auto& s : syntax) f->problems.push_back({f->display, s.line, "", s.message});
    if (!f->ok && syntax.empty()) f->problems.push_back({f->display, 0, "", "cannot read the file"});
    provided_[f->path] = f;
    ++generation_;
}

std::vector<fs::path> FileCache::list(const fs::path& dir, const std::string& suffix) const {
    if (provided_.empty()) return filesEndingIn(dir, suffix);
    std::vector<fs::path> out;
    for (auto& [path, f] : provided_) {
        fs::path rel = path.lexically_relative(dir.lexically_normal());
        // An empty relation, or one that starts by going up, means the file does not lie under
        // dir.
        bool under = !rel.empty() && *rel.begin() != "..";
        if (under && endsWith(path.filename().string(), suffix)) out.push_back(path);
    }
    return out;
}

// A path that is not a folder keeps the default times; stale() compares the seconds with -1 to see
// whether a missing folder has appeared.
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
    // One string is the start of the other, or they are equal: the shorter comes first, so a
    // folder precedes what it holds.
    if (i == n) return x.size() < y.size();
    // '/' counts as the lowest character: "a/b" sorts before "a-b", although '-' has the smaller
    // code. The unsigned values put the bytes of UTF-8 names after ASCII.
    unsigned char c = x[i] == '/' ? 0 : static_cast<unsigned char>(x[i]);
    unsigned char d = y[i] == '/' ? 0 : static_cast<unsigned char>(y[i]);
    return c < d;
}

bool selfOrParent(const char* n) { return n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)); }

// `yaml` takes the .yaml files that do not end in .scene.yaml; together with `yml` they become the
// misnamed files of the index.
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
        // Most other files can be dropped by name here. Folders go on whatever they are called,
        // and so do entries whose type is not known yet.
        if (!yaml && !yml && type != DT_DIR && type != DT_UNKNOWN) continue;
        path.assign(dir).append(1, '/').append(name);
        // Some file systems give no type with the entry. lstat looks at a link itself, so a link
        // to a folder is not mistaken for a folder and followed.
        if (type == DT_UNKNOWN) {
            struct stat st {};
            if (::lstat(path.c_str(), &st) != 0) continue;
            type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
        }
        if (type == DT_DIR) {
            // Stamped before it is read, so that a change during the walk shows as a different
            // time at the next look.
            out.dirs.push_back(FileCache::dirStamp(path));
            walk(path, out);
            continue;
        }
        if (!yaml && !yml) continue;
        bool regular = type == DT_REG;
        // A link counts when it leads to a regular file; a broken link or one to a folder fails
        // this test and is skipped.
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
    // A count of 2 is the folder's own name and its "." entry, with no ".." of a subfolder, so
    // there is nothing to open it for.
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
        // The type is confirmed with lstat in any case, because the link count for the next level
        // comes from the same call.
        if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
        out.push_back(FileCache::dirStamp(path));
        walkFolders(path, out, st.st_nlink);
    }
    ::closedir(d);
}

}  // namespace

// The folder itself comes first and the sorted subfolders follow, so sorting from the second
// element is valid. A missing folder gives an empty list, which makes find() look again next time.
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
        // The suffix ".yaml" also matches proper scene files, which would otherwise be reported as
        // misnamed.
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
    // Sorts the plain strings and makes paths of them only afterwards. The order equals that of
    // fs::path, as pathLess() is built for it.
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

namespace {

// `name` of the map under `scene` in root, if there is one.
std::pair<std::string, int> nameIn(const Value& root) {
    // A name that YAML reads as a number, such as 2024, is taken by its text. An empty result
    // makes rename() fall back to the file's stem.
    if (root.kind == Value::Kind::Map)
        if (const Value* s = root.get("scene"); s && s->kind == Value::Kind::Map)
            if (const Value* n = s->get("name");
                n && (n->kind == Value::Kind::String || n->kind == Value::Kind::Number) && !n->text.empty())
                return {n->text, n->line};
    return {};
}

// The lines of the top-level `scene:` block of a file written as a block map: from a line that starts
// with it to the next line that starts with anything but a space, a tab or a comment. Empty when
// there is none or it is longer than limit.
std::string_view sceneBlock(std::string_view text, size_t limit, int& firstLine) {
    size_t at = 0;
    firstLine = 1;
    // `at` always stands at the start of a line, so an indented "scene:" deeper in the file does
    // not match.
    while (at < text.size() && text.compare(at, 6, "scene:") != 0) {
        size_t nl = text.find('\n', at);
        if (nl == std::string_view::npos) return {};
        at = nl + 1;
        ++firstLine;
    }
    if (at >= text.size()) return {};
    size_t end = text.find('\n', at);
    // `end` is the newline closing the last accepted line, and the character after it decides
    // about the next. In "scene:\n  name: A\nobjects:" the block ends before "objects:". Blank
    // lines and comments do not end it.
    while (end != std::string_view::npos && end + 1 < text.size()) {
        char c = text[end + 1];
        if (c != ' ' && c != '\t' && c != '#' && c != '\n' && c != '\r') break;
        end = text.find('\n', end + 1);
        if (end != std::string_view::npos && end - at > limit) return {};
    }
    std::string_view block = text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
    return block.size() > limit ? std::string_view() : block;
}

}  // namespace

// Finds the name a scene file declares, or an empty one. Small files go through load(), so their
// parse is there when the scene is expanded; for big files only the scene block is parsed, and the
// result is kept in names_ under the file's stamp.
std::pair<std::string, int> FileCache::declaredName(const fs::path& file) {
    if (!provided_.empty()) {
        auto f = load(file);
        return f->ok ? nameIn(f->root) : std::pair<std::string, int>();
    }
    const Stamp now = stamp(file);
    const std::uintmax_t size = now.size;
    // A small file is read whole, as its scene will be; a big one only as far as its settings, so a
    // hostile file beside the scenes costs another scene's load next to nothing.
    if (size <= kWholeForName) {
        auto f = load(file, now);
        return f->ok ? nameIn(f->root) : std::pair<std::string, int>();
    }
    auto it = names_.find(file);
    if (it != names_.end() && it->second.stamp == now) return it->second.name;
    std::pair<std::string, int> found;
    std::string why;
    if (size != static_cast<std::uintmax_t>(-1) && size <= kMaxYamlFileBytes && insideRoot(root_, file, &why)) {
        std::ifstream in(file, std::ios::binary);
        std::string text;
        int firstLine = 1;
        if (in && readAtMost(in, text, kMaxYamlFileBytes, size))
            if (std::string_view block = sceneBlock(text, kWholeForName, firstLine); !block.empty()) {
                Value root;
                std::vector<SyntaxProblem> ignored;
                if (parseYaml(block, root, ignored)) {
                    found = nameIn(root);
                    found.second += firstLine - 1;
                }
            }
    }
    // An empty result is stored too, so a big file without a usable name is not read again until
    // its stamp changes.
    names_[file] = NameSlot{now, found};
    return found;
}

// Fills the SourceFile in place. Each failure is recorded as a problem of the file instead of
// being thrown, so the caller can cache the outcome like any other.
void FileCache::read(SourceFile& f, std::uintmax_t size) const {
    auto problem = [&](int line, std::string message) { f.problems.push_back({f.display, line, "", std::move(message)}); };
    std::string why;
    // A link may lead anywhere; only what lies under the content root is content.
    if (!insideRoot(root_, f.path, &why)) return problem(0, "refused: " + why);
    // A size of -1 is not a measured one and is let through; opening the file then settles whether
    // it can be read.
    if (size != static_cast<std::uintmax_t>(-1) && size > kMaxYamlFileBytes) return problem(0, tooLargeMessage(size));
    try {
        std::ifstream in(f.path, std::ios::binary);
        if (!in) return problem(0, "cannot open the file");
        // Never more than one byte over the limit, should the file grow after its size was taken.
        if (!readAtMost(in, f.text, kMaxYamlFileBytes + 1, size)) return problem(0, "cannot read the file");
        if (f.text.size() > kMaxYamlFileBytes) {
            f.text.clear();
            return problem(0, "too large (it grew past the limit of 8 MB while it was read)");
        }
        std::vector<SyntaxProblem> syntax;
        f.ok = parseYaml(f.text, f.root, syntax);
        for (auto& s : syntax) problem(s.line, s.message);
        if (!f.ok && syntax.empty()) problem(0, "cannot read the file");
    } catch (const std::exception& e) {
        // An exception may come after parsing has begun, so the flag and the text are reset to
        // keep half a file from being used.
        f.ok = false;
        f.text.clear();
        problem(0, std::string("cannot read the file: ") + e.what());
    }
}

// "Menu.scene.yaml" gives "Menu"; the standard stem() alone would leave "Menu.scene".
std::string sceneStem(const fs::path& file) {
    std::string n = file.filename().string();
    return endsWith(n, kSceneSuffix) ? n.substr(0, n.size() - kSceneSuffix.size()) : file.stem().string();
}

std::string templateStem(const fs::path& file) {
    std::string n = file.filename().string();
    return endsWith(n, kTemplateSuffix) ? n.substr(0, n.size() - kTemplateSuffix.size()) : file.stem().string();
}

// A folder that cannot be walked further ends the loop, and what was found until then is returned.
// The sort is needed because directories list their entries in no fixed order.
std::vector<fs::path> filesEndingIn(const fs::path& dir, const std::string& suffix) {
    std::vector<fs::path> out;
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return out;
    fs::recursive_directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        // Separate from `ec`, which the loop tests: a single entry that cannot be examined must
        // not end the whole walk.
        std::error_code ec2;
        if (it->is_regular_file(ec2) && endsWith(it->path().filename().string(), suffix)) out.push_back(it->path());
    }
    std::sort(out.begin(), out.end());
    return out;
}

// ---- scene index ----

void SceneIndex::list(FileCache& cache) {
    FileCache::Listing found = cache.listScenes(cache.contentRoot() / "scenes");
    std::unordered_map<std::string, std::pair<std::string, int>> known;  // names read before, by path
    for (const SceneEntry& e : entries_) known.emplace(e.path.native(), std::pair{e.nameLine > 0 ? e.name : "", e.nameLine});

    // The maps hold positions in entries_, so they are rebuilt together with it. Pointers returned
    // earlier by find() do not survive this.
    entries_.clear();
    stems_.clear();
    byStem_.clear();
    byName_.clear();
    misnamed_.clear();
    entries_.reserve(found.scenes.size());
    stems_.reserve(found.scenes.size());
    for (const fs::path& p : found.scenes) {
        std::string stem = sceneStem(p);
        entries_.push_back({stem, p, cache.display(p), 0});
        stems_.push_back(stem);
        byStem_[stem].push_back(entries_.size() - 1);
        // A name read before stands until the file is used. Once every name is known, a new file is
        // read for its own: it may take the name of a scene that is there.
        if (auto it = known.find(p.native()); it != known.end()) {
            if (it->second.second > 0) rename(entries_.size() - 1, it->second.first, it->second.second);
        } else if (named_) {
            auto [name, line] = cache.declaredName(p);
            rename(entries_.size() - 1, std::move(name), line);
        }
    }
    for (auto* group : {&found.yaml, &found.yml})
        for (const fs::path& p : *group)
            misnamed_.push_back({cache.display(p), 0, "", "not loaded: scene files are named <Name>.scene.yaml"});
    dirs_ = std::move(found.dirs);
    markRacy(dirs_);
    generation_ = cache.generation();
    listed_ = true;
}

// A provided text shows as a new generation; on disk the folder times tell. They change when files
// are added, removed or renamed but not when a file is edited, so holders() checks names against
// the files themselves.
bool SceneIndex::stale(const FileCache& cache) const {
    if (!listed_ || cache.generation() != generation_) return true;
    if (cache.providesText()) return false;
    // A missing folder lists as none: it is stale once it exists.
    if (dirs_.empty()) return FileCache::dirStamp(cache.contentRoot() / "scenes").seconds != -1;
    return changed(dirs_);
}

// byName_ holds declared names only; a scene that goes by its stem is found through byStem_. The
// old name must be taken out before e.name changes, or its position would stay under the wrong
// key.
void SceneIndex::rename(size_t i, std::string name, int line) {
    SceneEntry& e = entries_[i];
    if (e.nameLine > 0) std::erase(byName_[e.name], i);
    if (name.empty()) {
        e.name = stems_[i];
        e.nameLine = 0;
        return;
    }
    e.name = std::move(name);
    e.nameLine = line;
    byName_[e.name].push_back(i);
}

// Lists the files and reads the name of each one, for callers that need the complete picture, such
// as the duplicate check in problems().
void SceneIndex::refresh(FileCache& cache) {
    list(cache);
    readNames(cache);
}

void SceneIndex::readNames(FileCache& cache) {
    for (size_t i = 0; i < entries_.size(); ++i) {
        auto [name, line] = cache.declaredName(entries_[i].path);
        rename(i, std::move(name), line);
    }
    // From now on list() reads the name of a file it has not seen before.
    named_ = true;
}

void SceneIndex::markRacy(std::vector<FileCache::DirStamp>& dirs) {
    // File times move in clock ticks: a folder changed within the tick of its walk may change again
    // and keep its time, so it counts as changed until it is older.
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // A folder changed 20 ms before this moment is within the 50 ms and gets -2, which does not
    // match its real time at the next look; one changed 60 ms before keeps its time.
    const long long nowNs = now.tv_sec * 1000000000LL + now.tv_nsec;
    for (FileCache::DirStamp& d : dirs)
        if (d.seconds >= 0 && nowNs - (d.seconds * 1000000000LL + d.nanoseconds) < 50'000'000LL) d.seconds = -2;
}

bool SceneIndex::changed(const std::vector<FileCache::DirStamp>& dirs) {
    for (const FileCache::DirStamp& d : dirs)
        if (!(FileCache::dirStamp(d.path) == d)) return true;
    return false;
}

// Gathers the entries that may carry the name, by stem and by declared name, and keeps those whose
// file confirms it now. The maps may lag behind edited files, so they only propose.
std::vector<SceneEntry*> SceneIndex::holders(FileCache& cache, const std::string& name, bool& vanished) {
    std::vector<SceneEntry*> candidates;
    if (listed_) {
        if (auto it = byStem_.find(name); it != byStem_.end())
            for (size_t i : it->second) candidates.push_back(&entries_[i]);
    } else if (!name.empty() && name != "." && name != ".." && name.find_first_of(std::string("/\0", 2)) == std::string::npos) {
        // Before any listing, the file of a name is <Name>.scene.yaml in one of the folders.
        for (const FileCache::DirStamp& d : folders_) {
            // The name becomes part of a path. The test above keeps out slashes and zero bytes, so
            // the result cannot leave the folder; the length 2 there makes the zero byte count.
            fs::path file = d.path / (name + kSceneSuffix);
            if (!cache.exists(file)) continue;
            // One entry per path is kept and reused. The pointers taken here rely on map elements
            // staying in place while others are added.
            auto [it, added] = probed_.try_emplace(file.native());
            if (added) it->second = {name, file, cache.display(file), 0};
            candidates.push_back(&it->second);
        }
    }
    if (auto it = byName_.find(name); it != byName_.end())
        for (size_t i : it->second) candidates.push_back(&entries_[i]);
    // A scene that declares its own stem as its name is proposed by both maps and would look like
    // two scenes without this.
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    std::vector<SceneEntry*> out;
    for (SceneEntry* e : candidates) {
        if (!cache.exists(e->path)) {
            // Tells find() that the list is out of date, even if another file still answers to the
            // name.
            vanished = true;
            continue;
        }
        auto [declared, line] = cache.declaredName(e->path);
        // Entries of the list have a position and go through rename(), which keeps byName_ right.
        // Probed entries are in no map by name and are updated directly. The candidates were
        // gathered before, so changing byName_ here disturbs no loop.
        if (e >= entries_.data() && e < entries_.data() + entries_.size()) {
            rename(static_cast<size_t>(e - entries_.data()), std::move(declared), line);
        } else if (!declared.empty()) {
            e->name = std::move(declared);
            e->nameLine = line;
        } else {
            e->name = sceneStem(e->path);
            e->nameLine = 0;
        }
        // Menu.scene.yaml that declares the name Title is no hit for "Menu"; a declared name
        // replaces the stem and does not add to it.
        if (e->name == name) out.push_back(e);
    }
    return out;
}

// Returns an entry only when exactly one scene has the name; `twice` tells a clash from a name
// that is not there. The pointer lasts until the next listing.
const SceneEntry* SceneIndex::find(FileCache& cache, const std::string& name, bool* twice, bool mayList) {
    // Until a name is missing, only the folders are walked: a name's file is looked for in each.
    if (mayList) {
        // A full list is renewed when a folder changed. Provided texts have no folders to walk and
        // are listed at once. Otherwise only the folder list is kept fresh.
        if (listed_) {
            if (stale(cache)) list(cache);
        } else if (cache.providesText()) {
            list(cache);
        } else if (folders_.empty() || changed(folders_)) {
            folders_ = FileCache::listFolders(cache.contentRoot() / "scenes");
            markRacy(folders_);
        }
    }
    bool vanished = false;
    std::vector<SceneEntry*> hits = holders(cache, name, vanished);
    // A missing file, and two of one name (reported from the whole list), need every name.
    if (hits.empty() || vanished || (hits.size() > 1 && !listed_)) {
        // Another file may have taken the name, or a file gone within the folder's time.
        if (mayList || !listed_) list(cache);
        // A file with quite another stem may declare the name, so every name is read before the
        // second and last attempt.
        readNames(cache);
        vanished = false;
        hits = holders(cache, name, vanished);
    }
    if (twice) *twice = hits.size() > 1;
    return hits.size() == 1 ? hits.front() : nullptr;
}

// Works on the names as they stand, so refresh() has to come first. The first entry keeps the name
// and each later one is reported against it: three files of one name make two problems.
std::vector<Problem> SceneIndex::problems() const {
    std::vector<Problem> out = misnamed_;
    std::unordered_map<std::string, size_t> first;
    for (size_t i = 0; i < entries_.size(); ++i) {
        auto [it, added] = first.try_emplace(entries_[i].name, i);
        if (!added)
            out.push_back({entries_[i].display, entries_[i].nameLine, "",
                           "scene name '" + entries_[i].name + "' is also used by " + entries_[it->second].display});
    }
    return out;
}

// ---- problems ----

void Problems::add(Problem p) {
    // The object path is not part of the key: the same fault reached through several instances of
    // a template is listed once, with the path where it was met first.
    if (!seen_.insert({p.file, p.line, p.message}).second) return;
    list_.push_back(std::move(p));
}

// ---- expansion ----

void Expander::report(const SourceFile& f, int line, const std::string& path, std::string message) {
    problems_.add({f.display, line, path, std::move(message)});
}

// Remembers each file for the life of the Expander, so one expansion works with a single version
// of it even if the disk changes meanwhile.
std::shared_ptr<const SourceFile> Expander::file(const fs::path& path) {
    auto [it, added] = files_.try_emplace(path.lexically_normal().string());
    if (added) it->second = cache_.load(path);
    return it->second;
}

std::shared_ptr<const SourceFile> Expander::open(const fs::path& path, ScenePlan& out) {
    auto f = file(path);
    out.files.push_back(f);
    for (auto& p : f->problems) problems_.add(p);
    return f->ok ? f : nullptr;
}

bool Expander::scene(const SceneEntry& entry, ScenePlan& out) {
    out.name = entry.name;
    auto f = open(entry.path, out);
    if (!f) return false;
    // The chain starts with the scene itself, so a scene that extends itself is caught as a cycle.
    sceneChain_ = {entry.name};
    return sceneFile(*f, out);
}

// Expands a template as if it were a scene with one root, so it can be checked without being used.
// Its path opens the chain in the same form as the keys of templateSlot(), which is what lets a
// template using itself be recognised.
bool Expander::templateAlone(const fs::path& file, ScenePlan& out) {
    out.name = templateStem(file);
    out.templateAlone = true;
    auto f = open(file, out);
    if (!f) return false;
    if (f->root.kind != Value::Kind::Map) {
        report(*f, f->root.line, "", "a template file holds one object: a map with name, components, children, ...");
        return false;
    }
    templateChain_ = {file.lexically_normal().string()};
    // The same id serves as the root's own and as the base recorded with the values of this file,
    // as expandUse() does for an instance.
    int id = nextId_++;
    // An empty name lets object() take the one declared, or the one that comes with 'use'.
    // Otherwise Card.template.yaml is named "Card".
    std::string name = f->root.get("name") || f->root.get("use") ? "" : out.name;
    std::optional<ObjectPlan> root = object(f->root, *f, id, "", id, name, out);
    templateChain_.clear();
    if (!root) return false;
    out.roots.push_back(std::move(*root));
    return true;
}

// Works in a fixed order: the base scene, then the overrides on it, then the objects of this file.
// Overrides therefore cannot reach objects the file adds itself. False is returned only when the
// file is not a map; other faults are reported and passed over.
bool Expander::sceneFile(const SourceFile& f, ScenePlan& out) {
    if (f.root.kind != Value::Kind::Map) {
        report(f, f.root.line, "", f.root.isNull() ? "the file is empty; a scene needs at least 'objects:'"
                                                   : "a scene file is a map with 'scene', 'objects' and 'overrides'");
        return false;
    }
    // Collected first, because the keys may stand in any order in the file while their processing
    // may not.
    const Value* settings = nullptr;
    const Value* objects = nullptr;
    const Value* over = nullptr;
    for (auto& [key, v] : f.root.entries) {
        if (key == "scene") settings = &v;
        else if (key == "objects") objects = &v;
        else if (key == "overrides") over = &v;
        else report(f, v.line, "", "unknown key '" + key + "' (a scene file has 'scene', 'objects' and 'overrides')" +
                                       didYouMean(key, {"scene", "objects", "overrides"}));
    }
    const Value* extends = nullptr;
    if (settings && !settings->isNull()) {
        if (settings->kind != Value::Kind::Map) {
            report(f, settings->line, "", "'scene' holds the scene's settings as a map (name, extends)");
        } else {
            for (auto& [key, v] : settings->entries) {
                if (key == "name") {
                    if ((v.kind != Value::Kind::String && v.kind != Value::Kind::Number) || v.text.empty())
                        report(f, v.line, "", "the scene name must be a non-empty string");
                } else if (key == "extends") {
                    extends = &v;
                } else {
                    report(f, v.line, "", "unknown scene setting '" + key + "' (name, extends)" + didYouMean(key, {"name", "extends"}));
                }
            }
        }
    }
    if (extends) {
        if (extends->kind != Value::Kind::String || extends->text.empty()) {
            report(f, extends->line, "", "'extends' names the base scene");
        } else if (std::find(sceneChain_.begin(), sceneChain_.end(), extends->text) != sceneChain_.end()) {
            // If A extends B and B extends A, the message reads "A -> B -> A".
            std::string chain;
            for (auto& s : sceneChain_) chain += s + " -> ";
            report(f, extends->line, "", "scene cycle: " + chain + extends->text);
        } else if (bool twice = false; const SceneEntry* base = index_.find(cache_, extends->text, &twice, false)) {
            // The base writes into the same plan, so its roots are there when the overrides run.
            // If it cannot be opened, that has been reported and this scene's own objects still
            // load.
            if (auto bf = open(base->path, out)) {
                sceneChain_.push_back(base->name);
                sceneFile(*bf, out);
                sceneChain_.pop_back();
            }
        } else if (twice) {
            report(f, extends->line, "", "more than one scene is named '" + extends->text + "'");
        } else {
            // A failed find() has listed the scenes and read their names, so the suggestion is
            // drawn from all of them.
            std::vector<std::string> names;
            for (auto& e : index_.entries()) names.push_back(e.name);
            report(f, extends->line, "", "no scene named '" + extends->text + "'" + didYouMean(extends->text, names));
        }
    }
    if (over && !over->isNull()) {
        if (!extends) report(f, over->line, "", "'overrides' change a base scene; name it with 'scene: extends:'");
        else overrides(out.roots, "", *over, f, 0, out);
    }
    if (objects && !objects->isNull()) {
        if (objects->kind != Value::Kind::List) {
            report(f, objects->line, "", "'objects' is a list of objects (each item starts with '- name:')");
        } else {
            for (const Value& item : objects->items)
                if (auto o = object(item, f, 0, "", 0, "", out)) out.roots.push_back(std::move(*o));
        }
    }
    return true;
}

// Builds one object in layers: the template's copy if there is a 'use', this map's own values over
// it, the overrides inside the copy, and last the children declared here. An id of 0 means that a
// new one is taken, and a forced name beats the declared one.
std::optional<ObjectPlan> Expander::object(const Value& m, const SourceFile& f, int base, const std::string& parentPath,
                                           int id, const std::string& forcedName, ScenePlan& out) {
    if (m.kind != Value::Kind::Map) {
        report(f, m.line, parentPath, "expected an object (a map with name, components, children, ...), found " +
                                          std::string(Value::kindName(m.kind)));
        return std::nullopt;
    }
    std::string name = forcedName;
    if (const Value* n = m.get("name"); n && name.empty()) {
        if (n->kind == Value::Kind::String || n->kind == Value::Kind::Number) name = n->text;
        // The slash separates names in override paths, so an object with one in its name could not
        // be addressed.
        if (name.empty() || name.find('/') != std::string::npos)
            report(f, n->line, parentPath, "an object name is a non-empty string without '/'");
    }
    const Value* use = m.get("use");
    std::optional<ObjectPlan> plan;
    if (use) plan = expandUse(*use, f, parentPath, id, name, out);
    bool copied = plan.has_value();
    if (!copied) {
        // Counted only for objects made here. An object copied from a template was already counted
        // by the nested call that made the template's root.
        ++objects_;
        // After a failed 'use:' a stand-in keeps paths through this object working, so one bad
        // template makes one problem.
        plan.emplace();
        plan->id = id ? id : nextId_++;
        plan->name = name;
        // 'ui/Card' becomes "Card". Without a slash rfind() gives npos, and adding 1 wraps to 0,
        // which takes the whole text.
        if (name.empty() && use) plan->name = use->text.substr(use->text.rfind('/') + 1);
        if (name.empty() && !use && !m.get("name")) report(f, m.line, parentPath, "an object needs a name (or 'use:' a template)");
        if (plan->name.empty()) plan->name = "(unnamed)";
        plan->file = &f;
        plan->line = m.line;
    }
    std::string path = join(parentPath, plan->name);
    // In this mode merge() leaves 'name', 'use', 'overrides' and 'children' alone, as this method
    // handles them in the order they need.
    merge(*plan, m, f, base, path, Mode::Declare, out);
    if (const Value* o = m.get("overrides"); o && !o->isNull()) {
        // Runs before the children below are added, so the paths see only what the template
        // brought, and a new child of the same name cannot make them ambiguous.
        if (copied) overrides(plan->children, path, *o, f, base, out);
        else if (!use) report(f, o->line, path, "'overrides' change the objects of a template; this object has no 'use:'");
    }
    if (const Value* c = m.get("children"); c && !c->isNull()) {
        if (c->kind != Value::Kind::List) {
            report(f, c->line, path, "'children' is a list of objects");
        } else {
            for (const Value& item : c->items)
                if (auto child = object(item, f, base, path, 0, "", out)) plan->children.push_back(std::move(*child));
        }
    }
    return plan;
}

std::string Expander::templateName(const Value& use) const {
    std::string name = use.kind == Value::Kind::String ? use.text : "";
    // Both 'templates/ui/Card' and 'ui/Card' are accepted; the prefix has 10 characters. The rest
    // becomes part of a file path, so a name that isSafeResourceName() refuses gives an empty
    // string, which callers treat as no template.
    if (name.rfind("templates/", 0) == 0) name = name.substr(10);
    return name.empty() || !isSafeResourceName(name) ? std::string() : name;
}

fs::path Expander::templateFile(const std::string& name) const {
    return cache_.contentRoot() / "templates" / (name + kTemplateSuffix);
}

// Looks at the disk once for each template name. expandUse() holds the returned reference across
// nested expansions, so slots must not move when others are added.
const Expander::TemplateSlot& Expander::templateSlot(const std::string& name) {
    auto [it, added] = templates_.try_emplace(name);
    if (added) {
        it->second.file = templateFile(name);
        it->second.key = it->second.file.lexically_normal().string();
        it->second.exists = cache_.exists(it->second.file);
    }
    return it->second;
}

// Counts the objects a map would expand to without making them. The sum is held at one over the
// limit, which is enough for the comparison and keeps multiplying templates from overflowing it.
long Expander::objectCount(const Value& m) {
    if (m.kind != Value::Kind::Map) return 0;
    long n = 1;
    const Value* use = m.get("use");
    if (use) {
        std::string name = templateName(*use);
        // The template's root and this map are one object, so its count replaces the 1. A use of a
        // template of five objects with two plain children gives 7.
        if (!name.empty()) n = templateCount(templateSlot(name).key);
    }
    auto addChildren = [&](const Value* children) {
        if (children && children->kind == Value::Kind::List)
            for (const Value& c : children->items) n = std::min(n + objectCount(c), kMaxObjects + 1);
    };
    addChildren(m.get("children"));
    // Overrides may add children to the template's objects.
    if (const Value* o = m.get("overrides"); use && o && o->kind == Value::Kind::Map)
        for (auto& [path, changes] : o->entries) addChildren(changes.get("children"));
    return n;
}

// Each template is counted once and then looked up, however often it is used. One that cannot be
// read counts as 1, and its fault is reported when it is expanded.
long Expander::templateCount(const std::string& key) {
    if (auto it = counted_.find(key); it != counted_.end()) return it->second;
    // A cycle is reported where it is expanded; here it only must not recurse.
    counted_[key] = 1;
    long n = 1;
    if (auto tf = file(key); tf->ok && tf->root.kind == Value::Kind::Map) n = std::max(1L, objectCount(tf->root));
    return counted_[key] = n;
}

std::optional<ObjectPlan> Expander::expandUse(const Value& use, const SourceFile& f, const std::string& parentPath,
                                                int id, const std::string& forcedName, ScenePlan& out) {
    std::string name = templateName(use);
    if (name.empty()) {
        report(f, use.line, parentPath, "'use' names a template under content/templates, such as 'Card'");
        return std::nullopt;
    }
    const TemplateSlot& slot = templateSlot(name);
    const fs::path& file = slot.file;
    const std::string& key = slot.key;
    // The chain holds only the templates being expanded right now, so using one template several
    // times side by side is no cycle.
    if (std::find(templateChain_.begin(), templateChain_.end(), key) != templateChain_.end()) {
        std::string chain;
        for (auto& t : templateChain_) chain += templateStem(t) + " -> ";
        report(f, use.line, parentPath, "template cycle: " + chain + name);
        return std::nullopt;
    }
    if (!slot.exists) {
        std::vector<std::string> known;
        fs::path dir = cache_.contentRoot() / "templates";
        for (auto& p : cache_.list(dir, kTemplateSuffix))
            known.push_back((p.lexically_relative(dir).parent_path() / templateStem(p)).generic_string());
        report(f, use.line, parentPath, "no template '" + name + "' (content/templates/" + name + kTemplateSuffix + ")" +
                                            didYouMean(name, known));
        return std::nullopt;
    }
    auto tf = open(file, out);
    if (!tf) {
        // Reported at the place of use as well, in addition to the problems of the template's own
        // file.
        report(f, use.line, parentPath, "template '" + name + "' cannot be used: its file has problems");
        return std::nullopt;
    }
    if (tf->root.kind != Value::Kind::Map) {
        report(*tf, tf->root.line, "", "a template file holds one object: a map with name, components, children, ...");
        return std::nullopt;
    }
    // Templates that use each other many times over multiply: the whole count is known before
    // anything is copied.
    if (objects_ + templateCount(key) > kMaxObjects) {
        report(f, use.line, parentPath, "template expansion exceeds 50,000 objects");
        return std::nullopt;
    }
    // When the object already has an id, because a template's root itself uses another template,
    // that id is kept: the layers describe one object.
    int rootId = id ? id : nextId_++;
    std::string instanceName = forcedName;
    // The names rank like this: one given at the place of use, then the one in the template, then
    // the file's stem.
    if (instanceName.empty() && !tf->root.get("name") && !tf->root.get("use")) instanceName = templateStem(file);
    templateChain_.push_back(key);
    std::optional<ObjectPlan> plan = object(tf->root, *tf, rootId, parentPath, rootId, instanceName, out);
    templateChain_.pop_back();
    return plan;
}

// Applies the values of one map over what the plan holds, and the later value of a key wins. Each
// value is stored with its file and base, so that a fault found when it is used can be traced to
// the file that set it.
void Expander::merge(ObjectPlan& plan, const Value& m, const SourceFile& f, int base, const std::string& path, Mode mode,
                     ScenePlan& out) {
    for (auto& [key, v] : m.entries) {
        Entry e{v, &f, base};
        if (key == "name") {
            // When an object is declared, object() has settled the name already. A rename in an
            // override takes effect at once, so later paths must use the new name.
            if (mode == Mode::Override) {
                bool text = v.kind == Value::Kind::String || v.kind == Value::Kind::Number;
                if (text && !v.text.empty() && v.text.find('/') == std::string::npos)
                    plan.name = v.text;
                else
                    report(f, v.line, path, "an object name is a non-empty string without '/'");
            }
        } else if (key == "tag") {
            plan.tag = e;
        } else if (key == "active") {
            plan.active = e;
        } else if (key == "position") {
            plan.position = e;
        } else if (key == "scale") {
            plan.scale = e;
        } else if (key == "rotation") {
            plan.rotation = e;
        } else if (key == "rect") {
            mergeRect(plan, v, f, base, path);
        } else if (key == "components") {
            mergeComponents(plan, v, f, base, path);
        } else if (key == "children") {
            if (mode == Mode::Declare) continue;  // the caller adds them after the overrides
            if (v.kind != Value::Kind::List) {
                report(f, v.line, path, "'children' is a list of objects");
                continue;
            }
            for (const Value& item : v.items)
                if (auto child = object(item, f, base, path, 0, "", out)) plan.children.push_back(std::move(*child));
        } else if (key == "use" || key == "overrides") {
            // In a declaration these two are handled by object(). An override changes an object
            // that exists and cannot turn it into another template.
            if (mode == Mode::Override)
                report(f, v.line, path, "'" + key + "' only goes where an object is declared, not in an override");
        } else {
            std::string hint = didYouMean(key, kObjectKeys);
            // A component type written straight on the object is a likely slip, so it gets a hint
            // of its own when no key is similar.
            if (hint.empty() && Registry::find(key)) hint = " (components go under 'components:')";
            report(f, v.line, path, "unknown key '" + key + "' on an object" + hint);
        }
    }
}

void Expander::mergeRect(ObjectPlan& plan, const Value& m, const SourceFile& f, int base, const std::string& path) {
    // Set even for an empty 'rect:', which asks for a rect without giving any value.
    plan.rect = true;
    if (m.isNull()) return;
    if (m.kind != Value::Kind::Map) {
        report(f, m.line, path, "'rect' is a map (anchor, pivot, position, size, inset, ...)");
        return;
    }
    for (auto& [key, v] : m.entries) {
        if (std::find(kRectKeys.begin(), kRectKeys.end(), key) == kRectKeys.end()) {
            report(f, v.line, path, "unknown key '" + key + "' in rect" + didYouMean(key, kRectKeys));
            continue;
        }
        // A later file's shorthand must beat an earlier file's exact values, which apply after it.
        if (key == "anchor") drop(plan.rectValues, {"anchorMin", "anchorMax"});
        if (key == "inset") drop(plan.rectValues, {"offsetMin", "offsetMax"});
        // The two ways to give a size exclude each other, so whichever is merged later removes the
        // earlier one.
        if (key == "size") drop(plan.rectValues, {"sizeDelta"});
        if (key == "sizeDelta") drop(plan.rectValues, {"size"});
        put(plan.rectValues, key, Entry{v, &f, base});
    }
}

// Adds components or changes those already in the plan. An unknown type or field is reported and
// skipped alone, and the others still apply.
void Expander::mergeComponents(ObjectPlan& plan, const Value& m, const SourceFile& f, int base, const std::string& path) {
    if (m.isNull()) return;
    if (m.kind != Value::Kind::Map) {
        report(f, m.line, path, "'components' is a map from component type to its fields");
        return;
    }
    for (auto& [key, fields] : m.entries) {
        // The part before '#' is the type and the whole key tells components of one type apart:
        // "Text" and "Text#2" are two components of type Text. Without '#' the whole key is the
        // type.
        std::string typeName = key.substr(0, key.find('#'));
        const TypeInfo* type = Registry::find(typeName);
        if (!type) {
            report(f, fields.line, path, "unknown component type '" + typeName + "'" + didYouMean(typeName, typeNames()));
            continue;
        }
        if (!fields.isNull() && fields.kind != Value::Kind::Map) {
            report(f, fields.line, path, "the fields of " + typeName + " are a map (field: value)");
            continue;
        }
        // Matched by the whole key, so an override with the same key changes the template's
        // component instead of adding another.
        auto it = std::find_if(plan.components.begin(), plan.components.end(), [&key = key](auto& c) { return c.key == key; });
        if (it == plan.components.end()) {
            // A key without fields still adds the component, with no values set.
            plan.components.push_back({key, type, &f, fields.line, std::nullopt, {}});
            it = plan.components.end() - 1;
        }
        for (auto& [name, v] : fields.entries) {
            Entry e{v, &f, base};
            if (name == "enabled") {
                it->enabled = e;
            } else if (type->field(name)) {
                put(it->fields, name, std::move(e));
            } else {
                report(f, v.line, path, "unknown field '" + name + "' on " + typeName + didYouMean(name, fieldNames(*type)));
            }
        }
    }
}

// Each path is looked up from `level` anew. Pointers into the tree are not kept from one path to
// the next, because merge() may add children and so move the elements of a vector.
void Expander::overrides(std::vector<ObjectPlan>& level, const std::string& levelPath, const Value& m,
                         const SourceFile& f, int base, ScenePlan& out) {
    if (m.kind != Value::Kind::Map) {
        report(f, m.line, levelPath, "'overrides' is a map from object path to the values to change");
        return;
    }
    for (auto& [path, changes] : m.entries) {
        std::vector<std::string> segs = split(path);
        std::vector<ObjectPlan>* at = &level;
        ObjectPlan* hit = nullptr;
        // `walked` is the full path for later messages, while `rel` starts at the level and tells
        // where inside the override's path the search stopped.
        std::string walked = levelPath, rel;
        for (auto& seg : segs) {
            ObjectPlan* next = nullptr;
            int count = 0;
            for (auto& o : *at)
                if (o.name == seg) next = next ? next : &o, ++count;
            // Exactly one object must match. With two of the same name nothing is changed, as
            // picking one would depend on their order.
            if (count != 1) {
                std::vector<std::string> names;
                for (auto& o : *at) names.push_back(o.name);
                std::string where = rel.empty() ? "" : " in '" + rel + "'";
                report(f, changes.line, levelPath,
                       count == 0 ? "override of '" + path + "': no object '" + seg + "'" + where + didYouMean(seg, names)
                                  : "override of '" + path + "': " + std::to_string(count) + " objects are named '" +
                                        seg + "'" + where);
                // An earlier segment may have set it; without the reset the values would be merged
                // into the parent of the object that was not found.
                hit = nullptr;
                break;
            }
            hit = next;
            walked = join(walked, seg);
            rel = join(rel, seg);
            at = &next->children;
        }
        if (!hit) {
            // A path such as "" or "/" has no segments and reached no report in the loop, so it is
            // reported here.
            if (segs.empty()) report(f, changes.line, levelPath, "an override needs an object path");
            continue;
        }
        if (changes.kind != Value::Kind::Map) {
            report(f, changes.line, walked, "an override is a map of the values to change");
            continue;
        }
        // In this mode the children in the map are appended to the object found, and its name may
        // change.
        merge(*hit, changes, f, base, walked, Mode::Override, out);
    }
}

}  // namespace scenefile
}  // namespace zy
