/*
 * Turns parsed scene and template files into one ScenePlan, a tree of objects whose values
 * remember the file they were written in. A scene's base is expanded into the plan first, then its
 * overrides change that, then its own objects are added; an object that uses a template is built
 * in the same way, copy first and own values on top. A mistake is reported and the rest is still
 * expanded where possible, so one run can show many problems. The chains of scenes and templates
 * in progress catch cycles, and the Expander's maps keep each file and count from being worked out
 * twice.
 */
#include "platform/backends/scene/SceneDocs.h"

#include <algorithm>

#include "platform/backends/scene/SceneDocsParts.h"
#include "platform/services/ResourcePath.h"

namespace zy {
// A scene, with the scenes it extends and the templates it uses, expanded into one tree of
// object plans; the problems found on the way.
namespace scenefile {
namespace fs = std::filesystem;
using namespace docs;

namespace {

std::string join(const std::string& parent, const std::string& name) { return parent.empty() ? name : parent + "/" + name; }

// Empty pieces are left out, so "/Panel//Button/" gives Panel and Button. An empty path gives no
// pieces at all, which overrides() reports.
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

const std::vector<std::string> kObjectKeys = {"name", "tag", "active", "position", "scale", "rotation", "rect",
                                              "components", "children", "use", "overrides"};
const std::vector<std::string> kRectKeys = {"anchor", "anchorMin", "anchorMax", "pivot", "position", "size",
                                            "sizeDelta", "inset", "offsetMin", "offsetMax"};

// "enabled" is not among a type's own fields, as mergeComponents() handles it apart, so it is
// added here for the spelling hints to offer it too.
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

// Sets key in a list that keeps its order: a key already there gets the new value in its old
// place, a new one goes to the end. This is how a later file's value replaces an earlier one
// without leaving both in the plan.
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

void Problems::add(Problem p) {
    // The object path is not part of what is compared, so the first problem added is the one kept,
    // with the path of the first copy that showed it.
    if (!seen_.insert({p.file, p.line, p.message}).second) return;
    list_.push_back(std::move(p));
}

// ---- expansion ----

void Expander::report(const SourceFile& f, int line, const std::string& path, std::string message) {
    problems_.add({f.display, line, path, std::move(message)});
}

std::shared_ptr<const SourceFile> Expander::file(const fs::path& path) {
    auto [it, added] = files_.try_emplace(path.lexically_normal().string());
    // Only the first request reaches the cache, so a whole expansion works from one parse of each
    // file even if the file changes meanwhile. The same pointer goes into the inputs, where
    // current() later compares it with what the cache gives then.
    if (added) {
        it->second = cache_.load(path);
        inputs_.files.emplace_back(path, it->second);
    }
    return it->second;
}

Expander::Inputs Expander::inputs() const {
    Inputs out = inputs_;
    // Slots are kept for templates that were looked for and not found as well, so creating the
    // missing file later makes current() false and the plan is expanded again.
    for (auto& [name, slot] : templates_) out.templates.emplace_back(slot.file, slot.exists);
    return out;
}

bool Expander::current(FileCache& cache, SceneIndex& index, const Inputs& inputs) {
    // Compares pointers, not contents: the cache returns the same parse for as long as a file's
    // stamp is unchanged.
    for (auto& [path, parsed] : inputs.files)
        if (cache.load(path) != parsed) return false;
    for (auto& [file, existed] : inputs.templates)
        if (cache.exists(file) != existed) return false;
    for (auto& [name, path] : inputs.bases) {
        bool twice = false;
        const SceneEntry* base = index.find(cache, name, &twice, false);
        // The index gives null both for a name that is gone and for one that two files now share,
        // and either counts as a change.
        if (!base || base->path != path) return false;
    }
    return true;
}

std::shared_ptr<const SourceFile> Expander::open(const fs::path& path, ScenePlan& out) {
    auto f = file(path);
    // Entries hold plain pointers to their file, so the plan must own it before anything is read
    // from it. A template used many times is listed once per use, which costs only a pointer.
    out.files.push_back(f);
    // The file's problems are added again on each opening; Problems::add() keeps just one of each.
    for (auto& p : f->problems) problems_.add(p);
    return f->ok ? f : nullptr;
}

bool Expander::scene(const SceneEntry& entry, ScenePlan& out) {
    out.name = entry.name;
    auto f = open(entry.path, out);
    if (!f) return false;
    // The chain starts with the scene itself, so a base that extends it in turn is caught as a
    // cycle.
    sceneChain_ = {entry.name};
    return sceneFile(*f, out);
}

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
    // The root's id is also the base of the values written in this file, as for any template copy.
    // Ids start at 1, which leaves 0 to mean a scene file.
    int id = nextId_++;
    // The file's stem is forced as the name only when the template says nothing:
    // "Card.template.yaml" gives "Card". With 'use:' the name is left to the template used, and a
    // name forced here would hide it.
    std::string name = f->root.get("name") || f->root.get("use") ? "" : out.name;
    std::optional<ObjectPlan> root = object(f->root, *f, id, "", id, name, out);
    templateChain_.clear();
    if (!root) return false;
    out.roots.push_back(std::move(*root));
    return true;
}

bool Expander::sceneFile(const SourceFile& f, ScenePlan& out) {
    if (f.root.kind != Value::Kind::Map) {
        report(f, f.root.line, "", f.root.isNull() ? "the file is empty; a scene needs at least 'objects:'"
                                                   : "a scene file is a map with 'scene', 'objects' and 'overrides'");
        return false;
    }
    // The parts are only noted in this loop and handled below in a fixed order, so it does not
    // matter how the file orders them.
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
                    // The name is only checked here. The plan already has its name from the index
                    // entry, and a base scene's name must not replace it.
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
            // The names so far and then the repeated one: when A extends B and B extends A, the
            // message ends in "A -> B -> A".
            std::string chain;
            for (auto& s : sceneChain_) chain += s + " -> ";
            report(f, extends->line, "", "scene cycle: " + chain + extends->text);
        } else if (bool twice = false; const SceneEntry* base = index_.find(cache_, extends->text, &twice, false)) {
            inputs_.bases.emplace_back(extends->text, base->path);
            // The base writes into the same plan, bases of its own first, so its objects are in
            // out.roots when the overrides below look for them. The result is not used: a base
            // that cannot be expanded adds its problems, and this scene's own objects are still
            // read.
            if (auto bf = open(base->path, out)) {
                sceneChain_.push_back(base->name);
                sceneFile(*bf, out);
                sceneChain_.pop_back();
            }
        } else if (twice) {
            report(f, extends->line, "", "more than one scene is named '" + extends->text + "'");
        } else {
            std::vector<std::string> names;
            for (auto& e : index_.entries()) names.push_back(e.name);
            report(f, extends->line, "", "no scene named '" + extends->text + "'" + didYouMean(extends->text, names));
        }
    }
    // Runs before this file's own objects are added, so an override can reach only what came from
    // the base, and an own object with the same name does not make its path ambiguous.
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

// Builds one object from its map, or reports and returns nothing when m is not a map. A nonzero id
// is taken over instead of a new one, and a forcedName beats the name in the map: a use with
// "name: Left" passes Left down, and the template root's own name is then not looked at.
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
        if (name.empty() || name.find('/') != std::string::npos)
            report(f, n->line, parentPath, "an object name is a non-empty string without '/'");
    }
    const Value* use = m.get("use");
    std::optional<ObjectPlan> plan;
    // The copy comes first, complete with the template's values and children, so that everything
    // written beside 'use:' is merged over it.
    if (use) plan = expandUse(*use, f, parentPath, id, name, out);
    bool copied = plan.has_value();
    if (!copied) {
        // A copy is not counted here, as its root was already counted by the inner object() call
        // that made it.
        ++objects_;
        // After a failed 'use:' a stand-in keeps paths through this object working, so one bad
        // template makes one problem.
        plan.emplace();
        plan->id = id ? id : nextId_++;
        plan->name = name;
        if (name.empty() && use) plan->name = use->text.substr(use->text.rfind('/') + 1);
        if (name.empty() && !use && !m.get("name")) report(f, m.line, parentPath, "an object needs a name (or 'use:' a template)");
        if (plan->name.empty()) plan->name = "(unnamed)";
        plan->file = &f;
        plan->line = m.line;
    }
    std::string path = join(parentPath, plan->name);
    merge(*plan, m, f, base, path, Mode::Declare, out);
    if (const Value* o = m.get("overrides"); o && !o->isNull()) {
        // Paths start at the copy's children, not at its root, whose values are changed by the
        // keys beside 'use:'. The object's own children are added only after this, so the
        // overrides do not see them. After a failed 'use:' they are skipped without another
        // problem.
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

// "templates/Card" and "Card" name the same template; the prefix cut off is 10 characters long. An
// empty result covers a value that is not a string, an empty name and one that
// isSafeResourceName() refuses.
std::string Expander::templateName(const Value& use) const {
    std::string name = use.kind == Value::Kind::String ? use.text : "";
    if (name.rfind("templates/", 0) == 0) name = name.substr(10);
    return name.empty() || !isSafeResourceName(name) ? std::string() : name;
}

fs::path Expander::templateFile(const std::string& name) const {
    return cache_.contentRoot() / "templates" / (name + kTemplateSuffix);
}

const Expander::TemplateSlot& Expander::templateSlot(const std::string& name) {
    // Callers keep the returned reference while nested templates add more slots. That holds
    // because an unordered_map does not move its elements when it grows; a container that does
    // would break expandUse().
    auto [it, added] = templates_.try_emplace(name);
    if (added) {
        it->second.file = templateFile(name);
        it->second.key = it->second.file.lexically_normal().string();
        it->second.exists = cache_.exists(it->second.file);
    }
    return it->second;
}

// Counts without building, following object(): one for the object itself, or the template's whole
// count in its place, plus the children written here. A root with 10 children that each use a
// template of 10 objects makes 1 + 10 * 10 = 101.
long Expander::objectCount(const Value& m) {
    if (m.kind != Value::Kind::Map) return 0;
    long n = 1;
    const Value* use = m.get("use");
    if (use) {
        std::string name = templateName(*use);
        if (!name.empty()) n = templateCount(templateSlot(name).key);
    }
    auto addChildren = [&](const Value* children) {
        // Each sum is cut to kMaxObjects + 1, enough to tell that the limit is passed, so
        // templates that multiply cannot overflow the count.
        if (children && children->kind == Value::Kind::List)
            for (const Value& c : children->items) n = std::min(n + objectCount(c), kMaxObjects + 1);
    };
    addChildren(m.get("children"));
    // Overrides may add children to the template's objects.
    if (const Value* o = m.get("overrides"); use && o && o->kind == Value::Kind::Map)
        for (auto& [path, changes] : o->entries) addChildren(changes.get("children"));
    return n;
}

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
    // Asked before the file is opened, since expanding a template inside itself would never end.
    // The chain holds normalised paths, so two spellings of one file still match.
    if (std::find(templateChain_.begin(), templateChain_.end(), key) != templateChain_.end()) {
        std::string chain;
        for (auto& t : templateChain_) chain += templateStem(t) + " -> ";
        report(f, use.line, parentPath, "template cycle: " + chain + name);
        return std::nullopt;
    }
    if (!slot.exists) {
        std::vector<std::string> known;
        fs::path dir = cache_.contentRoot() / "templates";
        // Names are given as 'use:' takes them, relative to the templates folder and without the
        // suffix: templates/ui/Card.template.yaml becomes "ui/Card".
        for (auto& p : cache_.list(dir, kTemplateSuffix))
            known.push_back((p.lexically_relative(dir).parent_path() / templateStem(p)).generic_string());
        report(f, use.line, parentPath, "no template '" + name + "' (content/templates/" + name + kTemplateSuffix + ")" +
                                            didYouMean(name, known));
        return std::nullopt;
    }
    auto tf = open(file, out);
    if (!tf) {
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
    // When a template's root itself uses a template, the outer id is handed on, so the one object
    // that results has one id and the values from both files are based on it.
    int rootId = id ? id : nextId_++;
    std::string instanceName = forcedName;
    // The file's stem is the last choice, after a name from the use and one in the template. A
    // root with its own 'use:' leaves the choice to the inner template.
    if (instanceName.empty() && !tf->root.get("name") && !tf->root.get("use")) instanceName = templateStem(file);
    // On the chain only while its own tree is expanded; taken off again, the same template can be
    // used by a sibling without looking like a cycle.
    templateChain_.push_back(key);
    std::optional<ObjectPlan> plan = object(tf->root, *tf, rootId, parentPath, rootId, instanceName, out);
    templateChain_.pop_back();
    return plan;
}

// Writes the values of m over what plan already has, so whoever merges last wins: template first,
// then the object that uses it, then overrides from further out. Each value carries its file and
// base, because paths in it start where it was written and not where it ends up.
void Expander::merge(ObjectPlan& plan, const Value& m, const SourceFile& f, int base, const std::string& path, Mode mode,
                     ScenePlan& out) {
    for (auto& [key, v] : m.entries) {
        Entry e{v, &f, base};
        if (key == "name") {
            // For a declared object the name was settled by object(), so only an override changes
            // it here. Later entries of the same overrides map must then use the new name, as they
            // are matched against the current one.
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
            // An override's children are added after those the object already has; none are
            // replaced, even when the names are equal.
            for (const Value& item : v.items)
                if (auto child = object(item, f, base, path, 0, "", out)) plan.children.push_back(std::move(*child));
        } else if (key == "use" || key == "overrides") {
            // In a declaration object() deals with both keys, so they are passed over without a
            // problem.
            if (mode == Mode::Override)
                report(f, v.line, path, "'" + key + "' only goes where an object is declared, not in an override");
        } else {
            std::string hint = didYouMean(key, kObjectKeys);
            if (hint.empty() && Registry::find(key)) hint = " (components go under 'components:')";
            report(f, v.line, path, "unknown key '" + key + "' on an object" + hint);
        }
    }
}

void Expander::mergeRect(ObjectPlan& plan, const Value& m, const SourceFile& f, int base, const std::string& path) {
    // Set before the value is looked at, so a bare 'rect:' with nothing under it still gives the
    // object a rect.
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
        // Size and sizeDelta push each other out, so only the one written last stays. The anchor
        // and inset rules go one way: an anchorMin that follows an anchor leaves the anchor in
        // place and both are kept.
        if (key == "size") drop(plan.rectValues, {"sizeDelta"});
        if (key == "sizeDelta") drop(plan.rectValues, {"size"});
        put(plan.rectValues, key, Entry{v, &f, base});
    }
}

