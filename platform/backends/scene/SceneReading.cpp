#include "platform/backends/scene/SceneDocs.h"

#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <fstream>
#include <system_error>

#include "platform/backends/scene/SceneDocsParts.h"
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

// Reading scene files, within the content root and the size limit, and the names they give
// themselves; parsed files are kept until they change.
namespace scenefile {
namespace fs = std::filesystem;
using namespace docs;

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

namespace {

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
    if (root_.filename().empty()) root_ = root_.parent_path();
    shownRoot_ = root_.filename();
}

std::string FileCache::display(const fs::path& file) const {
    // A plain path under the root, as a folder walk makes them, needs no normalising.
    const std::string& s = file.native();
    const std::string& r = root_.native();
    if (s.size() > r.size() + 1 && s.compare(0, r.size(), r) == 0 && s[r.size()] == '/' &&
        s.find("/.", r.size()) == std::string::npos && s.find("//", r.size()) == std::string::npos && s.back() != '/')
        return shownRoot_.native() + s.substr(r.size());
    fs::path rel = file.lexically_normal().lexically_relative(root_);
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

namespace {

// `name` of the map under `scene` in root, if there is one.
std::pair<std::string, int> nameIn(const Value& root) {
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
    while (at < text.size() && text.compare(at, 6, "scene:") != 0) {
        size_t nl = text.find('\n', at);
        if (nl == std::string_view::npos) return {};
        at = nl + 1;
        ++firstLine;
    }
    if (at >= text.size()) return {};
    size_t end = text.find('\n', at);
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
    names_[file] = NameSlot{now, found};
    return found;
}

void FileCache::read(SourceFile& f, std::uintmax_t size) const {
    auto problem = [&](int line, std::string message) { f.problems.push_back({f.display, line, "", std::move(message)}); };
    std::string why;
    // A link may lead anywhere; only what lies under the content root is content.
    if (!insideRoot(root_, f.path, &why)) return problem(0, "refused: " + why);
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
        f.ok = false;
        f.text.clear();
        problem(0, std::string("cannot read the file: ") + e.what());
    }
}

std::string sceneStem(const fs::path& file) {
    std::string n = file.filename().string();
    return endsWith(n, kSceneSuffix) ? n.substr(0, n.size() - kSceneSuffix.size()) : file.stem().string();
}

std::string templateStem(const fs::path& file) {
    std::string n = file.filename().string();
    return endsWith(n, kTemplateSuffix) ? n.substr(0, n.size() - kTemplateSuffix.size()) : file.stem().string();
}

}  // namespace scenefile
}  // namespace zy
