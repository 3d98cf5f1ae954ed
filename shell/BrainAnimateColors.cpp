/*
 * Drives one colour into whichever of the three coloured components its object has. Each frame a
 * countdown may step the index through the list, and the current colours then move part of the way
 * to the listed one. SetColor skips the fade and writes a colour at once; it runs at start-up and
 * on each paused frame.
 */
#include "shell/BrainAnimateColors.h"

#include <algorithm>
#include <string>

#include "platform/core/Log.h"
#include "platform/core/Registry.h"
#include "platform/core/Runtime.h"
#include "platform/services/Random.h"
#include "platform/ui/Image.h"
#include "platform/ui/SpriteRenderer.h"
#include "platform/ui/TextMesh.h"

namespace zy {

template <class Fn>
void BrainAnimateColors::eachHolder(Fn&& fn) {
    if (auto* t = get<TextMesh>()) fn(t->color);
    if (auto* s = get<SpriteRenderer>()) fn(s->color);
    if (auto* i = get<Image>()) fn(i->color);
}

void BrainAnimateColors::startUp() { SetColor(); }

void BrainAnimateColors::SetColor() {
    if (colorList.empty()) return;
    size_t index = 0;
    // The cap covers a draw of exactly 1: with 5 colours, 0.5 gives index 2, while 1 would give 5
    // and is held at 4.
    if (randomColor)
        index = std::min(static_cast<size_t>(runtime().use<Random>().value() * static_cast<float>(colorList.size())),
                         colorList.size() - 1);
    const Color target = colorList[index];
    eachHolder([&](Color& c) { c = target; });
}

void BrainAnimateColors::Pause(bool pauseState) { isPaused = pauseState; }

void BrainAnimateColors::frameUpdate() {
    // Pausing does not freeze the fade where it stands: the first colour is written each frame, or
    // a newly drawn one if randomColor is set.
    if (isPaused) {
        SetColor();
        return;
    }
    if (colorList.empty()) return;
    const float dt = runtime().clock().deltaTime();
    const int32_t last = static_cast<int32_t>(colorList.size()) - 1;
    // A changeTime of 0 or less stops the stepping, and the fade stays aimed at colorIndex.
    if (changeTime > 0) {
        // The count starts at 0 by default, so the first frame already steps from index 0 to 1
        // when there is a second colour.
        if (changeTimeCount > 0) {
            changeTimeCount -= dt;
        } else {
            changeTimeCount = changeTime;
            if (colorIndex < last)
                ++colorIndex;
            else if (isLooping)
                colorIndex = 0;
        }
    }
    // colorIndex is a registered field and can hold a value that does not fit the list. It is
    // reported once, not on each frame.
    if (colorIndex < 0 || colorIndex > last) {
        if (!reportedIndex_) {
            reportedIndex_ = true;
            Log::error("BrainAnimateColors on '" + object().path() + "': colour index " + std::to_string(colorIndex) +
                       " is outside its list of " + std::to_string(colorList.size()));
        }
        return;
    }
    const Color target = colorList[static_cast<size_t>(colorIndex)];
    // A share of the remaining distance, so the fade slows as it nears the target: speed 1 and a
    // 0.02 s frame cover 2% of it. The cap keeps a long frame from overshooting.
    const float f = std::min(changeSpeed * dt, 1.0f);
    eachHolder([&](Color& c) { c = lerp(c, target, f); });
}

ZY_REGISTER(BrainAnimateColors, field("colorList", &BrainAnimateColors::colorList),
            field("colorIndex", &BrainAnimateColors::colorIndex), field("changeTime", &BrainAnimateColors::changeTime),
            field("changeTimeCount", &BrainAnimateColors::changeTimeCount),
            field("changeSpeed", &BrainAnimateColors::changeSpeed), field("isPaused", &BrainAnimateColors::isPaused),
            field("isLooping", &BrainAnimateColors::isLooping), field("randomColor", &BrainAnimateColors::randomColor),
            op("SetColor", &BrainAnimateColors::SetColor), op("Pause", &BrainAnimateColors::Pause))

}  // namespace zy
