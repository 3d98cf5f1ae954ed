#pragma once
#include <string>
#include <tuple>

#include "platform/core/Codec.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/ui/Image.h"

namespace zy {

class SceneObject;

// One player slot of a quiz scene. `score` is what the display shows and what the endings rank;
// `scoreCount` is what was earned.
struct Player {
    std::string name = "Player 1";
    Ref<SceneObject> nameText;
    float score = 0;
    float scoreCount = 0;
    Ref<SceneObject> scoreText;
    float lives = 3;
    Ref<Image> livesBar;
    Color color{0, 0, 0, 0};
};

template <>
struct RecordFields<Player> {
    static auto fields() {
        return std::make_tuple(recordField("name", &Player::name), recordField("nameText", &Player::nameText),
                               recordField("scoreText", &Player::scoreText), recordField("livesBar", &Player::livesBar),
                               recordField("color", &Player::color));
    }
};

template <>
struct FieldRemap<Player> {
    static void apply(Player& p, const ObjectRemap& m) {
        FieldRemap<Ref<SceneObject>>::apply(p.nameText, m);
        FieldRemap<Ref<SceneObject>>::apply(p.scoreText, m);
        FieldRemap<Ref<Image>>::apply(p.livesBar, m);
    }
};

}  // namespace zy
