#include "platform/backends/scene/SceneDocs.h"

#include <algorithm>

#include "platform/backends/scene/SceneDocsParts.h"

namespace zy {
// Which file holds which scene name, kept fresh without listing the folders on every load.
namespace scenefile {
namespace fs = std::filesystem;
using namespace docs;

void SceneIndex::list(FileCache& cache) {
    FileCache::Listing found = cache.listScenes(cache.contentRoot() / "scenes");
    std::unordered_map<std::string, std::pair<std::string, int>> known;  // names read before, by path
    for (const SceneEntry& e : entries_) known.emplace(e.path.native(), std::pair{e.nameLine > 0 ? e.name : "", e.nameLine});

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

bool SceneIndex::stale(const FileCache& cache) const {
    if (!listed_ || cache.generation() != generation_) return true;
    if (cache.providesText()) return false;
    // A missing folder lists as none: it is stale once it exists.
    if (dirs_.empty()) return FileCache::dirStamp(cache.contentRoot() / "scenes").seconds != -1;
    return changed(dirs_);
}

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

void SceneIndex::refresh(FileCache& cache) {
    list(cache);
    readNames(cache);
}

void SceneIndex::readNames(FileCache& cache) {
    for (size_t i = 0; i < entries_.size(); ++i) {
        auto [name, line] = cache.declaredName(entries_[i].path);
        rename(i, std::move(name), line);
    }
    named_ = true;
}

void SceneIndex::markRacy(std::vector<FileCache::DirStamp>& dirs) {
    // File times move in clock ticks: a folder changed within the tick of its walk may change again
    // and keep its time, so it counts as changed until it is older.
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const long long nowNs = now.tv_sec * 1000000000LL + now.tv_nsec;
    for (FileCache::DirStamp& d : dirs)
        if (d.seconds >= 0 && nowNs - (d.seconds * 1000000000LL + d.nanoseconds) < 50'000'000LL) d.seconds = -2;
}

bool SceneIndex::changed(const std::vector<FileCache::DirStamp>& dirs) {
    for (const FileCache::DirStamp& d : dirs)
        if (!(FileCache::dirStamp(d.path) == d)) return true;
    return false;
}

std::vector<SceneEntry*> SceneIndex::holders(FileCache& cache, const std::string& name, bool& vanished) {
    std::vector<SceneEntry*> candidates;
    if (listed_) {
        if (auto it = byStem_.find(name); it != byStem_.end())
            for (size_t i : it->second) candidates.push_back(&entries_[i]);
    } else if (!name.empty() && name != "." && name != ".." && name.find_first_of(std::string("/\0", 2)) == std::string::npos) {
        // Before any listing, the file of a name is <Name>.scene.yaml in one of the folders.
        for (const FileCache::DirStamp& d : folders_) {
            fs::path file = d.path / (name + kSceneSuffix);
            if (!cache.exists(file)) continue;
            auto [it, added] = probed_.try_emplace(file.native());
            if (added) it->second = {name, file, cache.display(file), 0};
            candidates.push_back(&it->second);
        }
    }
    if (auto it = byName_.find(name); it != byName_.end())
        for (size_t i : it->second) candidates.push_back(&entries_[i]);
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    std::vector<SceneEntry*> out;
    for (SceneEntry* e : candidates) {
        if (!cache.exists(e->path)) {
            vanished = true;
            continue;
        }
        auto [declared, line] = cache.declaredName(e->path);
        if (e >= entries_.data() && e < entries_.data() + entries_.size()) {
            rename(static_cast<size_t>(e - entries_.data()), std::move(declared), line);
        } else if (!declared.empty()) {
            e->name = std::move(declared);
            e->nameLine = line;
        } else {
            e->name = sceneStem(e->path);
            e->nameLine = 0;
        }
        if (e->name == name) out.push_back(e);
    }
    return out;
}

const SceneEntry* SceneIndex::find(FileCache& cache, const std::string& name, bool* twice, bool mayList) {
    // Until a name is missing, only the folders are walked: a name's file is looked for in each.
    if (mayList) {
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
        readNames(cache);
        vanished = false;
        hits = holders(cache, name, vanished);
    }
    if (twice) *twice = hits.size() > 1;
    return hits.size() == 1 ? hits.front() : nullptr;
}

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

}  // namespace scenefile
}  // namespace zy
