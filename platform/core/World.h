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
    void wakeNew();
    void destroyNow(SceneObject* object);
    void unloadScene();
    void notifyActive(SceneObject& object);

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

template <class T>
T* World::findComponent() const {
    for (auto* c : components_)
        if (auto* t = dynamic_cast<T*>(c); t && c->object().activeInHierarchy() && !c->destroying_) return t;
    return nullptr;
}

}  // namespace zy
