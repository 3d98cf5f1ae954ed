#pragma once
#include <cstdint>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace zy {

// The start menu's settings panel: the player picks how the clock runs (shell/PlayPace.h) and a
// parent whether the game recommends its other modes (house ads); each choice is stored at once.
// `options` are the pace choices in the order of PlayPace, `houseAdsOptions` on and off; each shows
// its child "Mark" while it is the stored one.
class PaceSettings : public Component {
public:
    std::vector<Ref<SceneObject>> options;
    std::vector<Ref<SceneObject>> houseAdsOptions;

    void startUp() override;
    void SetPace(int32_t pace);
    // 1 on, 0 off.
    void SetHouseAds(int32_t on);
    // Shows the marks of the stored choice.
    void Refresh();
    void Show();
    void Hide();
};

}  // namespace zy
