/*
 * Selects a panel's button when the component is enabled and keeps the earlier selection, which
 * RevertSelection() puts back. With forceSelect on, frameUpdate() also refills a selection that
 * was lost.
 */
#include "shell/SelectButton.h"

#include "platform/core/Registry.h"
#include "platform/core/Runtime.h"
#include "platform/ui/UiSelection.h"

namespace zy {

void SelectButton::onEnabled() {
    UiSelection& selection = runtime().use<UiSelection>();
    // Must be read before select() below replaces it.
    previousButton.reset(selection.selected());
    if (SceneObject* b = selectedButton.get()) selection.select(b);
}

void SelectButton::frameUpdate() {
    if (!forceSelect) return;
    UiSelection& selection = runtime().use<UiSelection>();
    // Only an empty selection is refilled, so the player can still move to other buttons.
    if (!selection.selected()) selection.select(selectedButton.get());
}

void SelectButton::RevertSelection() { runtime().use<UiSelection>().select(previousButton.get()); }

#define ZY_SELECT_DECLS(C)                                                                            \
    field("selectedButton", &C::selectedButton), field("forceSelect", &C::forceSelect),               \
        op("RevertSelection", &C::RevertSelection)

ZY_REGISTER(DuoSelectButton, ZY_SELECT_DECLS(DuoSelectButton))
ZY_REGISTER(JumbleSelectButton, ZY_SELECT_DECLS(JumbleSelectButton))
ZY_REGISTER(BrainSelectButton, ZY_SELECT_DECLS(BrainSelectButton))

}  // namespace zy
