#pragma once
#include "platform/core/World.h"

namespace zy {

// An object with a rect, its lower-left corner at `at` on the reference screen.
inline SceneObject* placed(World& w, const char* name, Vec2 at, Vec2 size, SceneObject* parent = nullptr) {
    SceneObject* o = w.create(name, parent);
    Transform& t = o->transform();
    t.setHasRect(true);
    t.setAnchors({0, 0}, {0, 0});
    t.setPivot({0, 0});
    t.setAnchoredPosition(at);
    t.setSizeDelta(size);
    return o;
}

}  // namespace zy
