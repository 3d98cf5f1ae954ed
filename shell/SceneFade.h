#pragma once
#include "platform/core/Component.h"

namespace zy {

class Image;

// The short fade between scenes, on a full-screen image drawn over everything: from dark as the
// scene opens, and back to dark while a loader waits to leave it (FadeOut). Real time, so that a
// paused game fades too; the image never takes a click.
class SceneFade : public Component {
public:
    float fadeIn = 0.35f;

    void startUp() override;
    void frameUpdate() override;
    // Darkens over `seconds` and stays dark until the scene goes; if it is still there half a second
    // later (a load that was refused), it fades back in.
    void FadeOut(float seconds);

private:
    void setAlpha(float a);
    float from_ = 1, to_ = 0, length_ = 0, t_ = 0;
    float baseAlpha_ = 1;
    bool running_ = false;
};

}  // namespace zy
