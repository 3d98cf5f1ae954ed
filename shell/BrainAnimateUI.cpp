/*
 * Plays a clip by hand: each frame it sets the clip's time on the animation player, samples the
 * pose and adds the unscaled time that has passed. wake finds the player, so it has to run before
 * PlayAnimation can start anything. From then on isAnimating alone decides whether frames do any
 * work, until the end of the clip or the loss of the player clears it.
 */
#include "shell/BrainAnimateUI.h"

#include "platform/core/Log.h"
#include "platform/core/Registry.h"
#include "platform/core/Runtime.h"
#include "platform/media/Animation.h"

namespace zy {

Animation* BrainAnimateUI::player() {
    Animation* a = animationObject.get();
    // The flag limits the log to one message, since several callers may ask again.
    if (!a && !reportedNoPlayer_) {
        reportedNoPlayer_ = true;
        Log::error("BrainAnimateUI on '" + object().path() + "' has no animation player to play its intro on");
    }
    return a;
}

void BrainAnimateUI::markClock() {
    previousClock_ = runtime().clock().unscaledTime();
    currentTime = previousTime = static_cast<float>(previousClock_);
}

void BrainAnimateUI::wake() {
    markClock();
    animationObject.reset(get<Animation>());
}

void BrainAnimateUI::onEnabled() {
    if (playOnEnabled) PlayAnimation();
}

void BrainAnimateUI::PlayAnimation() {
    if (!introAnimation) return;
    Animation* a = player();
    if (!a) return;
    // The clip is addressed by name, so the player must hold a state under the intro's name.
    if (!a->state(introAnimation->name)) {
        Log::error("BrainAnimateUI on '" + object().path() + "': its animation player has no clip '" +
                   introAnimation->name + "'");
        return;
    }
    animationTime = 0;
    // Without this the first frame's step would span all the time since the last mark, and the
    // intro would jump ahead.
    markClock();
    isAnimating = true;
    a->play();
}

void BrainAnimateUI::frameUpdate() {
    if (!introAnimation || !isAnimating) return;
    Animation* a = player();
    if (!a) {
        isAnimating = false;
        return;
    }
    // Subtracted as doubles and narrowed afterwards, so the small step keeps its precision.
    double now = runtime().clock().unscaledTime();
    deltaTime = static_cast<float>(now - previousClock_);
    previousClock_ = now;
    currentTime = previousTime = static_cast<float>(now);
    const std::string& name = introAnimation->name;
    // Posed before the time is advanced, so the first frame shows the clip at 0.
    a->setTime(name, animationTime);
    a->sample();
    animationTime += deltaTime;
    const AnimationClip* clip = a->defaultClip();
    float length = clip ? clip->length : introAnimation->length;
    // The last step can pass the end: 0.49 + 0.02 in a clip of 0.5 s gives 0.51. Sampling once
    // more at exactly the length leaves the object in its final pose.
    if (animationTime >= length) {
        a->setTime(name, length);
        a->sample();
        isAnimating = false;
    }
}

ZY_REGISTER(BrainAnimateUI, field("introAnimation", &BrainAnimateUI::introAnimation),
            field("playOnEnabled", &BrainAnimateUI::playOnEnabled), op("PlayAnimation", &BrainAnimateUI::PlayAnimation))

}  // namespace zy
