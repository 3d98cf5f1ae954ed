/*
 * Lets one component per release of the escape key decide what going back means. Each handler
 * searches the world for the frontmost usable handler and acts only if it finds itself, so the
 * handlers need no shared state.
 */
#include "shell/BackKeys.h"

#include "platform/core/Registry.h"
#include "platform/core/Runtime.h"
#include "platform/services/App.h"
#include "platform/ui/Button.h"
#include "platform/ui/Input.h"

namespace zy {

namespace {
BackHandler* frontmostUsable(const World& world) {
    BackHandler* found = nullptr;
    world.walk(
        [&](SceneObject& o) {
            // No break here: if one object holds several usable handlers, the last of them wins.
            for (const auto& c : o.components())
                if (auto* h = dynamic_cast<BackHandler*>(c.get()); h && h->usable()) found = h;
            return found != nullptr;
        },
        true, World::Order::FrontToBack);
    return found;
}
}  // namespace

void BackHandler::frameUpdate() {
    if (!runtime().use<Input>().keyUp(Input::kEscape)) return;
    // Every handler asks; the one that is frontmost answers, once.
    if (frontmostUsable(world()) == this) back();
}

void BackKeyQuit::back() { runtime().use<App>().quit(); }

// While a set button cannot be pressed this handler counts as unusable, so the search passes over
// it and the key goes to a handler further back.
bool BackKey::usable() const {
    if (!BackHandler::usable()) return false;
    if (!button) return true;
    const Button* b = button.get();
    return b && b->enabled() && b->interactable && b->object().activeInHierarchy();
}

void BackKey::back() {
    if (Button* b = button.get())
        b->click();
    else if (!levelName.empty())
        world().loadScene(levelName);
}

ZY_REGISTER(backButton)
ZY_REGISTER(HandlingBack)
ZY_REGISTER(BackKey, field("button", &BackKey::button), field("levelName", &BackKey::levelName))

}  // namespace zy
