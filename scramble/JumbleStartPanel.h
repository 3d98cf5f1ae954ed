#pragma once
#include "platform/core/Component.h"

namespace zy {

// The start panel of a scrambled-word level. The controller shows it and waits paused; `Unpause`
// resumes but leaves the panel on screen, so the panel's own start button closes it with `Close`.
class JumbleStartPanel : public Component {
public:
    void Close();
};

}  // namespace zy
