#pragma once

namespace zy {

// Keeps frames to the display's rate when a present does not wait for it. SDL's software renderer
// reports vsync but returns from its present at once, so a loop that trusts the flag draws as fast
// as it can: a whole core, and as much again in the window system. The pacer learns from the
// presents themselves whether they wait; while they do not, each frame has a due time one display
// period after the last, and the loop sleeps until then.
class FramePacer {
public:
    explicit FramePacer(double periodSeconds = 1.0 / 60.0) { setPeriod(periodSeconds); }

    // A display's refresh rate in Hz; 0 (unknown) or nonsense means 60.
    static double periodFor(int refreshHz) { return refreshHz >= 20 && refreshHz <= 1000 ? 1.0 / refreshHz : 1.0 / 60.0; }
    void setPeriod(double seconds) { period_ = seconds > 0 ? seconds : 1.0 / 60.0; }
    double period() const { return period_; }

    // Whether the renderer asked for vsync at all; without it no present waits.
    void setVsync(bool on) {
        vsync_ = on;
        waits_ = on ? kWindow : 0;
    }

    // After a frame that began at frameStart (seconds on a monotonic clock), with `presentSeconds`
    // spent in its present (none when nothing was presented). Returns the time the next frame is due:
    // at once after a present that waited, else one period after this frame's own due time.
    double afterFrame(double frameStart, bool presented, double presentSeconds) {
        if (presented && vsync_) {
            // A present that waits for the display takes a good part of a period, one that copies
            // and returns takes far less; a few in a row decide, so that one slow copy does not.
            bool waited = presentSeconds >= period_ * 0.4;
            waits_ = waited ? (waits_ < kWindow ? waits_ + 1 : kWindow) : (waits_ > 0 ? waits_ - 1 : 0);
        }
        if (presented && presentsWait()) {
            due_ = 0;
            return frameStart;
        }
        // Due one period after the last due time; a frame that came late starts the count afresh
        // rather than letting the next ones come early to catch up.
        if (due_ <= 0 || frameStart > due_ + period_) due_ = frameStart;
        due_ += period_;
        return due_;
    }

    bool presentsWait() const { return vsync_ && waits_ > kWindow / 2; }

private:
    static constexpr int kWindow = 6;
    double period_ = 1.0 / 60.0;
    double due_ = 0;
    bool vsync_ = false;
    int waits_ = 0;
};

}  // namespace zy
