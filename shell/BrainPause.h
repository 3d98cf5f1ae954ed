#pragma once
#include "platform/core/Component.h"

namespace zy {

// Freezes the time scale and gives it back.
class BrainPause : public Component {
public:
    float prevTimeScale = 1;
    bool pauseOnStart = true;

    void startUp() override;
    void Pause();
    void Resume();
};

}  // namespace zy
