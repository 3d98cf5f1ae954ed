#include "platform/ui/Button.h"

#include <algorithm>

#include "platform/core/Registry.h"

namespace zy {

int Button::addListener(std::function<void()> fn) { return listeners_.add(std::move(fn)); }

void Button::removeListener(int id) { listeners_.remove(id); }

void Button::click() {
    if (!interactable || !activeAndEnabled() || destroying()) return;
    // A tracked self: a listener may rewire the button or unload the scene under it. The scene's
    // bindings change only with the scene, which a click never replaces at once.
    Ref<Button> self(this);
    listeners_.run([&] { return static_cast<bool>(self); });
    if (!self) return;
    for (size_t i = 0; i < onClick.size(); ++i) {
        invoke(onClick[i], &object());
        if (!self) return;
    }
}

void Button::lockedClick() {
    if (interactable || !activeAndEnabled() || destroying()) return;
    Ref<Button> self(this);
    std::vector<Binding> bindings = onLockedClick;
    for (const Binding& b : bindings) {
        invoke(b, &object());
        if (!self) return;
    }
}

ZY_REGISTER(Button, selectableFields<Button>(), field("onClick", &Button::onClick),
            field("onLockedClick", &Button::onLockedClick))

}  // namespace zy
