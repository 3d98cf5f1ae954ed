/*
 * Starts a matching scene and registers the controller's members under the string names used
 * outside C++. Start-up sets up the shared frame first, then picks one of the two pair lists,
 * shuffles it if asked, fits the board size and builds the first board. Later boards come from
 * LevelUp, which follows the pairsType chosen here and carries on through the same list.
 */
#include "matching/DuoGameController.h"

#include "platform/core/Registry.h"
#include "platform/core/Runtime.h"
#include "platform/ui/AssetCodecs.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace zy {

// With both lists empty, pairsType stays None and no board is built.
void DuoGameController::startUp() {
    startAdsAndHidePanels();
    showScore();
    readHighScore();
    keepPopUpCopies();
    hideCursor();

    timeLeft = time;
    // Kept before fitBoardSize can change pairsCount, because fitBoardSize reads it as the
    // smallest size a later board should have.
    firstBoardSize_ = pairsCount;

    // Sprite pairs win when both lists are filled; the text pairs are then not played.
    if (!pairs.empty()) {
        pairsType = PairsType::ImageText;
        // Boards take pairs in list order from currentPair, so this one shuffle serves every level
        // without dealing an entry twice.
        if (randomizePairs) ShuffleSpritePairs(pairs);
        // Must run before the builder, which reads pairsCount. With six pairs, a count of 4 and a
        // maximum of 8, the two left over are fewer than 4, so all six go on this board.
        fitBoardSize();
        UpdateLevel();
    } else if (!pairsTextText.empty()) {
        pairsType = PairsType::TextText;
        if (randomizePairs) ShuffleTextTextPairs(pairsTextText);
        fitBoardSize();
        UpdateLevelTextText();
    }
}

// The names are separate strings, so renaming a C++ member does not rename its entry. The three
// card parts are declared as children of defaultButton, and the builders look them up again on
// each clone.
ZY_REGISTER(DuoGameController,
            field("pairs", &DuoGameController::pairs),
            field("pairsTextText", &DuoGameController::pairsTextText),
            field("defaultButton", &DuoGameController::defaultButton),
            field("firstGroup", &DuoGameController::firstGroup),
            field("secondGroup", &DuoGameController::secondGroup),
            field("randomizePairs", &DuoGameController::randomizePairs),
            field("bonusPerLevel", &DuoGameController::bonusPerLevel),
            field("levelNamePrefix", &DuoGameController::levelNamePrefix),
            field("pairsCount", &DuoGameController::pairsCount),
            field("pairsIncrease", &DuoGameController::pairsIncrease),
            field("pairsMaximum", &DuoGameController::pairsMaximum),
            field("time", &DuoGameController::time),
            field("pauseCanvas", &DuoGameController::pauseCanvas),
            field("gameOverCanvas", &DuoGameController::gameOverCanvas),
            field("victoryCanvas", &DuoGameController::victoryCanvas),
            field("mainMenuLevelName", &DuoGameController::mainMenuLevelName),
            field("soundSelect", &DuoGameController::soundSelect),
            field("soundCorrect", &DuoGameController::soundCorrect),
            field("soundWrong", &DuoGameController::soundWrong),
            field("soundTimeUp", &DuoGameController::soundTimeUp),
            field("soundLevelUp", &DuoGameController::soundLevelUp),
            field("soundGameOver", &DuoGameController::soundGameOver),
            field("soundVictory", &DuoGameController::soundVictory),
            field("soundSourceTag", &DuoGameController::soundSourceTag),
            field("confirmButton", &DuoGameController::confirmButton),
            field("pauseButton", &DuoGameController::pauseButton),
            field("soundPronounce", &DuoGameController::soundPronounce),
            field("interstitialAdUnitId", &DuoGameController::interstitialAdUnitId),
            op("Pause", &DuoGameController::Pause),
            op("Unpause", &DuoGameController::Unpause),
            op("UpdateScore", &DuoGameController::UpdateScore),
            op("UpdateTime", &DuoGameController::UpdateTime),
            op("Restart", &DuoGameController::Restart),
            op("UpdateLevel", &DuoGameController::UpdateLevel),
            op("UpdateLevelTextText", &DuoGameController::UpdateLevelTextText),
            op("SelectObject", &DuoGameController::SelectObject),
            routine("LevelUp", &DuoGameController::LevelUp),
            routine("GameOver", &DuoGameController::GameOver),
            routine("Victory", &DuoGameController::Victory),
            ZY_CONTROLLER_CORE_LOOKUPS(DuoGameController),
            child(&DuoGameController::defaultButton, "Image", &DuoGameController::cardImage).required(),
            child(&DuoGameController::defaultButton, "Text", &DuoGameController::cardText).required(),
            child(&DuoGameController::defaultButton, "Text2", &DuoGameController::cardText2).required())

}  // namespace zy
