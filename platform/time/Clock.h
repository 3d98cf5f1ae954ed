#pragma once
#include <cstdint>

namespace zy {

// Scaled and unscaled clocks of the frame loop. The frame driver calls beginFrame once per frame with
// the real time elapsed; everything else only reads.
class Clock {
public:
    static constexpr float kFixedStep = 0.02f;
    static constexpr float kMaxFrameDelta = 0.25f;  // a stall must not become one giant step
    static constexpr int kMaxFixedStepsPerFrame = 12;

    void beginFrame(float realDelta);

    // Scaled seconds of this frame; inside a fixed step, the fixed step.
    float deltaTime() const { return inFixedStep_ ? kFixedStep : delta_; }
    float unscaledDeltaTime() const { return unscaledDelta_; }
    float fixedDeltaTime() const { return kFixedStep; }
    // Scaled seconds since start.
    double time() const { return time_; }
    // Real seconds since the application started; runs on while the time scale is 0.
    double unscaledTime() const { return unscaledTime_; }
    float timeScale() const { return timeScale_; }
    void setTimeScale(float scale) { timeScale_ = scale < 0 ? 0 : scale; }
    uint64_t frameCount() const { return frame_; }
    bool inFixedStep() const { return inFixedStep_; }

    // Fixed steps that this frame's scaled time made due; consumes them.
    int takeFixedSteps();
    void setInFixedStep(bool on) { inFixedStep_ = on; }

private:
    float delta_ = 0, unscaledDelta_ = 0, timeScale_ = 1;
    double time_ = 0, unscaledTime_ = 0, fixedAccumulator_ = 0;
    uint64_t frame_ = 0;
    bool inFixedStep_ = false;
};

}  // namespace zy
