#pragma once
#include <string_view>

#include "platform/core/Ref.h"
#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "platform/ui/Text.h"

// Small helpers shared by the quiz controller's sources.
namespace zy::brain {

template <class T>
T* componentOn(SceneObject* o) {
    return o ? o->get<T>() : nullptr;
}

inline void setShown(SceneObject* o, bool on) {
    if (o) o->setActive(on);
}
inline void setShown(const Ref<SceneObject>& o, bool on) { setShown(o.get(), on); }

// The text label of a child (or a relative path) of `o`; inactive children count.
inline Text* childText(SceneObject* o, std::string_view path) {
    SceneObject* c = o ? o->findChild(path) : nullptr;
    return c ? c->get<Text>() : nullptr;
}
inline Text* childText(const Ref<SceneObject>& o, std::string_view path) { return childText(o.get(), path); }

}  // namespace zy::brain
