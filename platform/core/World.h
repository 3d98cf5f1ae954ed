#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/SceneObject.h"

namespace zy {

class Runtime;

// Builds a scene by name: creates its objects and components with their designer values (no
// lifecycle calls). Returns false, after logging, when it cannot; the world then keeps no partial scene.
class SceneSource {
public:
    virtual ~SceneSource() = default;
    virtual bool build(const std::string& name, World& world) = 0;
    virtual bool has(const std::string& name) const = 0;
};

// Scenes given as C++ functions (tests, built-in fallbacks).
class FunctionSceneSource : public SceneSource {
public:
    using Builder = std::function<void(World&)>;
    void add(std::string name, Builder builder) { builders_[std::move(name)] = std::move(builder); }
    bool build(const std::string& name, World& world) override;
    bool has(const std::string& name) const override { return builders_.count(name) != 0; }

private:
    std::map<std::string, Builder, std::less<>> builders_;
};

// The scene graph of the running game: owns every scene object, runs their lifecycle, finds
// objects, destroys at the end of the frame and loads scenes.
class World {
public:
    explicit World(Runtime& runtime);
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    Runtime& runtime() const { return *runtime_; }

    SceneObject* create(std::string name, SceneObject* parent = nullptr);
    // A copy of the template with its subtree and components' designer values; named after it with
    // "(Clone)"; references inside the subtree point into the copy. Components wake at once.
    SceneObject* clone(const SceneObject& original, SceneObject* parent = nullptr, bool keepWorldPosition = false);
    // Takes effect at the end of the frame (with the subtree); until then the object is still there.
    void destroy(SceneObject* object);
    void destroy(Component* component);

    // Active objects only. A name finds the first active object of that name in scene order; a path
    // "A/B/C" finds an active A anywhere, then active children B, C below it.
    SceneObject* find(std::string_view nameOrPath) const;

    // Visits objects in scene order (parents before children, siblings in order: the order they are
    // drawn in) or front to back (the exact reverse: what is drawn last comes first, as a hit test
    // wants), until `visit` returns true; returns that object. With activeOnly, an inactive object is
    // skipped with everything below it. The visitor must not change the hierarchy. Allocates nothing.
    enum class Order { Scene, FrontToBack };
    template <class Visit>
    SceneObject* walk(Visit&& visit, bool activeOnly = true, Order order = Order::Scene) const {
        return walkList(roots_, visit, activeOnly, order);
    }

    // How a path names objects.
    struct PathLookup {
        bool activeOnly = true;  // inactive objects neither match nor lead anywhere
        bool indexed = false;  // "Card[2]" is the third sibling named "Card" (inactive ones counted)
        bool everyMatch = false;  // every child of a name, not only the first, leads on
    };
    // Calls `hit` for the objects `path` names ("A/B/C": an A anywhere, then children B and C below
    // it; "/A/B": A is a root), in scene order, until it returns true; returns that object. find()
    // is the first hit of the default lookup.
    template <class Hit>
    SceneObject* eachAtPath(std::string_view path, const PathLookup& how, Hit&& hit) const;
    SceneObject* findWithTag(std::string_view tag) const;
    std::vector<SceneObject*> findAllWithTag(std::string_view tag) const;
    template <class T>
    T* findComponent() const;  // first on an active object
    const std::vector<SceneObject*>& roots() const { return roots_; }
    // Every live object in creation order (inactive ones too).
    std::vector<SceneObject*> allObjects() const;

    // Scenes.
    void setSceneSource(SceneSource* source) { source_ = source; }
    SceneSource* sceneSource() const { return source_; }
    // Loads at the start of the next frame; the last request before then wins.
    void loadScene(std::string name);
    bool sceneLoadPending() const { return !pendingScene_.empty(); }
    const std::string& pendingSceneName() const { return pendingScene_; }
    const std::string& activeSceneName() const { return activeScene_; }
    // Unloads now and builds `name`, waking its components; false when the scene could not be built
    // (the world is then empty but for surviving objects).
    bool loadSceneNow(const std::string& name);
    // Builds a scene into the world from code and wakes it (tests).
    void buildScene(const std::string& name, const std::function<void(World&)>& builder);

    // Size of the screen in reference pixels; the parent rect of root objects.
    Vec2 referenceSize() const { return referenceSize_; }
    void setReferenceSize(Vec2 size) { referenceSize_ = size; }

