// The desktop's loop sleeps while nothing changes, and never through anything due.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/backends/desktop/DesktopFrontEnd.h"
#include "platform/core/Runtime.h"
#include "platform/ui/Text.h"
#include "tests/placed.h"

namespace zy {
namespace {

struct Waiter : Component {
    Text* label = nullptr;
    // The label changes only once the wait is over, so its text tells the test when the routine
    // has run.
    Routine changeAfter(float seconds) {
        co_await waitSeconds(seconds);
        label->text = "after";
    }
};

TEST(DesktopIdle, AnUnchangedScreenSleepsOnlyUntilTheNextDueRoutineOrInput) {
    // The last argument 0 keeps a driver already set in the environment; both are set before
    // init() starts the front end.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    Runtime rt;
    DesktopOptions o;
    o.headless = true;
    o.noAds = true;
    o.fixedFrameTime = true;
    DesktopFrontEnd front(rt, o);
    ASSERT_TRUE(front.init());
    Waiter* waiter = nullptr;
    rt.world().buildScene("T", [&](World& w) {
        SceneObject* o = placed(w, "Label", {100, 600}, {400, 100});
        waiter = o->add<Waiter>();
        waiter->label = o->add<Text>();
        waiter->label->text = "before";
    });
    ASSERT_TRUE(front.step());
    EXPECT_EQ(front.idleSeconds(), 0) << "the first frame is shown";
    ASSERT_TRUE(front.step());
    EXPECT_NEAR(front.idleSeconds(), 0.1, 1e-9) << "nothing due: a few frames a second go on";

    waiter->startRoutine(waiter->changeAfter(0.05f));
    ASSERT_TRUE(front.step());
    // The step above has already used one 1/60 s frame of the wait: 0.05 - 0.0167 leaves about
    // 0.0333 s.
    const double due = 0.05 - 1.0 / 60;
    EXPECT_NEAR(front.idleSeconds(), due, 1e-4) << "it wakes when the routine is due";
    rt.clock().setTimeScale(0.5f);
    // At half speed those 0.0333 scaled seconds take about 0.0667 real ones.
    EXPECT_NEAR(front.idleSeconds(), due * 2, 2e-4) << "scaled seconds last longer at half speed";
    rt.clock().setTimeScale(0);
    EXPECT_NEAR(front.idleSeconds(), 0.1, 1e-9) << "paused, the routine is not due";
    // Scaled time must run again, or the routine would never come due and the loop below would not
    // end.
    rt.clock().setTimeScale(1);

    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_a;
    // Queued before the step, so that this step is the one that meets the key press.
    SDL_PushEvent(&e);
    ASSERT_TRUE(front.step());
    EXPECT_EQ(front.idleSeconds(), 0) << "input keeps it awake";

    while (waiter->label->text != "after") ASSERT_TRUE(front.step());
    // The loop stops right after the step that changed the text, so this value belongs to that
    // very frame.
    EXPECT_EQ(front.idleSeconds(), 0) << "the changed label is shown";
    front.shutdown();
}

}  // namespace
}  // namespace zy
