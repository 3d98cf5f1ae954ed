#pragma once
#include <any>
#include <functional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "platform/core/Ref.h"

// The scene objects a component finds by name or path, declared next to its registration (see
// LookupDecl.h for the declaration helpers and docs/architecture.md for their use).
namespace zy {

class Component;
class SceneObject;

// A member pointer, type-erased but comparable, so that a declaration and a later call name the
// same member.
class MemberKey {
public:
    MemberKey() = default;
    template <class M, class B>
    static MemberKey of(M B::*member) {
        MemberKey k;
        k.ptr_ = member;
        k.same_ = [](const std::any& a, const std::any& b) {
            auto* x = std::any_cast<M B::*>(&a);
            auto* y = std::any_cast<M B::*>(&b);
            return x && y && *x == *y;
        };
        return k;
    }
    bool empty() const { return !same_; }
    bool operator==(const MemberKey& o) const { return same_ && o.same_ && same_(ptr_, o.ptr_); }

private:
    std::any ptr_;
    bool (*same_)(const std::any&, const std::any&) = nullptr;
};

// The registered name of a component type ("Text"), for messages.
std::string componentTypeName(std::type_index type);

struct LookupInfo {
    enum class From {
        Scene,      // an active object anywhere, by name or path ("TimerIcon/Bar")
        Child,      // a child (or relative path) of the object in a member
        EachChild,  // that child of every object of a list member
    };
    From from = From::Scene;
    std::string path;
    bool required = false;
    // Said after the run-time error for a missing required object ("no question is played").
    std::string consequence;
    // Filled only when the component calls lookUp(); otherwise right before its start-up.
    bool manual = false;
    // Binds a Part<T>: the path is applied to objects later (copies of a template).
    bool part = false;
    // Index of the declaration that must have found its object first, or -1.
    int after = -1;
    MemberKey member, base, onlyIf;
    // The designer field the base member is, if it is one (for messages and check lines).
    std::string baseField;
    // The component the object must carry (its registered name, for messages); none for any object.
    std::type_index carries = typeid(void);
    std::function<bool(const SceneObject&)> fits;
    // Child and EachChild: the objects the path starts from, in list order; null entries for unset ones.
    std::function<void(const Component&, std::vector<SceneObject*>&)> bases;
    // Stores what was found (one object per base; one for Scene), null where nothing was.
    std::function<void(Component&, const std::vector<SceneObject*>&, int index)> bind;
    // The object the member holds now (for dependent declarations), null if none.
    std::function<SceneObject*(const Component&)> held;

    std::string carriesName() const { return carries == typeid(void) ? std::string() : componentTypeName(carries); }
};

namespace detail {
template <class T, class O>
T* partOf(const O& object, const std::string& path) {
    O* c = path.empty() ? nullptr : object.findChild(path);
    if (!c) return nullptr;
    if constexpr (std::is_same_v<T, O>)
        return c;
    else
        return c->template get<T>();
}
void reportMissingPart(const Component& owner, int index, const std::string& objectPath, const std::string& partPath,
                       std::type_index carries, std::string_view consequence);
}  // namespace detail

// A named child that every copy of a template carries ("Text" on each letter): declared with
// child(&C::templateField, "Text", &C::letterLabel) and applied to any copy with in(copy).
template <class T>
class Part {
public:
    // The component T on the object's child at the declared path (the child itself for SceneObject).
    template <class O>
    T* in(const O& object) const {
        return detail::partOf<T>(object, path_);
    }
    // As in(), and logs one error for owner when the part is missing (unless the scene file check
    // already reported it for owner).
    template <class O>
    T* need(const O& object, const Component& owner, std::string_view consequence = "step skipped") const {
        T* t = in(object);
        if (!t) detail::reportMissingPart(owner, index_, object.path(), path_, typeid(T), consequence);
        return t;
    }
    const std::string& path() const { return path_; }

    void declare(std::string path, int index) {
        path_ = std::move(path);
        index_ = index;
    }

private:
    std::string path_;
    int index_ = -1;
};

// Run-time filling, used by the world right before a component's start-up and by Component::lookUp.
namespace lookups {
// Parts carry only their path, so they hold from the component's creation on.
void declareParts(Component& c);
void fillAutomatic(Component& c);
// The declaration bound to member and every declaration that depends on it; false when the
// component declares no such member or the object was not found.
bool fill(Component& c, const MemberKey& member);
void fillAll(Component& c);
}  // namespace lookups

}  // namespace zy
