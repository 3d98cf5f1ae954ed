#include "shell/SelectButton.h"

#include "platform/core/Registry.h"
#include "platform/core/Runtime.h"
#include "platform/ui/Button.h"
#include "platform/ui/UiSelection.h"

namespace zy {

namespace {
// A panel may hide the button it selects first (the next level while it is locked): the focus then
// goes to the first button shown beside it, never to one the player cannot see.
SceneObject* shownChoice(SceneObject* b) {
    if (!b || b->activeSelf()) return b;
    if (SceneObject* parent = b->parent())
        for (SceneObject* sibling : parent->children())
            if (sibling->activeSelf() && sibling->get<Button>()) return sibling;
    return nullptr;
}
}  // namespace

void SelectButton::onEnabled() {
    UiSelection& selection = runtime().use<UiSelection>();
    previousButton.reset(selection.selected());
    if (SceneObject* b = shownChoice(selectedButton.get())) selection.select(b);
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
