#pragma once
#include "platform/core/Component.h"
#include "scramble/WordWithHints.h"

namespace zy {

// Entries with text and picture hints, handed to the controller on its object at wake-up. The
// controller gets this very list, so entries it marks as played are marked here too.
class JumbleWordsWithHints : public Component {
public:
    bool showHintAtStart = false;
    // Forced to 1 while showHintAtStart is set.
    float hintBonusLoss = 0.5f;
    WordList wordsWithHints = std::make_shared<std::vector<WordWithHints>>();

    void wake() override;
};

}  // namespace zy
