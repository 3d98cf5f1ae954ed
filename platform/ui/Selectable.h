#pragma once
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Registry.h"

namespace zy {

class UiSelection;

// A control that keyboard or gamepad navigation can select and that tints with its state.
class Selectable : public Component {
public:
    bool interactable = true;
    Color normalColor{1, 1, 1, 1};
    Color highlightedColor{0.9f, 0.9f, 0.9f, 1};
    Color pressedColor{0.75f, 0.75f, 0.75f, 1};
    Color selectedColor{0.95f, 0.85f, 0.4f, 1};
    Color disabledColor{0.6f, 0.6f, 0.6f, 0.5f};

    ~Selectable() override;

    // Set by the pointer driver while a press on this control lasts.
    bool pressed() const { return pressed_; }
    void setPressed(bool on) { pressed_ = on; }
    // Set by the pointer driver while the pointer rests over this control.
    bool hovered() const { return hovered_; }
    void setHovered(bool on) { hovered_ = on; }
    // Whether this control's object is the UI selection.
    bool isSelected() const;
    // Whether the selection is on show (keys or a gamepad in use); the selected tint needs it.
    bool focusShown() const;
    Color currentTint() const;

    void onEnabled() override;
    void onDisabled() override;
    void onDestroyed() override;

private:
    friend class UiSelection;
    void leave();
    UiSelection* listedIn_ = nullptr;  // the selection service of the runtime that lists this one
    size_t listedAt_ = 0;              // its place in that one's list
    bool pressed_ = false;
    bool hovered_ = false;
};

// The designer fields of Selectable, for the declarations of derived controls:
//   ZY_REGISTER(Button, selectableFields<Button>(), field("onClick", &Button::onClick))
template <class C>
auto selectableFields() {
    return [](TypeInfo& info) {
        field<C>("interactable", &Selectable::interactable)(info);
        field<C>("normalColor", &Selectable::normalColor)(info);
        field<C>("highlightedColor", &Selectable::highlightedColor)(info);
        field<C>("pressedColor", &Selectable::pressedColor)(info);
        field<C>("selectedColor", &Selectable::selectedColor)(info);
        field<C>("disabledColor", &Selectable::disabledColor)(info);
    };
}

}  // namespace zy
