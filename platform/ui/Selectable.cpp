#include "platform/ui/Selectable.h"

#include <algorithm>

#include "platform/core/Runtime.h"
#include "platform/ui/UiSelection.h"

namespace zy {
namespace {
std::vector<Selectable*>& liveList() {
    static std::vector<Selectable*> list;
    return list;
}
}  // namespace

const std::vector<Selectable*>& Selectable::live() { return liveList(); }

// Destruction without onDestroyed (a component never attached to a world) must not leave it listed.
Selectable::~Selectable() { leave(); }

void Selectable::leave() {
    auto& list = liveList();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void Selectable::onEnabled() {
    auto& list = liveList();
    if (std::find(list.begin(), list.end(), this) == list.end()) list.push_back(this);
}

void Selectable::onDisabled() {
    pressed_ = hovered_ = false;
    leave();
}

void Selectable::onDestroyed() { leave(); }

bool Selectable::isSelected() const {
    UiSelection* sel = runtime().service<UiSelection>();
    return sel && sel->selected() == &object();
}

Color Selectable::currentTint() const {
    if (!interactable) return disabledColor;
    if (pressed_) return pressedColor;
    if (isSelected()) return selectedColor;
    if (hovered_) return highlightedColor;
    return normalColor;
}

ZY_REGISTER(Selectable, selectableFields<Selectable>())

}  // namespace zy
