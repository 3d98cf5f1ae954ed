#pragma once
#include <cstdint>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace zy {

// Fades the colour of its object's text mesh, sprite renderer and image through a list of colours.
class BrainAnimateColors : public Component {
public:
    std::vector<Color> colorList;
    int32_t colorIndex = 0;
    float changeTime = 1;
    float changeTimeCount = 0;
    float changeSpeed = 1;
    bool isPaused = false;
    bool isLooping = true;
    bool randomColor = false;

    void startUp() override;
    void frameUpdate() override;
    void SetColor();
    void Pause(bool pauseState);

private:
    template <class Fn>
    void eachHolder(Fn&& fn);
    bool reportedIndex_ = false;
};

}  // namespace zy
