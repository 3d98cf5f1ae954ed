#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/backends/scene/Problem.h"
#include "platform/core/NearName.h"
#include "platform/core/Registry.h"
#include "platform/core/Value.h"

// Internal to the scene file loader and checker: reading files and turning a scene, with the
// scenes it extends and the templates it uses, into one tree of object descriptions.
namespace zy::scenefile {

struct SourceFile {
    std::filesystem::path path;
    std::string display;  // relative to the content root's parent
    std::string text;
    Value root;
    bool ok = false;  // read and parsed without problems
    std::vector<Problem> problems;
    std::string lineText(int line) const;
};

// Parsed files by path; a file is parsed again only when its time or size changed. Reading is in
// SceneReading.cpp, listing folders in SceneListing.cpp.
class FileCache {
public:
    explicit FileCache(const std::filesystem::path& contentRoot);
    const std::filesystem::path& contentRoot() const { return root_; }
    std::shared_ptr<const SourceFile> load(const std::filesystem::path& file);
    // The name a scene file gives itself under `scene: name:` with its line; empty when none.
    std::pair<std::string, int> declaredName(const std::filesystem::path& file);
    std::string display(const std::filesystem::path& file) const;
    int parses() const { return parses_; }
    // Serves text as the file at path (under the content root): scenes built from memory, as the
    // fuzzer does. A cache given any text reads and lists nothing on disk.
    void provide(const std::filesystem::path& file, std::string text);
    // Files under dir whose names end in suffix, sorted: on disk, or those provided.
    std::vector<std::filesystem::path> list(const std::filesystem::path& dir,
                                            const std::string& suffix) const;
    // A regular file on disk, or one provided.
    bool exists(const std::filesystem::path& file) const;
    // In one walk of dir: its scene files, its other .yaml and .yml files, and the folders walked
    // (dir first), each sorted as list() sorts.
    struct DirStamp {
        std::filesystem::path path;
        long long seconds = -1, nanoseconds = -1;  // when its entries last changed; -1 when it cannot be looked at
        bool operator==(const DirStamp&) const = default;
    };
    static DirStamp dirStamp(const std::filesystem::path& dir);
    // dir and the folders under it (dir first, the others sorted), each stamped before it is read.
    static std::vector<DirStamp> listFolders(const std::filesystem::path& dir);
    struct Listing {
        std::vector<std::filesystem::path> scenes, yaml, yml;
        std::vector<DirStamp> dirs;  // each stamped before its entries were read
    };
    Listing listScenes(const std::filesystem::path& dir) const;
    // Changes whenever text is provided.
    unsigned generation() const { return generation_; }
    bool providesText() const { return !provided_.empty(); }

private:
    // When a file was last written and its size; a file that cannot be looked at has size -1.
    struct Stamp {
        long long seconds = 0, nanoseconds = 0;
        std::uintmax_t size = static_cast<std::uintmax_t>(-1);
        bool operator==(const Stamp&) const = default;
    };
    static Stamp stamp(const std::filesystem::path& file);
    std::shared_ptr<const SourceFile> load(const std::filesystem::path& file, const Stamp& now);
    void read(SourceFile& f, std::uintmax_t size) const;
    struct Slot {
        Stamp stamp;
        std::shared_ptr<const SourceFile> file;
    };
    // Up to this size a file is parsed whole to find its scene name.
    static constexpr std::uintmax_t kWholeForName = 64u << 10;
    struct NameSlot {
        Stamp stamp;
        std::pair<std::string, int> name;
    };
    std::filesystem::path root_, shownRoot_;
    std::map<std::filesystem::path, Slot> slots_;
    std::map<std::filesystem::path, NameSlot> names_;
    std::map<std::filesystem::path, std::shared_ptr<const SourceFile>> provided_;
    int parses_ = 0;
    unsigned generation_ = 0;
};

std::string sceneStem(const std::filesystem::path& file);     // "A.scene.yaml" -> "A"
std::string templateStem(const std::filesystem::path& file);  // "A.template.yaml" -> "A"
// Files under dir whose names end in suffix, sorted; a missing folder gives none.
std::vector<std::filesystem::path> filesEndingIn(const std::filesystem::path& dir, const std::string& suffix);

struct SceneEntry {
    std::string name;
    std::filesystem::path path;
    std::string display;
    int nameLine = 0;  // line of `scene: name:`, 0 when the name is the file's stem
};

// Scene names found under content/scenes, kept fresh without looking at the whole folder on every
// load. A name is looked for among the files named after it and those known to declare it, and
// only these are looked at again. Until a name is missing only the folders are known (a name's file
// is <Name>.scene.yaml in one of them); then the files are listed, and listed again when one of the
// folders changed or a name is missing. A missing name also has every file read for its name,
// as refresh() does, and from then on a new file is read as it comes. So an existing file edited to
// take another scene's name in its `scene: name:` clashes with it only after such a full look
// (`ziyou check` always makes one). In SceneIndex.cpp.
class SceneIndex {
public:
    // Lists the folder and reads every file's name now.
    void refresh(FileCache& cache);
    // Null when no file, or more than one file, declares the name; `twice` tells which. Without
    // `mayList` the entries stay where they are (an expansion in progress holds them); the files'
    // names may still be read again.
    const SceneEntry* find(FileCache& cache, const std::string& name, bool* twice = nullptr, bool mayList = true);
    // As of the last refresh().
    const std::vector<SceneEntry>& entries() const { return entries_; }
    // Two files with one name, and file names that the loader never picks up.
    std::vector<Problem> problems() const;

private:
    void list(FileCache& cache);
    void readNames(FileCache& cache);
    bool stale(const FileCache& cache) const;
    // Indexes of the files that hold name now, each looked at again.
    std::vector<SceneEntry*> holders(FileCache& cache, const std::string& name, bool& vanished);
    static void markRacy(std::vector<FileCache::DirStamp>& dirs);
    static bool changed(const std::vector<FileCache::DirStamp>& dirs);
    void rename(size_t i, std::string name, int line);

