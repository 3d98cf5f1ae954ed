#pragma once
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace zy {

class Text;

// Says on menus and in games that a relaxed pace is on: "放慢" or "不計時" on its label, hidden at
// the normal pace. In a game it stands where the clock is: at half speed it takes the place of
// `halfSpeedHides` (the stopwatch), without a timer of `noTimerHides` (the whole clock, which would
// only show a time that never moves).
class PaceBadge : public Component {
public:
    std::vector<Ref<SceneObject>> halfSpeedHides;
    std::vector<Ref<SceneObject>> noTimerHides;
    Ref<Text> label;
    // The badge's width without a timer, when it has more room than beside a running clock; 0 keeps it.
    float noTimerWidth = 0;

    void startUp() override;
};

}  // namespace zy
