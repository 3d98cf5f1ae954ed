#pragma once
#include <cstdint>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace zy {

// The start menu's settings panel: the player picks how the clock runs (shell/PlayPace.h), and the
// choice is stored at once. `options` are the panel's choices in the order of PlayPace; each shows
// its child "Mark" while it is the stored one.
class PaceSettings : public Component {
public:
    std::vector<Ref<SceneObject>> options;

    void startUp() override;
    void SetPace(int32_t pace);
    // Shows the marks of the stored choice.
    void Refresh();
    void Show();
    void Hide();
};

}  // namespace zy
