/*
 * Connects a component to the running scene: world and runtime are reached through the owning
 * object, and routines and delayed operations go to the runtime's scheduler with the component as
 * their owner. Work asked for by name or member is first looked up in the registered type; a
 * failed lookup logs an error and returns false, so nothing is scheduled. Since world() and
 * runtime() dereference object_ unchecked, they need an attached component and cannot serve a
 * constructor.
 */
#include "platform/core/Component.h"

#include "platform/core/Log.h"
#include "platform/core/Registry.h"
#include "platform/core/Runtime.h"
#include "platform/core/World.h"

namespace zy {

World& Component::world() const { return object_->world(); }
Runtime& Component::runtime() const { return object_->world().runtime(); }

const std::string& Component::typeName() const {
    static const std::string unregistered = "(unregistered component)";
    return type_ ? type_->name : unregistered;
}

bool Component::activeAndEnabled() const { return enabled_ && object_->activeInHierarchy(); }

void Component::setEnabled(bool on) {
    if (enabled_ == on) return;
    // Stored before the world is told, so activeAndEnabled() already gives the new answer during
    // the notification.
    enabled_ = on;
    world().componentEnabledChanged(*this);
}

uint64_t Component::startRoutine(Routine routine) {
    if (destroying_) return 0;
    return runtime().scheduler().start(*this, std::move(routine));
}

bool Component::startRoutine(std::string_view name, const std::any& argument) {
    const RoutineInfo* info = type_ ? type_->routine(name) : nullptr;
    if (!info) {
        Log::error("no routine '" + std::string(name) + "' on " + typeName() + " of '" + object_->path() + "'");
        return false;
    }
    Routine r = info->make(*this, argument);
    if (!r.valid()) return false;
    // The id is dropped, so a routine started by name cannot be stopped singly through
    // stopRoutine(). True is returned even when the id was 0, as for a routine that finished
    // before its first wait.
    startRoutine(std::move(r));
    return true;
}

void Component::stopRoutine(uint64_t id) { runtime().scheduler().stop(id); }
void Component::stopAllRoutines() { runtime().scheduler().stopAll(*this); }

bool Component::runLater(std::string_view name, float seconds) {
    const OpInfo* info = type_ ? type_->op(name) : nullptr;
    if (!info) {
        Log::error("no operation '" + std::string(name) + "' on " + typeName() + " of '" + object_->path() + "'");
        return false;
    }
    runtime().scheduler().runLater(*this, *info, seconds);
    return true;
}

bool Component::runLaterOp(const MemberKey& method, float seconds) {
    const OpInfo* info = type_ ? type_->op(method) : nullptr;
    if (!info) {
        Log::error("an operation of " + typeName() + " on '" + object_->path() + "' that is not registered was to run later");
        return false;
    }
    runtime().scheduler().runLater(*this, *info, seconds);
    return true;
}

void Component::cancelRunLater(std::string_view name) { runtime().scheduler().cancelRunLater(*this, name); }

}  // namespace zy