    // Frame phases, driven by Runtime.
    void runPendingLoad();
    void runStartUps();
    void runFrameUpdates();
    void runFixedSteps();
    void flushDestroyed();
    void quit();  // onQuit for every component
    void clear();  // destroys everything now, survivors too

    // Lifecycle plumbing used by SceneObject.
    bool building() const { return buildDepth_ > 0; }
    void componentAdded(Component* c);
    void activeChanged(SceneObject& object);
    void componentEnabledChanged(Component& c);
    void childrenChanged(SceneObject* parent, SceneObject* child, bool added);
    uint64_t liveComponentCount() const { return components_.size(); }

private:
    template <class Visit>
    static SceneObject* walkList(const std::vector<SceneObject*>& list, Visit& visit, bool activeOnly, Order order);
    template <class Hit>
    static SceneObject* descend(SceneObject& at, std::string_view rest, const PathLookup& how, Hit& hit);
    static std::string_view firstSegment(std::string_view path, std::string_view* rest);
    static bool segmentMatches(const SceneObject& o, std::string_view segment, bool indexed);
    // The lifecycle's rules, in one place each.
    void wake(Component& c);
    void syncEnabled(Component& c);  // onEnabled / onDisabled to match activeAndEnabled()
    void tearDown(Component& c);
    static bool runs(const Component& c) { return c.started_ && !c.destroying_ && c.activeAndEnabled(); }

    void wakeNew();
    void destroyNow(SceneObject* object);
    void unloadScene();

    Runtime* runtime_;
    SceneSource* source_ = nullptr;
    std::vector<std::unique_ptr<SceneObject>> objects_;
    std::vector<SceneObject*> roots_;
    std::vector<Component*> components_;  // scene order; compacted after destroys
    std::vector<Component*> unwoken_;
    std::vector<SceneObject*> destroyQueue_;
    std::vector<Component*> componentDestroyQueue_;
    std::string activeScene_, pendingScene_;
    Vec2 referenceSize_{720, 1280};
    int buildDepth_ = 0;
    bool compactNeeded_ = false;
};

template <class Visit>
SceneObject* World::walkList(const std::vector<SceneObject*>& list, Visit& visit, bool activeOnly, Order order) {
    if (order == Order::Scene) {
        for (SceneObject* o : list) {
            if (activeOnly && !o->activeInHierarchy()) continue;
            if (visit(*o)) return o;
            if (SceneObject* hit = walkList(o->children(), visit, activeOnly, order)) return hit;
        }
    } else {
        for (auto it = list.rbegin(); it != list.rend(); ++it) {
            SceneObject* o = *it;
            if (activeOnly && !o->activeInHierarchy()) continue;
            if (SceneObject* hit = walkList(o->children(), visit, activeOnly, order)) return hit;
            if (visit(*o)) return o;
        }
    }
    return nullptr;
}

template <class Hit>
SceneObject* World::descend(SceneObject& at, std::string_view rest, const PathLookup& how, Hit& hit) {
    if (rest.empty()) return hit(at) ? &at : nullptr;
    std::string_view tail;
    std::string_view segment = firstSegment(rest, &tail);
    for (SceneObject* c : at.children()) {
        if (how.activeOnly && !c->activeInHierarchy()) continue;
        if (!segmentMatches(*c, segment, how.indexed)) continue;
        if (SceneObject* found = descend(*c, tail, how, hit)) return found;
        if (!how.everyMatch) return nullptr;
    }
    return nullptr;
}

template <class Hit>
SceneObject* World::eachAtPath(std::string_view path, const PathLookup& how, Hit&& hit) const {
    if (path.empty()) return nullptr;
    bool fromRoot = path.front() == '/';
    if (fromRoot) path.remove_prefix(1);
    std::string_view rest;
    std::string_view first = firstSegment(path, &rest);
    SceneObject* found = nullptr;
    auto start = [&](SceneObject& o) {
        if (segmentMatches(o, first, how.indexed)) found = descend(o, rest, how, hit);
        return found != nullptr;
    };
    if (!fromRoot) {
        walk(start, how.activeOnly);
        return found;
    }
    for (SceneObject* r : roots_)
        if ((!how.activeOnly || r->activeInHierarchy()) && start(*r)) break;
    return found;
}

template <class T>
T* World::findComponent() const {
    for (auto* c : components_)
        if (auto* t = dynamic_cast<T*>(c); t && c->object().activeInHierarchy() && !c->destroying_) return t;
    return nullptr;
}

}  // namespace zy
