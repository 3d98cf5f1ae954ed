/*
 * Runs a button's callbacks one by one over copied lists, and stops as soon as one of them has
 * destroyed the button. click and lockedClick test interactable in opposite ways, so one state
 * lets at most one of them act.
 */
#include "platform/ui/Button.h"

#include <algorithm>

#include "platform/core/Registry.h"

namespace zy {

int Button::addListener(std::function<void()> fn) {
    int id = nextId_++;
    listeners_.emplace_back(id, std::move(fn));
    return id;
}

void Button::removeListener(int id) {
    std::erase_if(listeners_, [id](const auto& l) { return l.first == id; });
}

void Button::click() {
    if (!interactable || !activeAndEnabled() || destroying()) return;
    // Copies, and a tracked self: a listener may rewire the button or unload the scene under it.
    Ref<Button> self(this);
    auto listeners = listeners_;
    for (auto& [id, fn] : listeners) {
        if (fn) fn();
        if (!self) return;
    }
    // Copied only after the listeners ran: a binding they change counts in this same click, while
    // a listener added or removed during the loop counts from the next.
    std::vector<Binding> bindings = onClick;
    for (const Binding& b : bindings) {
        invoke(b, &object());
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
