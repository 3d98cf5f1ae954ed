/*
 * Stops scaled time by setting the time scale to 0 and remembers the last positive scale for
 * Resume.
 */
#include "shell/BrainPause.h"

#include "platform/core/Registry.h"
#include "platform/core/Runtime.h"

namespace zy {

void BrainPause::startUp() {
    if (pauseOnStart) Pause();
}

void BrainPause::Pause() {
    Clock& clock = runtime().clock();
    // Saving a 0 would leave Resume nothing to restore.
    if (clock.timeScale() > 0) prevTimeScale = clock.timeScale();
    clock.setTimeScale(0);
}

// After pausing twice at a scale of 1.5 this still gives 1.5; with no pause before it, it sets the
// default 1.
void BrainPause::Resume() { runtime().clock().setTimeScale(prevTimeScale); }

ZY_REGISTER(BrainPause, field("pauseOnStart", &BrainPause::pauseOnStart), op("Pause", &BrainPause::Pause),
            op("Resume", &BrainPause::Resume))

}  // namespace zy
