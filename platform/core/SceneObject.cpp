/*
 * Computes where objects lie in the scene tree and keeps that tree's links and active states.
 * Transform stores only local values and works out world values on demand by walking the parent
 * chain, so a parent's change shows at the next read. The active state is instead cached in each
 * object, and refreshActive pushes it down the tree after setActive or setParent. Links and new
 * components are reported to the World.
 */
#include "platform/core/SceneObject.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Component.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"

namespace zy {
namespace {

constexpr float kDegToRad = 3.14159265358979323846f / 180.0f;

Vec2 rotate(Vec2 p, float degrees) {
    if (degrees == 0) return p;
    float r = degrees * kDegToRad, c = std::cos(r), s = std::sin(r);
    return {p.x * c - p.y * s, p.x * s + p.y * c};
}

// An axis scaled to 0 yields 0 instead of infinity or NaN, which would otherwise spread into
// stored positions and scales.
float safeDiv(float a, float b) { return b == 0 ? 0 : a / b; }

}  // namespace

// ---- Transform ----

Rect Transform::parentRect() const {
    SceneObject* p = owner_->parent_;
    if (!p) {
        // A root lays itself out against the reference screen, whose lower-left corner is the
        // origin.
        Vec2 s = owner_->world_->referenceSize();
        return {0, 0, s.x, s.y};
    }
    // This rect is relative to the parent's pivot, the same space in which child positions are
    // given. Under a parent without a rect the result is empty, so the size is sizeDelta alone.
    if (p->transform_.hasRect_) return p->transform_.rect();
    return {};
}

// Example in x: a parent rect from -100, 200 wide, with anchors 0.25 and 0.75 gives x0 = -50 and
// x1 = 50; a pivot of 0.5 then puts the reference at 0.
Vec2 Transform::anchorReference() const {
    Rect pr = parentRect();
    float x0 = pr.x + pr.w * anchorMin_.x, x1 = pr.x + pr.w * anchorMax_.x;
    float y0 = pr.y + pr.h * anchorMin_.y, y1 = pr.y + pr.h * anchorMax_.y;
    return {lerp(x0, x1, pivot_.x), lerp(y0, y1, pivot_.y)};
}

Vec2 Transform::size() const {
    Rect pr = parentRect();
    return {(anchorMax_.x - anchorMin_.x) * pr.w + sizeDelta_.x, (anchorMax_.y - anchorMin_.y) * pr.h + sizeDelta_.y};
}

// Solves size() for sizeDelta. With anchors 0 and 1 under a parent 200 wide, asking for 150 stores
// -50.
void Transform::setSize(Vec2 s) {
    Rect pr = parentRect();
    sizeDelta_ = {s.x - (anchorMax_.x - anchorMin_.x) * pr.w, s.y - (anchorMax_.y - anchorMin_.y) * pr.h};
}

Vec2 Transform::offsetMin() const { return anchored_ - sizeDelta_ * pivot_; }
Vec2 Transform::offsetMax() const { return anchored_ + sizeDelta_ * (Vec2{1, 1} - pivot_); }

// The upper offset is read before anything is written, because it depends on both fields changed
// here. With offsets -50 and 50 and pivot 0.5, setting -30 gives sizeDelta 80 and anchored 10, so
// the upper offset is still 50.
void Transform::setOffsetMin(Vec2 v) {
    Vec2 max = offsetMax();
    sizeDelta_ = max - v;
    anchored_ = v + sizeDelta_ * pivot_;
}

void Transform::setOffsetMax(Vec2 v) {
    Vec2 min = offsetMin();
    sizeDelta_ = v - min;
    anchored_ = min + sizeDelta_ * pivot_;
}

// The pivot is the local origin, so a pivot of 0.5 and width 100 start the rect at x = -50.
Rect Transform::rect() const {
    if (!hasRect_) return {};
    Vec2 s = size();
    return {-pivot_.x * s.x, -pivot_.y * s.y, s.x, s.y};
}

Vec3 Transform::localPosition() const {
    if (!hasRect_) return localPos_;
    Vec2 p = anchorReference() + anchored_;
    return {p.x, p.y, localPos_.z};
}

// With a rect, x and y are stored relative to the anchors, so the object follows them when the
// parent's size changes later.
void Transform::setLocalPosition(Vec3 p) {
    if (hasRect_) {
        anchored_ = p.xy() - anchorReference();
        localPos_.z = p.z;
    } else {
        localPos_ = p;
    }
}

// Scales, then rotates, then translates into the parent's space, and repeats this up to the root.
Vec3 Transform::localToWorld(Vec3 p) const {
    Vec2 q = rotate(Vec2{p.x * scale_.x, p.y * scale_.y}, rotation_.z);
    Vec3 lp = localPosition();
    Vec3 inParent{q.x + lp.x, q.y + lp.y, p.z * scale_.z + lp.z};
    SceneObject* parent = owner_->parent_;
    return parent ? parent->transform_.localToWorld(inParent) : inParent;
}

// Undoes localToWorld in the opposite order, starting at the root: translate back, rotate back,
// then divide by the scale.
Vec3 Transform::worldToLocal(Vec3 p) const {
    SceneObject* parent = owner_->parent_;
    Vec3 inParent = parent ? parent->transform_.worldToLocal(p) : p;
    Vec3 lp = localPosition();
    Vec2 q = rotate(Vec2{inParent.x - lp.x, inParent.y - lp.y}, -rotation_.z);
    return {safeDiv(q.x, scale_.x), safeDiv(q.y, scale_.y), safeDiv(inParent.z - lp.z, scale_.z)};
}

Vec3 Transform::position() const {
    SceneObject* parent = owner_->parent_;
    Vec3 lp = localPosition();
    return parent ? parent->transform_.localToWorld(lp) : lp;
}

void Transform::setPosition(Vec3 p) {
    SceneObject* parent = owner_->parent_;
    setLocalPosition(parent ? parent->transform_.worldToLocal(p) : p);
}

Vec3 Transform::lossyScale() const {
    Vec3 s = scale_;
    for (SceneObject* p = owner_->parent_; p; p = p->parent_) {
        Vec3 ps = p->transform_.scale_;
        s = {s.x * ps.x, s.y * ps.y, s.z * ps.z};
    }
    return s;
}

float Transform::worldRotationZ() const {
    float r = rotation_.z;
    for (SceneObject* p = owner_->parent_; p; p = p->parent_) r += p->transform_.rotation_.z;
    return r;
}

// Takes the extremes of the four transformed corners, so a 100 by 100 square turned by 45 degrees
// gets bounds about 141 wide.
Rect Transform::worldRect() const {
    Rect r = rect();
    Vec3 corners[4] = {{r.x, r.y, 0}, {r.x + r.w, r.y, 0}, {r.x, r.y + r.h, 0}, {r.x + r.w, r.y + r.h, 0}};
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    for (auto& c : corners) {
        Vec3 w = localToWorld(c);
        x0 = std::min(x0, w.x), y0 = std::min(y0, w.y), x1 = std::max(x1, w.x), y1 = std::max(y1, w.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

// ---- SceneObject ----

SceneObject::SceneObject(World& world, std::string name) : world_(&world), name_(std::move(name)) {}

SceneObject::~SceneObject() = default;

std::string SceneObject::path() const {
    std::string p = name_;
    for (SceneObject* o = parent_; o; o = o->parent_) p = o->name_ + "/" + p;
    return p;
}

void SceneObject::setActive(bool on) {
    if (activeSelf_ == on) return;
    activeSelf_ = on;
    refreshActive(parent_ ? parent_->activeInHierarchy_ : true);
}

// The world hears of an object only when its effective state flips: a child switched off itself
// stays silent when its parent is switched on.
void SceneObject::refreshActive(bool parentActive) {
    bool now = parentActive && activeSelf_;
    if (now != activeInHierarchy_) {
        activeInHierarchy_ = now;
        world_->activeChanged(*this);
    }
    // A snapshot: an onEnabled handler may re-parent or create children.
    std::vector<SceneObject*> kids = children_;
    // Children that a handler has moved elsewhere were refreshed by their own setParent and are
    // skipped.
    for (SceneObject* c : kids)
        if (c->parent_ == this) c->refreshActive(activeInHierarchy_);
}

bool SceneObject::isDescendantOf(const SceneObject* ancestor) const {
    for (SceneObject* p = parent_; p; p = p->parent_)
        if (p == ancestor) return true;
    return false;
}

void SceneObject::setParent(SceneObject* parent, bool keepWorldPosition) {
    if (parent == parent_) return;
    if (parent == this || (parent && parent->isDescendantOf(this))) {
        Log::error("cannot move '" + path() + "' under itself; the move is skipped");
        return;
    }
    // World values must be read while the old parent chain is still linked.
    Vec3 worldPos = transform_.position();
    Vec3 worldScale = transform_.lossyScale();
    float worldRot = transform_.worldRotationZ();
    SceneObject* old = parent_;
    world_->childrenChanged(old, this, false);
    parent_ = parent;
    world_->childrenChanged(parent_, this, true);
    if (keepWorldPosition) {
        Vec3 ps = parent_ ? parent_->transform_.lossyScale() : Vec3{1, 1, 1};
        float pr = parent_ ? parent_->transform_.worldRotationZ() : 0;
        // Local values are world values with the new parent's share taken out: world scale 2 under
        // a parent of scale 4 becomes 0.5. Without keepWorldPosition the local values stay and the
        // object shifts with its new parent.
        transform_.scale_ = {safeDiv(worldScale.x, ps.x), safeDiv(worldScale.y, ps.y), safeDiv(worldScale.z, ps.z)};
        transform_.rotation_.z = worldRot - pr;
        transform_.setPosition(worldPos);
    }
    refreshActive(parent_ ? parent_->activeInHierarchy_ : true);
}

// Each pass consumes one path segment and steps down a level. The first child wins among equal
// names, a missing segment gives null, and so does an empty path, since the search never leaves
// this object.
SceneObject* SceneObject::findChild(std::string_view nameOrPath) const {
    const SceneObject* at = this;
    while (!nameOrPath.empty() && at) {
        size_t slash = nameOrPath.find('/');
        std::string_view seg = nameOrPath.substr(0, slash);
        const SceneObject* next = nullptr;
        for (SceneObject* c : at->children_)
            if (c->name_ == seg) {
                next = c;
                break;
            }
        at = next;
        nameOrPath = slash == std::string_view::npos ? std::string_view{} : nameOrPath.substr(slash + 1);
    }
    return at == this ? nullptr : const_cast<SceneObject*>(at);
}

int SceneObject::siblingIndex() const {
    const auto& list = parent_ ? parent_->children_ : world_->roots();
    auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? 0 : static_cast<int>(it - list.begin());
}

// The index counts positions after the object is taken out: moving a in [a, b, c] to 1 gives [b,
// a, c]. Out-of-range values are clamped, which setAsLastSibling relies on.
void SceneObject::setSiblingIndex(int index) {
    auto& list = parent_ ? parent_->children_ : const_cast<std::vector<SceneObject*>&>(world_->roots());
    auto it = std::find(list.begin(), list.end(), this);
    if (it == list.end()) return;
    list.erase(it);
    index = std::clamp(index, 0, static_cast<int>(list.size()));
    list.insert(list.begin() + index, this);
}

void SceneObject::setAsLastSibling() { setSiblingIndex(1 << 30); }

Component* SceneObject::add(const TypeInfo& type) {
    std::unique_ptr<Component> c = type.create();
    return attach(std::move(c), &type);
}

// Owner and type are filled in before the world is told of the component. Without a given type,
// the registry is asked by the component's run-time type. The raw pointer stays good because only
// ownership moves into the list.
Component* SceneObject::attach(std::unique_ptr<Component> c, const TypeInfo* type) {
    Component* raw = c.get();
    raw->object_ = this;
    raw->type_ = type ? type : Registry::find(std::type_index(typeid(*raw)));
    lookups::declareParts(*raw);
    components_.push_back(std::move(c));
    world_->componentAdded(raw);
    return raw;
}

}  // namespace zy
