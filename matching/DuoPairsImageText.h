#pragma once
#include <memory>
#include <vector>

#include "platform/core/Component.h"
#include "platform/services/Assets.h"

namespace zy {

// Holds a scene's image-text pairs and hands them to the controller on its object at wake-up.
class DuoPairsImageText : public Component {
public:
    std::vector<std::shared_ptr<Sprite>> pairs;
    void wake() override;
};

}  // namespace zy
