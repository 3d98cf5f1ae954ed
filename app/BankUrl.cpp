#include "app/BankUrl.h"

#include "platform/core/SceneObject.h"
#include "quiz/BrainGameController.h"

namespace zy {

bool BankUrlSceneSource::build(const std::string& name, World& world) {
    if (!inner_.build(name, world)) return false;
    // Nothing has woken yet, so the start-game routine only ever sees the address given here. A quiz of
    // designer lists or of a wheel has no address and stays as it is.
    for (SceneObject* o : world.allObjects())
        for (BrainGameController* c : o->getAll<BrainGameController>())
            if (!c->xmlWebAddress.empty()) c->xmlWebAddress = address_;
    return true;
}

}  // namespace zy
