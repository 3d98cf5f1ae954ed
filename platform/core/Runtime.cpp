/*
 * Steps one running game through a frame and sends named operations to an object's components.
 * World, clock, scheduler and hooks take turns on the calling thread, so the order of calls in
 * frame() decides which changes a later stage sees.
 */
#include "platform/core/Runtime.h"

#include "platform/core/Log.h"
#include "platform/core/Registry.h"

namespace zy {

Runtime::Runtime() = default;

Runtime::~Runtime() {
    // Components may still use services while they go, so the world goes first.
    world_.clear();
    scheduler_.clear();
}

void Runtime::runHooks(Phase phase) {
    for (auto& h : hooks_[static_cast<int>(phase)]) h();
}

void Runtime::frame(float realDelta) {
    runHooks(Phase::PollInput);
    world_.runPendingLoad();
    clock_.beginFrame(realDelta);
    // One frame may run several steps or none. The clock's fixed-step flag is set just around the
    // world's step and the routines waiting for it.
    for (int steps = clock_.takeFixedSteps(); steps > 0; --steps) {
        clock_.setInFixedStep(true);
        world_.runFixedSteps();
        scheduler_.resumeFixedStep();
        clock_.setInFixedStep(false);
    }
    world_.runStartUps();
    world_.runFrameUpdates();
    scheduler_.resumeFrame();
    runHooks(Phase::Draw);
    scheduler_.resumeEndOfFrame();
    world_.flushDestroyed();
    // Dropping dead entries shifts indexes, so this waits until the resume passes above are over.
    scheduler_.compact();
    runHooks(Phase::AfterFrame);
}

void Runtime::shutdown() {
    if (shutDown_) return;
    shutDown_ = true;
    world_.quit();
}

int sendRequest(SceneObject& target, std::string_view name, const std::any& argument) {
    int count = 0;
    // By index: an operation may add components to the object.
    for (size_t i = 0; i < target.components().size(); ++i) {
        Component* c = target.components()[i].get();
        // Components being destroyed, or without type info to look the name up in, are passed over
        // and not counted.
        if (c->destroying() || !c->typeInfo()) continue;
        if (const OpInfo* op = c->typeInfo()->op(name)) {
            op->call(*c, argument);
            ++count;
        }
    }
    return count;
}

}  // namespace zy
