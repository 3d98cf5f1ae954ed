#include <gtest/gtest.h>

#include <algorithm>

#include "platform/backends/desktop/FramePacer.h"

namespace zy {
namespace {

constexpr double kPeriod = 1.0 / 60.0;

// Frames of a window whose renderer says vsync; each present takes `present` seconds and the frame's
// own work `work`. Returns the due time the pacer gives after the last of `frames` frames, the frames
// starting when the pacer says.
struct Paced {
    double lastStart = 0, lastDue = 0;
    bool waits = false;
};
Paced play(FramePacer& pacer, int frames, double work, double present) {
    Paced r;
    double t = 10.0;
    for (int i = 0; i < frames; ++i) {
        double start = t;
        double due = pacer.afterFrame(start, true, present);
        r.lastStart = start;
        r.lastDue = due;
        t = std::max(due, start + work + present);
    }
    r.waits = pacer.presentsWait();
    return r;
}

TEST(FramePacer, FramesKeepToTheDisplayWhenPresentsReturnAtOnce) {
    struct Case {
        const char* what;
        bool vsync;
        double present;
        bool paced;
    } cases[] = {
        {"software renderer: vsync reported, present returns at once", true, 0.0002, true},
        {"no vsync at all", false, 0.0002, true},
        {"a present that waits for the display", true, kPeriod * 0.9, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FramePacer pacer(kPeriod);
        pacer.setVsync(c.vsync);
        Paced r = play(pacer, 30, 0.001, c.present);
        EXPECT_EQ(r.waits, !c.paced);
        if (c.paced)
            EXPECT_NEAR(r.lastDue - r.lastStart, kPeriod, 1e-9) << "the next frame is due one period on";
        else
            EXPECT_LE(r.lastDue, r.lastStart) << "a waiting present paces by itself: no sleep on top";
    }
}

TEST(FramePacer, ALateFrameStartsTheCountAfreshInsteadOfABurst) {
    FramePacer pacer(kPeriod);
    pacer.setVsync(true);
    double due = 0, t = 1.0;
    for (int i = 0; i < 10; ++i) t = due = std::max(pacer.afterFrame(t, true, 0.0001), t);
    // A frame that came 5 periods late (a scene's first frame, say): the next is one period after it,
    // not at once to catch up.
    double late = due + 5 * kPeriod;
    EXPECT_NEAR(pacer.afterFrame(late, true, 0.0001), late + kPeriod, 1e-9);
    // A frame with nothing to present is paced too.
    EXPECT_NEAR(pacer.afterFrame(late + kPeriod, false, 0), late + 2 * kPeriod, 1e-9);
}

TEST(FramePacer, ThePeriodIsTheDisplaysOrSixtyAsecond) {
    EXPECT_DOUBLE_EQ(FramePacer::periodFor(0), 1.0 / 60);
    EXPECT_DOUBLE_EQ(FramePacer::periodFor(144), 1.0 / 144);
    EXPECT_DOUBLE_EQ(FramePacer::periodFor(-3), 1.0 / 60);
}

}  // namespace
}  // namespace zy
