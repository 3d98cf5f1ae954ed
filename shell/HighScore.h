#pragma once
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace zy {

class Text;

// Shows the vertical matching game's best score on the start menu.
class HighScore : public Component {
public:
    Ref<Text> hs;

    void startUp() override;
};

}  // namespace zy
