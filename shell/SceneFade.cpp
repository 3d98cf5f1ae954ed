/*
 * Moves an image's opacity linearly between two darkness levels, one fade at a time. Start-up and
 * FadeOut only set the start, target and length; frameUpdate does the moving and decides what
 * follows.
 */
#include "shell/SceneFade.h"

#include <algorithm>

#include "platform/core/Registry.h"
#include "platform/core/Runtime.h"
#include "platform/ui/Image.h"

namespace zy {

namespace {
constexpr float kHoldDark = 0.5f;
}  // namespace

void SceneFade::startUp() {
    // Read before setAlpha first changes the colour; every later alpha is a share of this value.
    if (Image* img = get<Image>()) baseAlpha_ = img->color.a;
    from_ = 1, to_ = 0, length_ = fadeIn, t_ = 0;
    running_ = true;
    setAlpha(1);
}

void SceneFade::setAlpha(float a) {
    if (Image* img = get<Image>()) {
        img->color = img->color.withAlpha(baseAlpha_ * a);
        img->setEnabled(a > 0);
    }
}

void SceneFade::FadeOut(float seconds) {
    if (!get<Image>()) return;
    // Starts from the darkness reached so far, to avoid a jump: 0.175 s into a 0.35 s fade-in,
    // that is 0.5. An idle image starts from 0.
    from_ = running_ && length_ > 0 ? from_ + (to_ - from_) * std::clamp(t_ / length_, 0.0f, 1.0f) : 0.0f;
    to_ = 1, length_ = std::max(seconds, 0.0f), t_ = 0;
    running_ = true;
    // A zero length goes dark at once instead of on the next frame.
    if (length_ == 0) setAlpha(1);
}

void SceneFade::frameUpdate() {
    if (!running_) return;
    t_ += runtime().clock().unscaledDeltaTime();
    const float k = length_ > 0 ? std::clamp(t_ / length_, 0.0f, 1.0f) : 1.0f;
    setAlpha(from_ + (to_ - from_) * k);
    if (k < 1) return;
    // Stays running while dark so that the hold is timed: after FadeOut(0.3) the fade back begins
    // once t_ reaches 0.8.
    if (to_ == 1 && t_ < length_ + kHoldDark) return;
    if (to_ == 1) {
        // Still here well after the loader's delay: the load was refused; show the scene again.
        from_ = 1, to_ = 0, length_ = fadeIn, t_ = 0;
        return;
    }
    running_ = false;
}

ZY_REGISTER(SceneFade, field("fadeIn", &SceneFade::fadeIn), op("FadeOut", &SceneFade::FadeOut))

}  // namespace zy
