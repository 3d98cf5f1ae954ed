#pragma once
#include <string_view>

#include "platform/core/Ref.h"
#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "platform/media/Animation.h"
#include "platform/ui/Text.h"

// Small helpers shared by the controller's sources.
namespace zy::jumble {

inline void setShown(SceneObject* o, bool on) {
    if (o) o->setActive(on);
}
inline void setShown(const Ref<SceneObject>& o, bool on) { setShown(o.get(), on); }

// Plays a clip only when the object's animation player holds it: missing clips skip silently.
inline void playClip(SceneObject* o, std::string_view clip) {
    if (!o) return;
    Animation* a = o->get<Animation>();
    if (!a) return;
    AnimationState* s = a->state(clip);
    if (s && s->clip) a->play(clip);
}

// The length of the clip on o, or `otherwise` when o has no player holding it.
inline float clipLengthOr(SceneObject* o, std::string_view clip, float otherwise) {
    Animation* a = o ? o->get<Animation>() : nullptr;
    if (!a) return otherwise;
    AnimationState* s = a->state(clip);
    return s && s->clip ? a->clipLength(clip) : otherwise;
}

// A letter on its way out (destroyed at the end of the frame) no longer counts as shown.
inline bool shownLetter(const SceneObject& o) { return o.activeSelf() && !o.destroyPending(); }

}  // namespace zy::jumble