    bool listed_ = false;
    bool named_ = false;                      // every file's name was read (new ones are read as they come)
    unsigned generation_ = 0;                 // of the cache's provided texts when listed
    std::vector<FileCache::DirStamp> dirs_;   // the folders listed, with their times then
    std::vector<SceneEntry> entries_;         // sorted by path
    std::vector<std::string> stems_;          // entries_[i]'s file stem
    std::unordered_map<std::string, std::vector<size_t>> byStem_, byName_;  // byName_: declared names
    std::vector<Problem> misnamed_;
    std::vector<FileCache::DirStamp> folders_;  // before any listing: the folders, sorted
    std::map<std::string, SceneEntry> probed_;    // files found by their name then, by path
};

// Collects problems, keeping one of those that differ only in their object path (a mistake in a
// template shows once, not once per copy). With the Expander, in SceneExpansion.cpp.
class Problems {
public:
    void add(Problem p);
    const std::vector<Problem>& list() const { return list_; }
    size_t size() const { return list_.size(); }

private:
    std::vector<Problem> list_;
    std::set<std::tuple<std::string, int, std::string>> seen_;
};

// A designer value with where it was written: `base` is the id of the template instance whose
// file holds it (its paths start there), 0 for a scene file.
struct Entry {
    Value value;
    const SourceFile* file = nullptr;
    int base = 0;
};

// An optional value kept out of line: most objects set few of their optional values, and a plan of
// thousands of objects is read through on every load, so what is not set should take no room.
template <class T>
class Boxed {
public:
    Boxed() = default;
    Boxed(const Boxed& o) : p_(o.p_ ? std::make_unique<T>(*o.p_) : nullptr) {}
    Boxed(Boxed&&) noexcept = default;
    Boxed& operator=(const Boxed& o) {
        if (this != &o) p_ = o.p_ ? std::make_unique<T>(*o.p_) : nullptr;
        return *this;
    }
    Boxed& operator=(Boxed&&) noexcept = default;
    Boxed& operator=(T value) {
        p_ = std::make_unique<T>(std::move(value));
        return *this;
    }
    explicit operator bool() const { return p_ != nullptr; }
    const T& operator*() const { return *p_; }
    const T* operator->() const { return p_.get(); }

private:
    std::unique_ptr<T> p_;
};

struct ComponentPlan {
    std::string key;  // "AudioPlayer" or "AudioPlayer#music"
    const TypeInfo* type = nullptr;
    const SourceFile* file = nullptr;
    int line = 0;
    Boxed<Entry> enabled;
    std::vector<std::pair<std::string, Entry>> fields;
};

struct ObjectPlan {
    int id = 0;
    std::string name;
    const SourceFile* file = nullptr;
    int line = 0;
    Boxed<Entry> tag, active, position, scale, rotation;
    bool rect = false;
    std::vector<std::pair<std::string, Entry>> rectValues;
    std::vector<ComponentPlan> components;
    std::vector<ObjectPlan> children;
};

struct ScenePlan {
    std::string name;
    std::vector<ObjectPlan> roots;
    std::vector<std::shared_ptr<const SourceFile>> files;  // keeps every Entry's file alive
    bool templateAlone = false;  // a template checked by itself: paths to the scene root cannot resolve
};

// Objects one scene may expand to, its templates' copies included.
constexpr long kMaxObjects = 50000;

class Expander {
public:
    Expander(FileCache& cache, SceneIndex& index, Problems& problems) : cache_(cache), index_(index), problems_(problems) {}
    // False when there is nothing to build at all; otherwise problems may still have been added.
    bool scene(const SceneEntry& entry, ScenePlan& out);
    bool templateAlone(const std::filesystem::path& file, ScenePlan& out);

