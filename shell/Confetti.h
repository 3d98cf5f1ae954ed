#pragma once
#include <cstdint>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace zy {

// A short shower of paper scraps over its object's rect each time it is shown: the victory's
// celebration. The scraps are its own children, made on the first showing. Chance comes from a
// generator of its own, so that a celebration never changes the game's draws.
class Confetti : public Component {
public:
    int32_t count = 70;
    float duration = 2.4f;
    Vec2 pieceSize{14, 22};
    std::vector<Color> colors{{0.96f, 0.42f, 0.36f, 1}, {0.99f, 0.78f, 0.25f, 1}, {0.3f, 0.73f, 0.45f, 1},
                              {0.27f, 0.56f, 0.9f, 1},  {0.72f, 0.45f, 0.86f, 1}};

    void onEnabled() override;
    void frameUpdate() override;

private:
    struct Piece {
        SceneObject* object = nullptr;
        Vec2 from;
        float fall = 0, sway = 0, phase = 0, spin = 0, delay = 0;
    };
    float next();
    void make();
    std::vector<Piece> pieces_;
    uint32_t state_ = 0x9e3779b9u;
    float t_ = 0;
    bool playing_ = false;
};

}  // namespace zy
