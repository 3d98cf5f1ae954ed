#include "shell/BackKeys.h"

#include <cstdint>
#include <memory>

#include "platform/core/Log.h"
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
            for (const auto& c : o.components())
                if (auto* h = dynamic_cast<BackHandler*>(c.get()); h && h->usable()) found = h;
            return found != nullptr;
        },
        true, World::Order::FrontToBack);
    return found;
}

// The frame whose release of the key was answered. One press is one step: a step that shows a
// panel must not let the panel's own handler, asked later in the same frame, take a second one.
struct BackKeyAnswered {
    static std::shared_ptr<BackKeyAnswered> makeDefault() { return std::make_shared<BackKeyAnswered>(); }
    uint64_t frame = UINT64_MAX;
};
}  // namespace

void BackHandler::frameUpdate() {
    Runtime& rt = runtime();
    if (!rt.use<Input>().keyUp(Input::kEscape)) return;
    BackKeyAnswered& answered = rt.use<BackKeyAnswered>();
    const uint64_t now = rt.clock().frameCount();
    if (answered.frame == now) return;
    // Every handler asks; the one that is frontmost answers, once.
    if (frontmostUsable(world()) != this) return;
    answered.frame = now;
    back();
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

bool QuitQuestion::usable() const { return BackHandler::usable() && runtime().use<App>().canQuit(); }

void QuitQuestion::Ask() {
    if (!runtime().use<App>().canQuit()) return;
    if (SceneObject* p = panel.get()) p->setActive(true);
    else Log::error("QuitQuestion on '" + object().path() + "': no panel to ask on; the game stays");
}

void QuitQuestion::Quit() { runtime().use<App>().quit(); }

void QuitQuestion::Stay() {
    if (SceneObject* p = panel.get()) p->setActive(false);
}

ZY_REGISTER(QuitQuestion, field("panel", &QuitQuestion::panel), op("Ask", &QuitQuestion::Ask), op("Quit", &QuitQuestion::Quit),
            op("Stay", &QuitQuestion::Stay))
ZY_REGISTER(backButton)
ZY_REGISTER(HandlingBack)
ZY_REGISTER(BackKey, field("button", &BackKey::button), field("levelName", &BackKey::levelName))

}  // namespace zy
