#pragma once
#include "platform/core/Component.h"

namespace zy {

// Shows or hides its own object from a button of the scene: panels that a control opens or closes,
// and the follow-up controls that nothing in the controller hides again.
class BrainShowHide : public Component {
public:
    void Show();
    void Hide();
};

}  // namespace zy
