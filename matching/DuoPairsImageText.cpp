/*
 * Copies the sprite pairs into a controller on the same object; without a controller there,
 * nothing happens.
 */
#include "matching/DuoPairsImageText.h"

#include "matching/DuoGameController.h"
#include "platform/core/Registry.h"
#include "platform/ui/AssetCodecs.h"

namespace zy {

void DuoPairsImageText::wake() {
    if (DuoGameController* c = object().get<DuoGameController>()) c->pairs = pairs;
}

ZY_REGISTER(DuoPairsImageText, field("pairs", &DuoPairsImageText::pairs))

}  // namespace zy
