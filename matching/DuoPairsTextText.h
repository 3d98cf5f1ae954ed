#pragma once
#include <vector>

#include "matching/PairTextText.h"
#include "platform/core/Component.h"

namespace zy {

// Holds a scene's text-text pairs and hands them to the controller on its object at wake-up.
class DuoPairsTextText : public Component {
public:
    std::vector<PairTextText> pairsTextText;
    void wake() override;
};

}  // namespace zy
