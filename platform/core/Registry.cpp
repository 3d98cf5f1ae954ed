/*
 * Holds the one table of registered component types, searchable by name and by C++ type.
 * Registrations made with ZY_REGISTER end in add, and both finds return pointers into that same
 * table. Nothing here erases an entry, so those pointers hold until the table itself is destroyed
 * at exit.
 */
#include "platform/core/Registry.h"

#include <cstdio>
#include <map>

#include "platform/core/Log.h"

namespace zy {
namespace {

struct Tables {
    std::map<std::string, TypeInfo, std::less<>> byName;
    // Points into byName, whose map nodes stay put when later types are inserted.
    std::map<std::type_index, const TypeInfo*> byType;
};

// Built on first use, so registrations that run during static initialization find it ready
// whichever source file starts first.
Tables& tables() {
    static Tables t;
    return t;
}

template <class V>
auto* findNamed(V& v, std::string_view n) {
    for (auto& e : v)
        if (e.name == n) return &e;
    // The cast gives both returns one pointer type; v[0] is never evaluated, so an empty list is
    // fine.
    return static_cast<decltype(&v[0])>(nullptr);
}

}  // namespace

const FieldInfo* TypeInfo::field(std::string_view n) const { return findNamed(fields, n); }
const OpInfo* TypeInfo::op(std::string_view n) const { return findNamed(ops, n); }
const RoutineInfo* TypeInfo::routine(std::string_view n) const { return findNamed(routines, n); }

const TypeInfo* Registry::find(std::string_view name) {
    auto& t = tables();
    auto it = t.byName.find(name);
    return it == t.byName.end() ? nullptr : &it->second;
}

const TypeInfo* Registry::find(std::type_index type) {
    auto& t = tables();
    auto it = t.byType.find(type);
    return it == t.byType.end() ? nullptr : it->second;
}

std::vector<const TypeInfo*> Registry::all() {
    std::vector<const TypeInfo*> out;
    for (auto& [n, info] : tables().byName) out.push_back(&info);
    return out;
}

void Registry::add(TypeInfo info) {
    auto& t = tables();
    if (t.byName.count(info.name)) {
        Log::error("component type '" + info.name + "' is declared twice; the second declaration is ignored");
        return;
    }
    // Copied first, because info is moved from in the emplace.
    std::string name = info.name;
    auto type = info.type;
    auto [it, ok] = t.byName.emplace(name, std::move(info));
    t.byType[type] = &it->second;
}

namespace detail {
std::string fieldNumberText(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9g", v);
    return buf;
}

std::string argumentMismatch(std::string_view what, std::string_view name, std::string_view kind) {
    return std::string(what) + " '" + std::string(name) + "' needs an argument of kind " + std::string(kind) +
           "; the call is skipped";
}
}  // namespace detail

}  // namespace zy
