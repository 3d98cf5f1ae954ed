#pragma once
#include <cstdint>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace zy {

// How many items a day the daily review may bring in that were met in levels only: the settings
// panel's choices, each with the number it stands for, marked ("Mark") while it is the stored one.
class ReviewSettings : public Component {
public:
    std::vector<Ref<SceneObject>> options;
    std::vector<int32_t> values = {5, 10, 20};

    void startUp() override;
    void SetNewPerDay(int32_t count);
    void Refresh();
};

}  // namespace zy
