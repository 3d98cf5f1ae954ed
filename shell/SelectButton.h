#pragma once
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace zy {

// Moves the keyboard selection to a panel's default button. DuoSelectButton, JumbleSelectButton and
// BrainSelectButton behave alike and live in this file pair.
class SelectButton : public Component {
public:
    Ref<SceneObject> selectedButton;
    Ref<SceneObject> previousButton;
    bool forceSelect = false;

    void onEnabled() override;
    void frameUpdate() override;
    void RevertSelection();

protected:
    SelectButton() = default;
};

class DuoSelectButton : public SelectButton {};
class JumbleSelectButton : public SelectButton {};
class BrainSelectButton : public SelectButton {};

}  // namespace zy
