/*
 * Works out the box a sprite covers in the world and registers its editable fields.
 */
#include "platform/ui/SpriteRenderer.h"

#include <cmath>

#include "platform/core/Registry.h"
#include "platform/core/SceneObject.h"

namespace zy {

Rect SpriteRenderer::worldBounds() const {
    const Transform& t = object().transform();
    Vec3 p = t.position();
    Vec3 s = t.lossyScale();
    // A negative scale mirrors the picture; the box stays the same.
    float w = std::fabs(size.x * s.x), h = std::fabs(size.y * s.y);
    // Position is the centre, the rect starts at a corner: size 100 by 100, scale (-2, 1) at (50,
    // 0) gives {-50, -50, 200, 100}.
    return {p.x - w / 2, p.y - h / 2, w, h};
}

ZY_REGISTER(SpriteRenderer, field("sprite", &SpriteRenderer::sprite), field("color", &SpriteRenderer::color),
            field("flipX", &SpriteRenderer::flipX), field("flipY", &SpriteRenderer::flipY),
            field("size", &SpriteRenderer::size))

}  // namespace zy
