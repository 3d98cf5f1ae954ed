#pragma once
#include <memory>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/services/Assets.h"
#include "platform/ui/AssetCodecs.h"

namespace zy {

// A sprite in the scene, drawn centred on its object's world position.
class SpriteRenderer : public Component {
public:
    std::shared_ptr<Sprite> sprite;
    Color color{1, 1, 1, 1};
    bool flipX = false, flipY = false;
    Vec2 size{100, 100};

    // Where it is drawn: size scaled by the object's world scale, centred on its world position.
    Rect worldBounds() const;
};

}  // namespace zy