void Expander::mergeComponents(ObjectPlan& plan, const Value& m, const SourceFile& f, int base, const std::string& path) {
    if (m.isNull()) return;
    if (m.kind != Value::Kind::Map) {
        report(f, m.line, path, "'components' is a map from component type to its fields");
        return;
    }
    for (auto& [key, fields] : m.entries) {
        // The part after '#' only tells components of one type apart: "AudioPlayer#music" has the
        // type AudioPlayer. Without a '#' find gives npos and substr takes the whole key.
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
        // Matched by the whole key, so a template's "AudioPlayer#music" and the scene's become one
        // component with merged fields, while plain "AudioPlayer" stays another. A key not met
        // before is added at the end, even when it has no fields.
        auto it = std::find_if(plan.components.begin(), plan.components.end(), [&key = key](auto& c) { return c.key == key; });
        if (it == plan.components.end()) {
            plan.components.push_back({key, type, &f, fields.line, {}, {}});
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

// Applies each path's changes to the one object it names, walking down from level a name at a
// time: "Panel/Button" finds Panel in level, then Button among Panel's children. An entry that
// fails is reported and the others still apply.
void Expander::overrides(std::vector<ObjectPlan>& level, const std::string& levelPath, const Value& m,
                         const SourceFile& f, int base, ScenePlan& out) {
    if (m.kind != Value::Kind::Map) {
        report(f, m.line, levelPath, "'overrides' is a map from object path to the values to change");
        return;
    }
    for (auto& [path, changes] : m.entries) {
        std::vector<std::string> segs = split(path);
        // Every entry walks from the top again. A merge may add children to an object and so move
        // its older ones in memory, and pointers kept from an earlier entry would then dangle.
        std::vector<ObjectPlan>* at = &level;
        ObjectPlan* hit = nullptr;
        // walked is the full path, used when reporting on the object and merging into it; rel is
        // only the part below levelPath, for the "in '...'" of a message.
        std::string walked = levelPath, rel;
        for (auto& seg : segs) {
            ObjectPlan* next = nullptr;
            int count = 0;
            // The whole level is searched even after a match, because names may repeat among
            // siblings and a path must mean exactly one object.
            for (auto& o : *at)
                if (o.name == seg) next = next ? next : &o, ++count;
            if (count != 1) {
                std::vector<std::string> names;
                for (auto& o : *at) names.push_back(o.name);
                std::string where = rel.empty() ? "" : " in '" + rel + "'";
                report(f, changes.line, levelPath,
                       count == 0 ? "override of '" + path + "': no object '" + seg + "'" + where + didYouMean(seg, names)
                                  : "override of '" + path + "': " + std::to_string(count) + " objects are named '" +
                                        seg + "'" + where);
                hit = nullptr;
                break;
            }
            hit = next;
            walked = join(walked, seg);
            rel = join(rel, seg);
            at = &next->children;
        }
        // Nothing was hit either because a name failed, which is reported above, or because the
        // path had no names in it, which is reported here.
        if (!hit) {
            if (segs.empty()) report(f, changes.line, levelPath, "an override needs an object path");
            continue;
        }
        if (changes.kind != Value::Kind::Map) {
            report(f, changes.line, walked, "an override is a map of the values to change");
            continue;
        }
        merge(*hit, changes, f, base, walked, Mode::Override, out);
    }
}

}  // namespace scenefile
}  // namespace zy