    // What an expansion looked at: the files it read, the base scenes it found by name and the
    // template files it looked for. The same inputs expand to the same plan, so a plan kept with
    // them can be built again while current() holds.
    struct Inputs {
        std::vector<std::pair<std::filesystem::path, std::shared_ptr<const SourceFile>>> files;
        std::vector<std::pair<std::string, std::filesystem::path>> bases;
        std::vector<std::pair<std::filesystem::path, bool>> templates;
    };
    Inputs inputs() const;
    // Whether every input is as it was: each file unchanged (the cache hands out the very same
    // parse), each base name still found in the same file, each template file still there or not.
    static bool current(FileCache& cache, SceneIndex& index, const Inputs& inputs);

private:
    enum class Mode { Declare, Override };
    // Each file is looked at once per expansion, however often it is used.
    std::shared_ptr<const SourceFile> file(const std::filesystem::path& path);
    std::shared_ptr<const SourceFile> open(const std::filesystem::path& path, ScenePlan& out);
    bool sceneFile(const SourceFile& f, ScenePlan& out);
    std::optional<ObjectPlan> object(const Value& m, const SourceFile& f, int base, const std::string& parentPath,
                                     int id, const std::string& forcedName, ScenePlan& out);
    std::optional<ObjectPlan> expandUse(const Value& use, const SourceFile& f, const std::string& parentPath,
                                          int id, const std::string& forcedName, ScenePlan& out);
    void merge(ObjectPlan& plan, const Value& m, const SourceFile& f, int base, const std::string& path, Mode mode,
               ScenePlan& out);
    void mergeComponents(ObjectPlan& plan, const Value& m, const SourceFile& f, int base, const std::string& path);
    void mergeRect(ObjectPlan& plan, const Value& m, const SourceFile& f, int base, const std::string& path);
    void overrides(std::vector<ObjectPlan>& level, const std::string& levelPath, const Value& m, const SourceFile& f,
                   int base, ScenePlan& out);
    void report(const SourceFile& f, int line, const std::string& path, std::string message);
    // The template named by a 'use:' value, empty when the value names none that may be used.
    std::string templateName(const Value& use) const;
    std::filesystem::path templateFile(const std::string& name) const;
    // A template's file, looked at once per expansion, however many copies are made of it.
    struct TemplateSlot {
        std::filesystem::path file;
        std::string key;  // the file's path, normalised
        bool exists = false;
    };
    const TemplateSlot& templateSlot(const std::string& name);
    // Objects that expanding m, or the template file at key, makes (at most kMaxObjects + 1).
    long objectCount(const Value& m);
    long templateCount(const std::string& key);

    FileCache& cache_;
    SceneIndex& index_;
    Problems& problems_;
    std::vector<std::string> sceneChain_, templateChain_;  // for cycles: what is being expanded now
    int nextId_ = 1;
    long objects_ = 0;                   // made so far for this scene
    std::map<std::string, long> counted_;  // objectCount of template files by key
    std::map<std::string, std::shared_ptr<const SourceFile>> files_;
    std::unordered_map<std::string, TemplateSlot> templates_;
    Inputs inputs_;  // files and bases as first met; templates come from templates_
};

}  // namespace zy::scenefile
