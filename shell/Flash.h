#pragma once
#include <utility>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace zy {

// A short show of its object each time it is shown: it pops in from popFrom, rises by `rise`
// reference pixels, fades out over the last fadeOut seconds, then hides (or destroys) itself. For
// score and time pop-ups, round banners and notices. Texts and images of the object and its
// children fade together.
class Flash : public Component {
public:
    float duration = 1;
    float rise = 0;
    float popFrom = 0.6f;
    float popTime = 0.15f;
    float fadeOut = 0.3f;
    // Copies made for one pop-up go away at the end; a banner that is shown again stays.
    bool destroyAtEnd = false;
    // On the unscaled clock: it also plays while the game is paused.
    bool unscaled = false;

    void wake() override;
    void onEnabled() override;
    void onDisabled() override;
    void frameUpdate() override;

    // Shows the object from the start again, even if it is showing.
    void Play();

private:
    void pose(float t);
    void restore();
    std::vector<std::pair<Component*, Color>> faded_;
    Vec2 base_{};
    Vec3 baseScale_{1, 1, 1};
    float t_ = 0;
    bool playing_ = false;
};

}  // namespace zy
