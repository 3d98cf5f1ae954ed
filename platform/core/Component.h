#pragma once
#include <any>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/Lookup.h"
#include "platform/core/Ref.h"
#include "platform/time/Routine.h"

namespace zy {

class SceneObject;
class World;
class Runtime;
struct TypeInfo;

// Base of everything attached to a scene object. Lifecycle, in this order and in scene order:
// constructor defaults → designer values → wake() and, if active, onEnabled() for every component
// of the scene → startUp() once before the first frameUpdate() → frameUpdate() every frame while
// active and enabled. Becoming active again calls onEnabled() again.
class Component : public Tracked {
public:
    Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;
    ~Component() override = default;

    SceneObject& object() const { return *object_; }
    World& world() const;
    Runtime& runtime() const;
    const TypeInfo* typeInfo() const { return type_; }
    const std::string& typeName() const;

    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    // Enabled and its object active in the hierarchy.
    bool activeAndEnabled() const;
    bool woken() const { return woken_; }
    bool started() const { return started_; }
    // Destruction has begun (end of frame or unload); the component no longer runs.
    bool destroying() const { return destroying_; }

    template <class T>
    T* get() const;

    // Runs the routine up to its first wait; returns its id, or 0 when it already finished.
    uint64_t startRoutine(Routine routine);
    // By registered routine name, with at most one argument; false (and one logged error) when the
    // type has no routine of that name or the argument does not fit.
    bool startRoutine(std::string_view name, const std::any& argument = {});
    void stopRoutine(uint64_t id);
    void stopAllRoutines();
    // Runs the registered operation `name` once after `seconds` of scaled time.
    bool runLater(std::string_view name, float seconds);
    void cancelRunLater(std::string_view name = {});

    // Finds again the scene object declared for `member` in the registration (lookup, child,
    // eachChild) and what depends on it; false when it is not there. Declarations are otherwise
    // filled right before startUp().
    template <class M, class B>
    bool lookUp(M B::*member) {
        return lookups::fill(*this, MemberKey::of(member));
    }
    // Every declaration again, the manual ones included.
    void lookUpAll() { lookups::fillAll(*this); }
    // The scene file check already reported declaration `index` for this component.
    bool lookupReported(int index) const { return index >= 0 && index < 64 && (lookupsReported_ >> index & 1u); }
    void noteLookupReported(int index) {
        if (index >= 0 && index < 64) lookupsReported_ |= uint64_t{1} << index;
    }

    // Hooks for derived components.
    virtual void wake() {}
    virtual void onEnabled() {}
    virtual void onDisabled() {}
    virtual void startUp() {}
    virtual void frameUpdate() {}
    virtual void fixedStep() {}
    virtual void onDestroyed() {}
    virtual void onQuit() {}

private:
    friend class World;
    friend class SceneObject;
    SceneObject* object_ = nullptr;
    const TypeInfo* type_ = nullptr;
    bool enabled_ = true;
    bool woken_ = false;
    bool started_ = false;
    bool enabledCalled_ = false;  // onEnabled ran and no onDisabled since
    bool destroying_ = false;
    uint64_t lookupsReported_ = 0;
};

}  // namespace zy

#include "platform/core/SceneObject.h"

template <class T>
T* zy::Component::get() const {
    return object_->get<T>();
}
