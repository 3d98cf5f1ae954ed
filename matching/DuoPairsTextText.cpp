/*
 * Replaces the controller's text pairs with a copy, which must happen before startUp() picks a
 * board.
 */
#include "matching/DuoPairsTextText.h"

#include "matching/DuoGameController.h"
#include "platform/core/Registry.h"

namespace zy {

void DuoPairsTextText::wake() {
    if (DuoGameController* c = object().get<DuoGameController>()) c->pairsTextText = pairsTextText;
}

ZY_REGISTER(DuoPairsTextText, field("pairsTextText", &DuoPairsTextText::pairsTextText))

}  // namespace zy
