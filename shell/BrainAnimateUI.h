#pragma once
#include <memory>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/media/AnimationClip.h"

namespace zy {

class Animation;

// Plays an intro clip on the unscaled clock, so that panels animate while the game is paused.
class BrainAnimateUI : public Component {
public:
    float currentTime = 0;
    float previousTime = 0;
    float deltaTime = 0;
    std::shared_ptr<AnimationClip> introAnimation;
    Ref<Animation> animationObject;
    float animationTime = 0;
    bool isAnimating = false;
    bool playOnEnabled = true;

    void wake() override;
    void onEnabled() override;
    void frameUpdate() override;
    void PlayAnimation();

private:
    Animation* player();
    void markClock();
    // The clock in full precision: a float of seconds since launch gets coarse within hours.
    double previousClock_ = 0;
    bool reportedNoPlayer_ = false;
};

}  // namespace zy
