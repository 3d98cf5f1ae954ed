/*
 * Creates, clones, finds and destroys scene objects, and switches scenes. Scene builds and clones
 * raise buildDepth_, so components added meanwhile collect in unwoken_ until wakeNew wakes them;
 * otherwise componentAdded wakes them at once. Destruction has two stages: the destroy overloads
 * only queue, then flushDestroyed runs the closing callbacks and frees what is marked. Until that
 * flush, destroyed objects and components stay in memory, and the frame passes skip them by their
 * flags. The flags woken_, enabledCalled_, started_ and destroying_ keep the lifecycle callbacks
 * in order and paired.
 */
#include "platform/core/World.h"

#include <algorithm>
#include <unordered_map>

#include "platform/core/Log.h"
#include "platform/core/Registry.h"
#include "platform/core/Runtime.h"

namespace zy {

// The builder returns nothing, so a known name counts as success once it has run. Waking the new
// components is left to the caller.
bool FunctionSceneSource::build(const std::string& name, World& world) {
    auto it = builders_.find(name);
    if (it == builders_.end()) {
        Log::error("no scene named '" + name + "'");
        return false;
    }
    it->second(world);
    return true;
}

World::World(Runtime& runtime) : runtime_(&runtime) {}

// clear() asks the runtime for its scheduler for each remaining object, so the scheduler must
// still exist at this point.
World::~World() { clear(); }

SceneObject* World::create(std::string name, SceneObject* parent) {
    objects_.push_back(std::make_unique<SceneObject>(*this, std::move(name)));
    SceneObject* o = objects_.back().get();
    // A new object is first listed as a root; setParent then moves it when a parent was given.
    roots_.push_back(o);
    if (parent) o->setParent(parent, false);
    return o;
}

// A null parent stands for the root list. Added children go last, which makes them the last
// sibling in scene order; removing a child that is not listed does nothing.
void World::childrenChanged(SceneObject* parent, SceneObject* child, bool added) {
    auto& list = parent ? parent->children_ : roots_;
    if (added) {
        list.push_back(child);
    } else {
        auto it = std::find(list.begin(), list.end(), child);
        if (it != list.end()) list.erase(it);
    }
}

void World::componentAdded(Component* c) {
    components_.push_back(c);
    // While a tree is being built, its later objects and field values do not exist yet, so waking
    // has to wait.
    if (building()) {
        unwoken_.push_back(c);
        return;
    }
    c->woken_ = true;
    c->wake();
    // woken_ is already set during wake(), so a change of the enabled state in there may have
    // called onEnabled through componentEnabledChanged. Testing enabledCalled_ again prevents a
    // second call.
    if (!c->destroying_ && c->activeAndEnabled() && !c->enabledCalled_) {
        c->enabledCalled_ = true;
        c->onEnabled();
    }
}

void World::wakeNew() {
    std::vector<Component*> list;
    // The swap leaves unwoken_ empty, so a clone made inside wake() can fill and drain it without
    // disturbing this loop.
    list.swap(unwoken_);
    for (Component* c : list) {
        // Components on inactive objects are woken too; only onEnabled depends on being active.
        if (c->destroying_ || c->woken_) continue;
        c->woken_ = true;
        c->wake();
        if (!c->destroying_ && c->activeAndEnabled() && !c->enabledCalled_) {
            c->enabledCalled_ = true;
            c->onEnabled();
        }
    }
}

void World::notifyActive(SceneObject& object) {
    // By index: a handler may add components to its own object.
    for (size_t i = 0; i < object.components_.size(); ++i) {
        // Growth of the vector moves the unique_ptrs but not the components, so this pointer stays
        // good during the handler.
        Component* c = object.components_[i].get();
        if (!c->woken_ || c->destroying_) continue;
        // Handlers run only when the wanted state differs from the last one reported, so onEnabled
        // and onDisabled alternate. The flag changes before the call, so a nested notification
        // sees the new state.
        bool want = c->activeAndEnabled();
        if (want && !c->enabledCalled_) {
            c->enabledCalled_ = true;
            c->onEnabled();
        } else if (!want && c->enabledCalled_) {
            c->enabledCalled_ = false;
            c->onDisabled();
        }
    }
}

// Covers the components of this one object and does not descend to its children.
void World::activeChanged(SceneObject& object) { notifyActive(object); }

void World::componentEnabledChanged(Component& c) {
    // A component that has not woken needs no notice here: its enabled state is read right after
    // wake().
    if (!c.woken_ || c.destroying_) return;
    bool want = c.activeAndEnabled();
    if (want && !c.enabledCalled_) {
        c.enabledCalled_ = true;
        c.onEnabled();
    } else if (!want && c.enabledCalled_) {
        c.enabledCalled_ = false;
        c.onDisabled();
    }
}

namespace {

// Maps originals to their copies. A pointer that is not in the map, null included, comes back
// unchanged, so references to objects outside the cloned subtree keep their target.
class CloneMap : public ObjectRemap {
public:
    std::unordered_map<const SceneObject*, SceneObject*> objects;
    std::unordered_map<const Component*, Component*> components;
    SceneObject* map(SceneObject* o) const override {
        auto it = objects.find(o);
        return it == objects.end() ? o : it->second;
    }
    Component* map(Component* c) const override {
        auto it = components.find(c);
        return it == components.end() ? c : it->second;
    }
};

// Copies depth first and records each object and component in map. Copied fields still refer to
// the originals until clone() remaps them.
SceneObject* copyTree(World& world, const SceneObject& src, SceneObject* parent, CloneMap& map,
                      std::vector<std::pair<Component*, const Component*>>& pairs) {
    SceneObject* dst = world.create(src.name(), nullptr);
    map.objects[&src] = dst;
    dst->setTag(src.tag());
    dst->setActive(src.activeSelf());
    if (parent) dst->setParent(parent, false);
    dst->transform().copyValuesFrom(src.transform());
    for (auto& c : src.components()) {
        const TypeInfo* type = c->typeInfo();
        if (!type) continue;  // unregistered components have no designer values to copy
        Component* copy = dst->add(*type);
        copy->setEnabled(c->enabled());
        for (auto& f : type->fields) f.copy(*copy, *c);
        map.components[c.get()] = copy;
        pairs.emplace_back(copy, c.get());
    }
    for (SceneObject* child : src.children()) copyTree(world, *child, dst, map, pairs);
    return dst;
}

}  // namespace

SceneObject* World::clone(const SceneObject& original, SceneObject* parent, bool keepWorldPosition) {
    ++buildDepth_;
    CloneMap map;
    std::vector<std::pair<Component*, const Component*>> pairs;
    Vec3 worldPos = original.transform().position();
    SceneObject* copy = copyTree(*this, original, nullptr, map, pairs);
    copy->setName(original.name() + "(Clone)");
    // The parent is attached after the whole copy is made, so it may lie inside the original
    // without the copy being copied again.
    if (parent) copy->setParent(parent, false);
    if (keepWorldPosition) copy->transform().setPosition(worldPos);
    // Remapping needs the complete map, since a field of the first object may refer to a component
    // of the last.
    for (auto& [c, src] : pairs)
        for (auto& f : c->typeInfo()->fields) f.remap(*c, map);
    --buildDepth_;
    // A clone made during a scene build or another clone leaves waking to the outermost one.
    if (buildDepth_ == 0) wakeNew();
    return copy;
}

void World::destroy(SceneObject* object) {
    if (!object || object->destroyPending_) return;
    std::vector<SceneObject*> stack{object};
    while (!stack.empty()) {
        SceneObject* o = stack.back();
        stack.pop_back();
        // Marking the whole subtree makes a later destroy of a descendant return early; it goes
        // with the queued top object.
        o->destroyPending_ = true;
        for (SceneObject* c : o->children_) stack.push_back(c);
    }
    destroyQueue_.push_back(object);
}

// The same component can be queued twice, because destroying_ is set only in flushDestroyed, which
// skips the second entry.
void World::destroy(Component* component) {
    if (!component || component->destroying_) return;
    componentDestroyQueue_.push_back(component);
}

// Ends the lifecycle of the object and its subtree at once but frees no memory; flushDestroyed
// does that later.
void World::destroyNow(SceneObject* object) {
    // Children first, so that every object still has its parent while its components go.
    std::vector<SceneObject*> kids = object->children_;
    // Each call removes its object from children_, hence the loop over a copy.
    for (SceneObject* c : kids) destroyNow(c);
    Scheduler& sched = runtime_->scheduler();
    for (auto& c : object->components_) {
        if (c->destroying_) continue;
        if (c->enabledCalled_) {
            c->enabledCalled_ = false;
            c->onDisabled();
        }
        // From here on the frame passes and enable notifications skip this component.
        c->destroying_ = true;
        // Scheduler entries hold raw owner pointers, so they must go before the component is
        // freed.
        sched.stopAll(*c);
        sched.cancelRunLater(*c, {});
        if (c->woken_) c->onDestroyed();  // a component that never woke has nothing to undo
        c->expireRefs();
    }
    object->expireRefs();
    childrenChanged(object->parent_, object, false);
    object->parent_ = nullptr;
    object->destroyPending_ = true;
    compactNeeded_ = true;
}

void World::flushDestroyed() {
    // Callbacks may queue further destroys, so this repeats until both queues stay empty.
    while (!destroyQueue_.empty() || !componentDestroyQueue_.empty()) {
        std::vector<Component*> comps;
        comps.swap(componentDestroyQueue_);
        for (Component* c : comps) {
            if (c->destroying_) continue;
            if (c->enabledCalled_) {
                c->enabledCalled_ = false;
                c->onDisabled();
            }
            c->destroying_ = true;
            runtime_->scheduler().stopAll(*c);
            runtime_->scheduler().cancelRunLater(*c, {});
            if (c->woken_) c->onDestroyed();
            c->expireRefs();
            compactNeeded_ = true;  // leaves its object below, once no one iterates
        }
        std::vector<SceneObject*> objs;
        objs.swap(destroyQueue_);
        // An object without a life token is already gone, for example one added below a queued
        // parent and then queued itself.
        for (SceneObject* o : objs)
            if (o->lifeToken()) destroyNow(o);
    }
    if (!compactNeeded_) return;
    compactNeeded_ = false;
    // The raw pointer lists are cleaned first, because the test reads destroying_ through pointers
    // that the steps below free.
    std::erase_if(components_, [](Component* c) { return c->destroying_; });
    std::erase_if(unwoken_, [](Component* c) { return c->destroying_; });
    for (auto& o : objects_) {
        if (o->destroyPending_ && !o->lifeToken()) continue;
        std::erase_if(o->components_, [](const std::unique_ptr<Component>& c) { return c->destroying_; });
    }
    std::erase_if(objects_, [](const std::unique_ptr<SceneObject>& o) { return o->destroyPending_ && !o->lifeToken(); });
}

SceneObject* World::find(std::string_view nameOrPath) const {
    if (nameOrPath.empty()) return nullptr;
    bool fromRoot = nameOrPath.front() == '/';
    if (fromRoot) nameOrPath.remove_prefix(1);
    size_t slash = nameOrPath.find('/');
    // "/A/B/C" gives first "A" and rest "B/C". Without a slash, first is the whole name and rest
    // is empty, so descend returns the object itself.
    std::string_view first = nameOrPath.substr(0, slash);
    std::string_view rest = slash == std::string_view::npos ? std::string_view{} : nameOrPath.substr(slash + 1);

    // Follows only the first active child of each name and does not back up to a later sibling of
    // the same name.
    auto descend = [](SceneObject* at, std::string_view path) -> SceneObject* {
        while (at && !path.empty()) {
            size_t s = path.find('/');
            std::string_view seg = path.substr(0, s);
            SceneObject* next = nullptr;
            for (SceneObject* c : at->children())
                if (c->activeInHierarchy() && c->name() == seg) {
                    next = c;
                    break;
                }
            at = next;
            path = s == std::string_view::npos ? std::string_view{} : path.substr(s + 1);
        }
        return at;
    };

    // Pushing in reverse makes the stack pop in scene order: roots A, B with C, D under A are
    // visited as A, C, D, B. If one match for the first name lacks the rest of the path, the
    // search goes on to the next.
    std::vector<SceneObject*> stack(roots_.rbegin(), roots_.rend());
    while (!stack.empty()) {
        SceneObject* o = stack.back();
        stack.pop_back();
        if (!o->activeInHierarchy()) continue;
        if (o->name() == first)
            if (SceneObject* hit = descend(o, rest)) return hit;
        if (!fromRoot)
            for (auto it = o->children().rbegin(); it != o->children().rend(); ++it) stack.push_back(*it);
    }
    return nullptr;
}

std::vector<SceneObject*> World::findAllWithTag(std::string_view tag) const {
    std::vector<SceneObject*> out;
    std::vector<SceneObject*> stack(roots_.rbegin(), roots_.rend());
    while (!stack.empty()) {
        SceneObject* o = stack.back();
        stack.pop_back();
        if (!o->activeInHierarchy()) continue;
        if (o->tag() == tag) out.push_back(o);
        for (auto it = o->children().rbegin(); it != o->children().rend(); ++it) stack.push_back(*it);
    }
    return out;
}

SceneObject* World::findWithTag(std::string_view tag) const {
    // An empty tag finds nothing, rather than the first object whose tag is empty.
    if (tag.empty()) return nullptr;
    std::vector<SceneObject*> stack(roots_.rbegin(), roots_.rend());
    while (!stack.empty()) {
        SceneObject* o = stack.back();
        stack.pop_back();
        if (!o->activeInHierarchy()) continue;
        if (o->tag() == tag) return o;
        for (auto it = o->children().rbegin(); it != o->children().rend(); ++it) stack.push_back(*it);
    }
    return nullptr;
}

std::vector<SceneObject*> World::allObjects() const {
    std::vector<SceneObject*> out;
    for (auto& o : objects_)
        if (o->lifeToken()) out.push_back(o.get());
    return out;
}

void World::loadScene(std::string name) { pendingScene_ = std::move(name); }

void World::runPendingLoad() {
    if (pendingScene_.empty()) return;
    std::string name;
    // Emptied before loading, so a scene requested by a waking component is kept for the next
    // call.
    name.swap(pendingScene_);
    // Copied because loadSceneNow overwrites activeScene_ even when it fails. If the failed scene
    // was already the active one, there is nothing else to go back to.
    std::string previous = activeScene_;
    if (loadSceneNow(name) || previous.empty() || previous == name) return;
    // A broken scene must not leave the player in front of nothing: go back to where they were.
    Log::warning("going back to scene '" + previous + "'");
    loadSceneNow(previous);
}

void World::unloadScene() {
    flushDestroyed();
    // An object survives if it or an ancestor is marked keep_.
    auto survives = [](const SceneObject* o) {
        for (; o; o = o->parent_)
            if (o->keep_) return true;
        return false;
    };
    // A kept object under a parent that goes becomes a root, where it stays put on screen.
    for (auto& o : objects_)
        if (o->lifeToken() && o->keep_ && o->parent_ && !survives(o->parent_)) o->setParent(nullptr, true);
    std::vector<SceneObject*> doomed;
    for (SceneObject* r : roots_)
        if (!survives(r)) doomed.push_back(r);
    // destroyNow edits roots_, so the roots to remove were collected first.
    for (SceneObject* r : doomed) destroyNow(r);
    flushDestroyed();
}

bool World::loadSceneNow(const std::string& name) {
    unloadScene();
    activeScene_ = name;
    if (!source_) {
        Log::error("cannot load scene '" + name + "': no scene source");
        return false;
    }
    ++buildDepth_;
    bool ok = source_->build(name, *this);
    --buildDepth_;
    if (!ok) {
        Log::error("scene '" + name + "' was not loaded");
        // These components never woke, so unloading the partial scene calls neither onDisabled nor
        // onDestroyed on them.
        unwoken_.clear();
        unloadScene();
        return false;
    }
    wakeNew();
    return true;
}

void World::buildScene(const std::string& name, const std::function<void(World&)>& builder) {
    unloadScene();
    activeScene_ = name;
    ++buildDepth_;
    builder(*this);
    --buildDepth_;
    wakeNew();
}

void World::runStartUps() {
    // The count is fixed up front: if the first of three components adds a fourth, that one starts
    // in the next pass. Indexing stays valid when the vector grows.
    size_t n = components_.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = components_[i];
        // A component that is inactive now is tried again in each pass until it starts.
        if (c->started_ || !c->woken_ || c->destroying_ || !c->activeAndEnabled()) continue;
        c->started_ = true;
        // Right before start-up, where the controllers used to look their objects up.
        lookups::fillAutomatic(*c);
        c->startUp();
    }
}

void World::runFrameUpdates() {
    size_t n = components_.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = components_[i];
        // started_ guarantees that startUp was called before the first frameUpdate.
        if (c->started_ && !c->destroying_ && c->activeAndEnabled()) c->frameUpdate();
    }
}

void World::runFixedSteps() {
    size_t n = components_.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = components_[i];
        if (c->started_ && !c->destroying_ && c->activeAndEnabled()) c->fixedStep();
    }
}

void World::quit() {
    size_t n = components_.size();
    // Unlike the frame passes, this also reaches inactive and not yet started components.
    for (size_t i = 0; i < n; ++i)
        if (!components_[i]->destroying_) components_[i]->onQuit();
}

void World::clear() {
    for (auto& o : objects_) o->keep_ = false;
    std::vector<SceneObject*> all = roots_;
    for (SceneObject* r : all) destroyNow(r);
    // What was queued has just been destroyed with its root, so flushDestroyed is left with the
    // freeing.
    destroyQueue_.clear();
    componentDestroyQueue_.clear();
    flushDestroyed();
    unwoken_.clear();
}

}  // namespace zy
