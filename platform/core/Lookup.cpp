/*
 * Finds the scene objects that a component's type declares and stores them in its members.
 * linkLookups() first ties each declaration to the earlier one it depends on; the fill functions
 * then walk the list forwards, so a prerequisite's result is known before its dependents are
 * resolved. resolve() does the work for one declaration: it searches, binds what it found, records
 * success in found and logs required objects that are missing. declareParts() is separate because
 * a part needs only its path, not an object.
 */
#include "platform/core/Lookup.h"

#include "platform/core/Component.h"
#include "platform/core/Log.h"
#include "platform/core/Registry.h"
#include "platform/core/World.h"

namespace zy {

std::string componentTypeName(std::type_index type) {
    const TypeInfo* t = Registry::find(type);
    // An unregistered type falls back to the implementation's own type name, which may be hard to
    // read.
    return t ? t->name : std::string(type.name());
}

const FieldInfo* TypeInfo::field(const MemberKey& member) const {
    for (auto& f : fields)
        if (f.member == member) return &f;
    return nullptr;
}

int TypeInfo::lookup(const MemberKey& member) const {
    for (size_t i = 0; i < lookups.size(); ++i)
        if (lookups[i].member == member) return static_cast<int>(i);
    return -1;
}

namespace detail {

void linkLookups(TypeInfo& info) {
    // A component remembers reported lookups in a 64-bit mask, so indices 0 to 63 fit and
    // lookupReported(64) is false whatever was noted.
    if (info.lookups.size() > 64)
        Log::error(info.name + " declares more than 64 scene lookups; the check reports past the 64th twice");
    for (size_t i = 0; i < info.lookups.size(); ++i) {
        LookupInfo& l = info.lookups[i];
        auto earlier = [&](const MemberKey& k) {
            for (size_t j = 0; j < i; ++j)
                if (info.lookups[j].member == k) return static_cast<int>(j);
            return -1;
        };
        if (!l.base.empty()) {
            if (const FieldInfo* f = info.field(l.base)) l.baseField = f->name;
            // A child of another lookup's object waits for that lookup.
            l.after = earlier(l.base);
        }
        if (!l.onlyIf.empty()) {
            // Replaces the index set for the base: a declaration has room for one prerequisite,
            // and onlyIf takes precedence.
            l.after = earlier(l.onlyIf);
            if (l.after < 0)
                Log::error(info.name + ": the lookup of '" + l.path +
                           "' depends on a member that no earlier declaration looks up; it is looked up unconditionally");
        }
        // An automatic fill skips manual entries, so a dependent left automatic would see its
        // prerequisite as not found. As after points backwards, one pass carries the mark along a
        // chain: with 0 manual, 1 after 0 and 2 after 1, all three become manual.
        if (l.after >= 0 && info.lookups[static_cast<size_t>(l.after)].manual) l.manual = true;
    }
}

void reportMissingPart(const Component& owner, int index, const std::string& objectPath, const std::string& partPath,
                       std::type_index carries, std::string_view consequence) {
    if (owner.lookupReported(index)) return;
    std::string what = carries == typeid(SceneObject) ? std::string() : " with a " + componentTypeName(carries);
    Log::error(owner.typeName() + " on '" + owner.object().path() + "': '" + objectPath + "' has no child '" + partPath +
               "'" + what + "; " + std::string(consequence));
}

}  // namespace detail

namespace lookups {
namespace {

std::string consequence(const LookupInfo& l) {
    return l.consequence.empty() ? "the steps that need it are skipped" : l.consequence;
}

// found[i]: declaration i found its object (for a list: every element's).
void resolve(Component& c, const TypeInfo& t, size_t i, std::vector<char>& found) {
    const LookupInfo& l = t.lookups[i];
    const int index = static_cast<int>(i);
    std::vector<SceneObject*> objects, bases;
    found[i] = 0;
    // The empty list tells bind that nothing was found. No error is logged here, since reporting a
    // missing prerequisite is left to its own declaration.
    if (l.after >= 0 && !found[static_cast<size_t>(l.after)]) {
        if (!l.part) l.bind(c, objects, index);
        return;
    }
    if (l.from == LookupInfo::From::Scene) {
        objects.push_back(c.world().find(l.path));
    } else {
        l.bases(c, bases);
        // A null base still adds an entry, which keeps objects[k] paired with bases[k] for binding
        // and for the messages below.
        for (SceneObject* b : bases) objects.push_back(b ? b->findChild(l.path) : nullptr);
    }
    l.bind(c, objects, index);
    // An empty list counts as not found, and one gap is enough to fail: bases A, null, C give at
    // best two objects and found 0. A missing component (fits) does not matter here, so dependents
    // still go ahead.
    bool all = !objects.empty();
    for (SceneObject* o : objects) all = all && o;
    found[i] = all;

    if (!l.required || l.part || c.lookupReported(index)) return;
    const std::string who = c.typeName() + " on '" + c.object().path() + "': ";
    const std::string carried = l.carriesName();
    if (l.from == LookupInfo::From::Scene) {
        SceneObject* o = objects.front();
        if (!o)
            Log::error(who + "the scene has no active object '" + l.path + "'; " + consequence(l));
        else if (l.fits && !l.fits(*o))
            Log::error(who + "'" + l.path + "' has no " + carried + "; " + consequence(l));
        return;
    }
    for (size_t k = 0; k < objects.size(); ++k) {
        SceneObject* b = bases[k];
        SceneObject* o = objects[k];
        // Without a designer field name there is nothing to tell the designer to set, so an unset
        // base passes silently.
        if (!b) {
            if (!l.baseField.empty())
                Log::error(who + "'" + l.baseField + "' is not set, so it has no child '" + l.path + "'; " + consequence(l));
        } else if (!o) {
            Log::error(who + "'" + b->path() + "' has no child '" + l.path + "'" +
                       (carried.empty() ? "" : " with a " + carried) + "; " + consequence(l));
        } else if (l.fits && !l.fits(*o)) {
            Log::error(who + "'" + o->path() + "' has no " + carried + "; " + consequence(l));
        }
    }
}

}  // namespace

void declareParts(Component& c) {
    const TypeInfo* t = c.typeInfo();
    if (!t) return;
    const std::vector<SceneObject*> none;
    for (size_t i = 0; i < t->lookups.size(); ++i)
        if (t->lookups[i].part) t->lookups[i].bind(c, none, static_cast<int>(i));
}

void fillAutomatic(Component& c) {
    const TypeInfo* t = c.typeInfo();
    if (!t || t->lookups.empty()) return;
    std::vector<char> found(t->lookups.size(), 0);
    // Skipped manual entries keep found at 0.
    for (size_t i = 0; i < t->lookups.size(); ++i)
        if (!t->lookups[i].manual) resolve(c, *t, i, found);
}

void fillAll(Component& c) {
    const TypeInfo* t = c.typeInfo();
    if (!t) return;
    std::vector<char> found(t->lookups.size(), 0);
    for (size_t i = 0; i < t->lookups.size(); ++i) resolve(c, *t, i, found);
}

bool fill(Component& c, const MemberKey& member) {
    const TypeInfo* t = c.typeInfo();
    int target = t ? t->lookup(member) : -1;
    if (target < 0) {
        Log::error(c.typeName() + " on '" + c.object().path() + "': lookUp of a member no declaration binds");
        return false;
    }
    const size_t n = t->lookups.size();
    // What the others hold now stands for whether they were found.
    std::vector<char> found(n, 0), redo(n, 0);
    for (size_t j = 0; j < n; ++j) {
        const LookupInfo& l = t->lookups[j];
        // Declarations that are not redone count as found if their member holds an object now. If
        // the target's own prerequisite holds none, the target is bound to nothing and the call
        // returns false.
        found[j] = l.held && l.held(c) != nullptr;
    }
    redo[static_cast<size_t>(target)] = 1;
    // Dependents come after the target, so starting here misses none. With 1 after 0, 2 after 1
    // and 3 independent, looking up 0 redoes 0, 1 and 2 and leaves 3 alone. The result speaks for
    // the target only, even if a dependent fails.
    for (size_t j = static_cast<size_t>(target); j < n; ++j) {
        const int after = t->lookups[j].after;
        if (after >= 0 && redo[static_cast<size_t>(after)]) redo[j] = 1;
        if (redo[j]) resolve(c, *t, j, found);
    }
    return found[static_cast<size_t>(target)] != 0;
}

}  // namespace lookups
}  // namespace zy
