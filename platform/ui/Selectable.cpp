/*
 * Keeps each enabled control listed in its runtime's UiSelection and picks its tint. Enabling
 * appends to the list; disabling, destroying and destruction all go through leave(), which does
 * nothing the second time.
 */
#include "platform/ui/Selectable.h"

#include <algorithm>

#include "platform/core/Runtime.h"
#include "platform/ui/UiSelection.h"

namespace zy {

// Destruction without onDestroyed (a component never attached to a world) must not leave it listed.
Selectable::~Selectable() { leave(); }

void Selectable::leave() {
    if (!listedIn_) return;
    UiSelection& in = *listedIn_;
    listedIn_ = nullptr;
    // Emptied rather than erased, so the other controls' listedAt_ stay right. With 4 slots, the
    // third hole (6 > 4) triggers compacting.
    in.live_[listedAt_] = nullptr;
    if (++in.holes_ * 2 > in.live_.size()) in.compact();
}

void Selectable::onEnabled() {
    UiSelection& selection = runtime().use<UiSelection>();
    if (listedIn_ == &selection) return;
    leave();
    listedAt_ = selection.live_.size();
    selection.live_.push_back(this);
    listedIn_ = &selection;
}

void Selectable::onDisabled() {
    // Otherwise the control could come back still tinted as pressed.
    pressed_ = hovered_ = false;
    leave();
}

void Selectable::onDestroyed() { leave(); }

bool Selectable::isSelected() const {
    UiSelection* sel = runtime().service<UiSelection>();
    return sel && sel->selected() == &object();
}

bool Selectable::focusShown() const {
    UiSelection* sel = runtime().service<UiSelection>();
    return sel && sel->focusShown();
}

// The first match wins: a selected control keeps its tint while hovered.
Color Selectable::currentTint() const {
    if (!interactable) return disabledColor;
    if (pressed_) return pressedColor;
    if (isSelected() && focusShown()) return selectedColor;
    if (hovered_) return highlightedColor;
    return normalColor;
}

ZY_REGISTER(Selectable, selectableFields<Selectable>())

}  // namespace zy
