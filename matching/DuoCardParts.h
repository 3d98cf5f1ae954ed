#pragma once
#include <string>

#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"
#include "platform/services/Assets.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace zy::duo {

// The named children of a matching card ("Image", "Text", "Text2"). The template must carry them;
// `report` logs a missing one (the builder reports, the pick logic only reads).
inline Text* cardText(SceneObject& card, const char* child, bool report) {
    SceneObject* o = card.findChild(child);
    Text* t = o ? o->get<Text>() : nullptr;
    if (!t && report) Log::error("matching card '" + card.path() + "' has no text label '" + child + "'; step skipped");
    return t;
}

inline Image* cardImage(SceneObject& card, bool report) {
    SceneObject* o = card.findChild("Image");
    Image* i = o ? o->get<Image>() : nullptr;
    if (!i && report) Log::error("matching card '" + card.path() + "' has no image widget 'Image'; step skipped");
    return i;
}

// The sprite shown by the card's "Image" child, if any.
inline const Sprite* cardSprite(SceneObject& card) {
    Image* i = cardImage(card, false);
    return i ? i->sprite.get() : nullptr;
}

}  // namespace zy::duo
