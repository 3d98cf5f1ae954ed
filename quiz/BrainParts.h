#pragma once
#include "platform/core/Ref.h"
#include "platform/core/SceneObject.h"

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

}  // namespace zy::brain
