/*
 * Brings a scrambled-word scene from loading to its first question, and handles the pause key and
 * the end of the clock. Waking shows the start panel and pauses; start-up then hides what should
 * not show yet, scans the word list for its lengths and starts the UpdateLevel routine if letters
 * can be laid out. The clock and the pause key both look at the start panel, and the key also at
 * whether the word in play is solved. The registration at the end ties scene names to the members
 * used here.
 */
#include "scramble/JumbleGameController.h"
#include "shell/review/Learning.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/core/Registry.h"
#include "platform/core/Runtime.h"
#include "platform/services/Catalogue.h"
#include "platform/ui/Button.h"
#include "platform/ui/GridLayout.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "scramble/JumbleParts.h"
#include "scramble/JumbleText.h"

namespace zy {

using jumble::setShown;

// Without a start panel nothing is paused here, so the game does not wait for a start button that
// does not exist.
void JumbleGameController::wake() {
    if (SceneObject* start = startCanvas.get()) {
        start->setActive(true);
        Pause(false);
    }
}

// Order matters: the hint objects are resolved before the hint button, which asks whether either
// exists, and the list is scanned before the first level starts. An empty word list returns early,
// after the panels and hints have been hidden but with no question started.
void JumbleGameController::startUp() {
    startAdsAndHidePanels();
    setQuestionButtons(false);
    showScore();

    // A missing grid, template or label was logged when they were looked up.
    lettersUsable_ = lettersGrid && letterDefault && letterLabel.need(*letterDefault, *this, "no question is played");
    // A missing GridLayout is only logged. lettersUsable_ stays true, so questions still start,
    // unlike with a missing grid, template or label.
    if (lettersUsable_ && !lettersGrid->get<GridLayout>())
        Log::error("JumbleGameController on '" + object().path() + "': 'LettersGrid' has no GridLayout; letters are not laid out");

    readHighScore();
    keepPopUpCopies();
    // The component is kept in timeBonusText before the object is hidden, so later code can reach
    // it without searching for an inactive object.
    if (SceneObject* bonus = timeBonusItem.get()) {
        timeBonusText.reset(bonus->get<Text>());
        bonus->setActive(false);
    }

    // The clock starts from the scene's `time`, so a value set there is the full time of the first
    // question.
    timeLeft = time;

    hideCursor();

    if (SceneObject* hint = textHintItem.get()) {
        textHintObject.reset(hint->get<Text>());
        hint->setActive(false);
    }
    if (SceneObject* hint = imageHintItem.get()) {
        imageHintObject.reset(hint->get<Image>());
        hint->setActive(false);
    }
    if (SceneObject* hintButton = buttonHintItem.get()) {
        buttonHint.reset(hintButton->get<Button>());
        if (Text* label = buttonHintText.get()) label->text = runtime().use<Catalogue>().tr("Hint (-15s)");
        // The listener is added only when there is a text or image hint to show. Both references
        // must therefore be set by the blocks above; moved ahead of them, this test would fail and
        // the button would do nothing through this listener.
        if (Button* b = buttonHint.get(); b && (textHintObject || imageHintObject)) {
            // The button may outlive the controller, so the listener holds a Ref and tests it at
            // the click instead of using a bare `this`.
            b->addListener([self = Ref<JumbleGameController>(this)] {
                if (self) self->ShowHint();
            });
        }
    }


    // Hides every letter already in the grid, so none placed in the scene counts as part of the
    // first word: the board is read from shown children.
    if (SceneObject* grid = lettersGrid.get())
        for (SceneObject* child : grid->children()) child->setActive(false);

    std::vector<WordWithHints>& list = *wordsWithHints;
    // Leaves before the scan, so lettersCount and longestWordLength keep their starting values.
    if (list.empty()) return;

    // Finds the longest and shortest entry before play. lettersCount starts at 10000 so that
    // ordinary lengths lower it: entries of 3 and 5 units without spaces leave it at 3 and
    // longestWordLength at 5. The length > 0 tests keep an empty entry from pulling it down to 0.
    // `index` is a member, and equals the list size after the loop.
    for (index = 0; index < static_cast<int32_t>(list.size()); ++index) {
        const std::string& text = list[static_cast<size_t>(index)].word;
        const int length = jumble::textUnits(text);
        longestWordLength = std::max(longestWordLength, length);
        // An entry with spaces is measured in words for lettersCount: two spaces give
        // wordsInSentence 3, which lowers lettersCount to 3 if it was higher. Its full length has
        // already gone into longestWordLength above. wordsInSentence keeps the value of the last
        // such entry.
        if (jumble::spaceCount(text) > 0) {
            wordsInSentence = jumble::spaceCount(text) + 1;
            longestWordLength = std::max(longestWordLength, wordsInSentence);
            if (wordsInSentence < lettersCount && length > 0) lettersCount = wordsInSentence;
        } else if (length < lettersCount && length > 0) {
            lettersCount = length;
        }
    }

    // The scan above does not depend on order, so shuffling after it is fine. ShuffleWords gets
    // the shared list itself, not a copy, so other holders of that list see the new order too.
    if (randomizeList) ShuffleWords(list);
    // Without usable letters the scene stays up with no question, rather than running a level that
    // cannot be shown.
    if (lettersUsable_) startRoutine(UpdateLevel());
}

// With no start panel in the scene, timeRunning alone decides. A panel hidden through its parent
// counts as gone, since the whole hierarchy is asked.
bool JumbleGameController::clockRuns() const {
    if (!timeRunning) return false;
    const SceneObject* start = startCanvas.get();
    return !(start && start->activeInHierarchy());
}

void JumbleGameController::pauseKey() {
    // The start panel is tested first, so while it is up the key starts the game and does nothing
    // else.
    if (SceneObject* start = startCanvas.get(); start && start->activeInHierarchy()) {
        // As the panel's start button does.
        Unpause();
        start->setActive(false);
        return;
    }
    // Handled here because a solved word already holds the game paused; the menu is opened
    // outright instead of leaving the key to the shared handling below.
    if (wordSolved_) {
        Pause(true);
        return;
    }
    GameControllerCore::pauseKey();
}

// Records the word only if one is in play and unsolved, along with the hints kept for it. The
// returned 2.0 is the wait that leaves the answer readable before the game-over panel.
float JumbleGameController::timeRanOut() {
    if (!wordSolved_ && !completeWord.empty()) recordAnswer(*this, kModeWords, completeWord, "", false, entryHints_);
    // The word goes into a placeholder, so a translation can put it where its grammar needs it.
    // With "horse" the untranslated text reads "Hint: horse".
    if (Text* hint = textHintObject.get()) hint->text = fill(runtime().use<Catalogue>().tr("Hint: {word}"), {{"word", completeWord}});
    return 2.0f;
}

// The three buttons are looked up as children of questionObject, so without that panel there is
// nothing to switch.
void JumbleGameController::setQuestionButtons(bool shown) {
    SceneObject* panel = questionObject.get();
    if (!panel) return;
    for (const Ref<SceneObject>* button : {&buttonVoice, &buttonShare, &buttonNext}) setShown(*button, shown);
}

// The quoted names are the link to scene data, so renaming one here needs the same change in the
// scenes, while a member can be renamed freely. lettersCount is not among the fields, so the scan
// in startUp begins from its default. The onlyIf conditions skip a lookup whose parent or partner
// is absent: the letter template needs LettersGrid, and TimeBonusText needs timerIcon.
ZY_REGISTER(JumbleGameController,
            field("randomizeList", &JumbleGameController::randomizeList),
            field("wordsPerLevel", &JumbleGameController::wordsPerLevel),
            field("lettersIncrease", &JumbleGameController::lettersIncrease),
            field("bonusPerLevel", &JumbleGameController::bonusPerLevel),
            field("timeBonusPerLevel", &JumbleGameController::timeBonusPerLevel),
            field("time", &JumbleGameController::time),
            field("levelNamePrefix", &JumbleGameController::levelNamePrefix),
            field("startCanvas", &JumbleGameController::startCanvas),
            field("pauseCanvas", &JumbleGameController::pauseCanvas),
            field("gameOverCanvas", &JumbleGameController::gameOverCanvas),
            field("victoryCanvas", &JumbleGameController::victoryCanvas),
            field("questionObject", &JumbleGameController::questionObject),
            field("shareNotice", &JumbleGameController::shareNotice),
            field("mainMenuLevelName", &JumbleGameController::mainMenuLevelName),
            field("soundSelect", &JumbleGameController::soundSelect),
            field("soundCorrect", &JumbleGameController::soundCorrect),
            field("soundSwap", &JumbleGameController::soundSwap),
            field("soundTimeUp", &JumbleGameController::soundTimeUp),
            field("soundLevelUp", &JumbleGameController::soundLevelUp),
            field("soundGameOver", &JumbleGameController::soundGameOver),
            field("soundVictory", &JumbleGameController::soundVictory),
            field("soundSourceTag", &JumbleGameController::soundSourceTag),
            field("confirmButton", &JumbleGameController::confirmButton),
            field("pauseButton", &JumbleGameController::pauseButton),
            field("soundPronounce", &JumbleGameController::soundPronounce),
            field("interstitialAdUnitId", &JumbleGameController::interstitialAdUnitId),
            op("Pause", &JumbleGameController::Pause),
            op("Unpause", &JumbleGameController::Unpause),
            op("UpdateScore", &JumbleGameController::UpdateScore),
            op("UpdateTime", &JumbleGameController::UpdateTime),
            op("Restart", &JumbleGameController::Restart),
            op("SelectLetter", &JumbleGameController::SelectLetter),
            op("ShowHint", &JumbleGameController::ShowHint),
            op("Pronounce", &JumbleGameController::Pronounce),
            op("NextQuestion", &JumbleGameController::NextQuestion),
            op("shareScreenShot", &JumbleGameController::shareScreenShot),
            routine("UpdateLevel", &JumbleGameController::UpdateLevel),
            routine("CheckWord", &JumbleGameController::CheckWord),
            routine("LevelUp", &JumbleGameController::LevelUp),
            routine("GameOver", &JumbleGameController::GameOver),
            routine("Victory", &JumbleGameController::Victory),
            routine("CROneStepSharing", &JumbleGameController::CROneStepSharing),
            ZY_CONTROLLER_CORE_LOOKUPS(JumbleGameController),
            lookup("LettersGrid", &JumbleGameController::lettersGrid).required("no question is played"),
            lookup("LettersGrid/Letter", &JumbleGameController::letterDefault)
                .onlyIf(&JumbleGameController::lettersGrid)
                .required("no question is played"),
            child(&JumbleGameController::letterDefault, "Text", &JumbleGameController::letterLabel).required(),
            lookup("TimeBonusText", &JumbleGameController::timeBonusItem)
                .onlyIf(&JumbleGameController::timerIcon)
                .carrying<Text>(),
            lookup("TextHint", &JumbleGameController::textHintItem).carrying<Text>(),
            lookup("ImageHint", &JumbleGameController::imageHintItem).carrying<Image>(),
            lookup("ButtonHint", &JumbleGameController::buttonHintItem).carrying<Button>(),
            lookup("ButtonHint/Text", &JumbleGameController::buttonHintText).onlyIf(&JumbleGameController::buttonHintItem),
            child(&JumbleGameController::questionObject, "ButtonVoice", &JumbleGameController::buttonVoice),
            child(&JumbleGameController::questionObject, "ButtonShare", &JumbleGameController::buttonShare),
            child(&JumbleGameController::questionObject, "ButtonNext", &JumbleGameController::buttonNext))

}  // namespace zy
