#include "platform/time/Clock.h"

#include <algorithm>

namespace zy {

void Clock::beginFrame(float realDelta) {
    if (!(realDelta >= 0)) realDelta = 0;  // also catches NaN
    unscaledTime_ += realDelta;
    unscaledDelta_ = std::min(realDelta, kMaxFrameDelta);
    delta_ = unscaledDelta_ * timeScale_;
    time_ += delta_;
    fixedAccumulator_ += delta_;
    ++frame_;
}

int Clock::takeFixedSteps() {
    // A small epsilon so that 50 frames of exactly 0.02 s give 50 steps despite rounding.
    int steps = static_cast<int>((fixedAccumulator_ + 1e-6) / kFixedStep);
    if (steps > kMaxFixedStepsPerFrame) {
        steps = kMaxFixedStepsPerFrame;
        fixedAccumulator_ = 0;
    } else {
        fixedAccumulator_ = std::max(0.0, fixedAccumulator_ - steps * static_cast<double>(kFixedStep));
    }
    return steps;
}

}  // namespace zy
