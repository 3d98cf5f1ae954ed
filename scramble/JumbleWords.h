#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace zy {

class JumbleGameController;

// Plain entries (words or sentences, no hints), handed to the controller on its object at wake-up.
class JumbleWords : public Component {
public:
    Ref<JumbleGameController> gameController;
    std::vector<std::string> words;
    int32_t index = 0;

    void wake() override;
};

}  // namespace zy
