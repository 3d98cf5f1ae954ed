#pragma once
#include <any>
#include <functional>
#include <map>
#include <memory>
#include <string_view>
#include <typeindex>
#include <vector>

#include "platform/core/Scheduler.h"
#include "platform/core/World.h"
#include "platform/time/Clock.h"

namespace zy {

// One running game: the world, its clocks and scheduler, and the services the components use, which
// they reach through their own runtime(). Nothing is shared between runtimes: two in one process
// (tests) run side by side.
//
// Frame order: poll input → pending scene load → advance clocks → fixed steps → start-ups → frame
// updates → due routines and delayed operations → draw → end-of-frame routines → end-of-frame
// destroys.
class Runtime {
public:
    enum class Phase { PollInput, Draw, AfterFrame };

    Runtime();
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    World& world() { return world_; }
    Clock& clock() { return clock_; }
    const Clock& clock() const { return clock_; }
    Scheduler& scheduler() { return scheduler_; }

    // Services by interface type. service<S>() is null when none was installed; use() installs
    // S::makeDefault() (an in-memory or recording implementation) on first use when none is there,
    // S::makeDefault(runtime) when S belongs to one runtime.
    template <class S>
    S* service() const {
        auto it = services_.find(typeid(S));
        return it == services_.end() ? nullptr : static_cast<S*>(it->second.get());
    }
    template <class S>
    void setService(std::shared_ptr<S> s) {
        if constexpr (requires(S& service, Runtime& rt) { service.installedIn(rt); })
            if (s) s->installedIn(*this);
        services_[typeid(S)] = std::move(s);
    }
    template <class S>
    S& use() {
        if (S* s = service<S>()) return *s;
        std::shared_ptr<S> made;
        if constexpr (requires(Runtime& r) { S::makeDefault(r); })
            made = S::makeDefault(*this);
        else
            made = S::makeDefault();
        S* raw = made.get();
        setService<S>(std::move(made));
        return *raw;
    }

    void addHook(Phase phase, std::function<void()> fn) { hooks_[static_cast<int>(phase)].push_back(std::move(fn)); }

    // One whole frame with the real time elapsed since the last one.
    void frame(float realDelta);
    void requestQuit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }
    // Calls every component's onQuit once (the frame driver does this before exiting).
    void shutdown();

private:
    void runHooks(Phase phase);

    Clock clock_;
    Scheduler scheduler_{clock_};
    World world_{*this};
    std::map<std::type_index, std::shared_ptr<void>> services_;
    std::vector<std::function<void()>> hooks_[3];
    bool quitRequested_ = false;
    bool shutDown_ = false;
};

// "Run operation `name` with `argument` on every component of `target` that has it", at once.
// Returns how many components ran it.
int sendRequest(SceneObject& target, std::string_view name, const std::any& argument = {});

}  // namespace zy
