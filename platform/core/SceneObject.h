#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace zy {

class Component;
class SceneObject;
class World;
struct TypeInfo;

// Position, scale and rotation of a scene object relative to its parent, plus the optional rect part
// that UI objects use. Units are reference pixels, y grows upwards, rotations in degrees (only the z
// rotation composes into world positions; x and y are kept for drawing).
//
// Rect layout: the parent's rect (the screen for a root) gives the anchor rectangle
// [anchorMin, anchorMax]; the object's size is that rectangle's size plus sizeDelta, and its pivot
// sits at the anchor reference point (the anchor rectangle interpolated at the pivot) plus
// anchoredPosition.
class Transform {
public:
    explicit Transform(SceneObject& owner) : owner_(&owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;
    // Every value but the owner.
    void copyValuesFrom(const Transform& o) {
        SceneObject* keep = owner_;
        localPos_ = o.localPos_, scale_ = o.scale_, rotation_ = o.rotation_, hasRect_ = o.hasRect_;
        anchorMin_ = o.anchorMin_, anchorMax_ = o.anchorMax_, pivot_ = o.pivot_;
        anchored_ = o.anchored_, sizeDelta_ = o.sizeDelta_;
        owner_ = keep;
    }

    Vec3 localPosition() const;
    void setLocalPosition(Vec3 p);
    Vec3 position() const;  // world
    void setPosition(Vec3 p);
    Vec3 localScale() const { return scale_; }
    void setLocalScale(Vec3 s) { scale_ = s; }
    Vec3 lossyScale() const;
    Vec3 localRotation() const { return rotation_; }  // Euler degrees
    void setLocalRotation(Vec3 r) { rotation_ = r; }
    float worldRotationZ() const;

    // Rect part.
    bool hasRect() const { return hasRect_; }
    void setHasRect(bool on) { hasRect_ = on; }
    Vec2 anchorMin() const { return anchorMin_; }
    Vec2 anchorMax() const { return anchorMax_; }
    void setAnchors(Vec2 min, Vec2 max) { anchorMin_ = min; anchorMax_ = max; }
    Vec2 pivot() const { return pivot_; }
    void setPivot(Vec2 p) { pivot_ = p; }
    Vec2 anchoredPosition() const { return anchored_; }
    void setAnchoredPosition(Vec2 p) { anchored_ = p; }
    Vec2 sizeDelta() const { return sizeDelta_; }
    void setSizeDelta(Vec2 s) { sizeDelta_ = s; }
    Vec2 size() const;  // actual width and height
    void setSize(Vec2 size);  // keeps anchors, adjusts sizeDelta
    // Lower-left and upper-right corner offsets from their anchors.
    Vec2 offsetMin() const;
    Vec2 offsetMax() const;
    void setOffsetMin(Vec2 v);
    void setOffsetMax(Vec2 v);
    // The object's rect in its own local space, relative to its pivot.
    Rect rect() const;
    // Axis-aligned bounds in world space (rotation ignored), for hit tests and drawing.
    Rect worldRect() const;

    // Maps a point of this object's local space to world space and back.
    Vec3 localToWorld(Vec3 p) const;
    Vec3 worldToLocal(Vec3 p) const;

private:
    friend class SceneObject;
    Vec2 anchorReference() const;  // in the parent's local space
    Rect parentRect() const;

    SceneObject* owner_;
    Vec3 localPos_{};  // authoritative for objects without a rect; z for all
    Vec3 scale_{1, 1, 1};
    Vec3 rotation_{};
    bool hasRect_ = false;
    Vec2 anchorMin_{0.5f, 0.5f}, anchorMax_{0.5f, 0.5f}, pivot_{0.5f, 0.5f};
    Vec2 anchored_{}, sizeDelta_{100, 100};
};

class SceneObject : public Tracked {
public:
    SceneObject(World& world, std::string name);
    ~SceneObject() override;
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;

    World& world() const { return *world_; }
    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return tag_; }
    void setTag(std::string tag) { tag_ = std::move(tag); }
    // "a/b/c" from the root; for messages.
    std::string path() const;

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void setActive(bool on);

    SceneObject* parent() const { return parent_; }
    // Keeps the world position (and world scale) unless told otherwise; a null parent makes a root.
    void setParent(SceneObject* parent, bool keepWorldPosition = true);
    bool isDescendantOf(const SceneObject* ancestor) const;
    size_t childCount() const { return children_.size(); }
    const std::vector<SceneObject*>& children() const { return children_; }
    // nullptr when out of range (never throws).
    SceneObject* child(size_t index) const { return index < children_.size() ? children_[index] : nullptr; }
    // A direct child by name, or a relative path "a/b"; inactive children are found too.
    SceneObject* findChild(std::string_view nameOrPath) const;
    int siblingIndex() const;
    void setSiblingIndex(int index);
    void setAsFirstSibling() { setSiblingIndex(0); }
    void setAsLastSibling();

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    template <class T>
    T* get() const {
        for (auto& c : components_)
            if (auto* p = dynamic_cast<T*>(c.get())) return p;
        return nullptr;
    }
    template <class T>
    std::vector<T*> getAll() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* p = dynamic_cast<T*>(c.get())) out.push_back(p);
        return out;
    }
    // fn(T*) for each component of type T, in order, without collecting them; fn must not add or
    // remove components.
    template <class T, class Fn>
    void forEach(Fn&& fn) const {
        for (auto& c : components_)
            if (auto* p = dynamic_cast<T*>(c.get())) fn(p);
    }
    // In this object and its descendants (inactive ones included), depth first.
    template <class T>
    std::vector<T*> getInChildren() const {
        std::vector<T*> out;
        collect<T>(out);
        return out;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // Adds a registered component; it wakes at once unless the object is part of a scene being
    // built (the builder wakes everything together when it is done).
    template <class T>
    T* add();
    Component* add(const TypeInfo& type);

    void keepAcrossLoads() { keep_ = true; }
    bool keptAcrossLoads() const { return keep_; }
    bool destroyPending() const { return destroyPending_; }

private:
    friend class World;
    friend class Transform;
    template <class T>
    void collect(std::vector<T*>& out) const {
        for (auto& c : components_)
            if (auto* p = dynamic_cast<T*>(c.get())) out.push_back(p);
        for (auto* ch : children_) ch->collect(out);
    }
    void refreshActive(bool parentActive);
    Component* attach(std::unique_ptr<Component> c, const TypeInfo* type);

    World* world_;
    std::string name_, tag_;
    bool activeSelf_ = true, activeInHierarchy_ = true;
    bool keep_ = false, destroyPending_ = false;
    SceneObject* parent_ = nullptr;
    std::vector<SceneObject*> children_;
    std::vector<std::unique_ptr<Component>> components_;
    Transform transform_{*this};
};

}  // namespace zy

#include "platform/core/Registry.h"

template <class T>
T* zy::SceneObject::add() {
    const TypeInfo* type = Registry::find<T>();
    if (!type) return static_cast<T*>(attach(std::make_unique<T>(), nullptr));
    return static_cast<T*>(add(*type));
}
