/*
 * Passes its entry list and hint settings to the controller on its own object once, when it wakes.
 */
#include "scramble/JumbleWordsWithHints.h"

#include "platform/core/Registry.h"
#include "scramble/JumbleGameController.h"

namespace zy {

void JumbleWordsWithHints::wake() {
    // Done before the copies below, so that the controller gets the forced 1 too.
    if (showHintAtStart) hintBonusLoss = 1;
    JumbleGameController* controller = object().get<JumbleGameController>();
    if (!controller) return;
    // A null list becomes an empty one, so the controller is not handed null here.
    if (!wordsWithHints) wordsWithHints = std::make_shared<std::vector<WordWithHints>>();
    controller->wordsWithHints = wordsWithHints;
    controller->showHintAtStart = showHintAtStart;
    controller->hintBonusLoss = hintBonusLoss;
}

ZY_REGISTER(JumbleWordsWithHints,
            field("showHintAtStart", &JumbleWordsWithHints::showHintAtStart),
            field("hintBonusLoss", &JumbleWordsWithHints::hintBonusLoss),
            field("wordsWithHints", &JumbleWordsWithHints::wordsWithHints))

}  // namespace zy
