/*
 * Turns a plain word list into entries without hints at wake-up and gives them to the controller
 * on the same object.
 */
#include "scramble/JumbleWords.h"

#include "platform/core/Registry.h"
#include "scramble/JumbleGameController.h"

namespace zy {

void JumbleWords::wake() {
    gameController.reset(object().get<JumbleGameController>());
    JumbleGameController* controller = gameController.get();
    // An empty list leaves the controller's own entries as they are.
    if (!controller || words.empty()) return;
    auto list = std::make_shared<std::vector<WordWithHints>>();
    for (index = 0; index < static_cast<int32_t>(words.size()); ++index)
        list->push_back(WordWithHints{words[static_cast<size_t>(index)], {}, nullptr});
    controller->wordsWithHints = std::move(list);
}

ZY_REGISTER(JumbleWords, field("words", &JumbleWords::words))

}  // namespace zy
