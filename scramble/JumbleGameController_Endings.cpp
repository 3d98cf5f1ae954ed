/*
 * Handles the steps around a question's end: a bought hint, the spoken word, the move to the next
 * question or level, and the shared screenshot. NextQuestion clears the old letters, then starts
 * either UpdateLevel or LevelUp, which itself ends by starting UpdateLevel. The clock, the pause
 * state and questionSerial_ are reset before that, because CheckWord may have stopped the game or
 * may still be waiting.
 */
#include <vector>

#include "platform/core/Runtime.h"
#include "platform/services/Catalogue.h"
#include "platform/services/NumberText.h"
#include "platform/services/Share.h"
#include "platform/services/Speech.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "shell/ShareNotice.h"
#include "scramble/JumbleGameController.h"
#include "scramble/JumbleParts.h"

namespace zy {

namespace {
// A hint bought while hints are not shown at the start must show something for its price.
void reveal(SceneObject& hint) {
    if (hint.activeSelf()) return;
    hint.setActive(true);
    jumble::playClip(&hint, "HintIntro");
}
}  // namespace

void JumbleGameController::ShowHint() {
    timeLeft -= 15;
    popUp(timePop, fill(runtime().use<Catalogue>().tr("−{n} s"), {{"n", "15"}}));
    if (Text* hint = textHintObject.get()) {
        // The answer is joined to the hint, so "pet" for "cat" becomes "pet = cat". completeWord
        // keeps the spaces of a sentence, which currentWord drops.
        hint->text += " = " + completeWord;
        if (entryHasTextHint_) reveal(hint->object());
    }
    if (Image* hint = imageHintObject.get(); hint && entryHasImageHint_) reveal(hint->object());
    if (Button* b = buttonHint.get()) b->object().setActive(false);
}

void JumbleGameController::Pronounce() {
    Speech& speech = runtime().use<Speech>();
    speech.stop();
    speech.queue(currentWord);
}

void JumbleGameController::NextQuestion() {
    wordSolved_ = false;
    // A CheckWord still waiting out its clip compares this number and gives up, so it cannot pause
    // the new question.
    ++questionSerial_;
    isPaused = false;
    runtime().clock().setTimeScale(1);
    setQuestionButtons(false);
    if (Button* b = buttonHint.get()) b->object().setActive(true);
    if (Text* hint = textHintObject.get()) jumble::playClip(&hint->object(), "HintOutro");
    if (Image* hint = imageHintObject.get()) jumble::playClip(&hint->object(), "HintOutro");

    if (SceneObject* grid = lettersGrid.get()) {
        // A copy of the list, since setParent(nullptr) below changes the grid's children during
        // the loop.
        const std::vector<SceneObject*> children = grid->children();
        for (SceneObject* child : children) {
            child->setActive(false);
            if (child == letterDefault.get()) continue;
            // Out of the grid at once: the next question's scramble and its check must not see
            // letters that only go at the end of the frame.
            child->setParent(nullptr);
            world().destroy(child);
        }
    }

    ++wordsCount;
    // With wordsPerLevel at 5, the step from 5 to 6 sets the count back to 1 and raises the level.
    if (wordsCount > wordsPerLevel) {
        wordsCount = 1;
        startRoutine(LevelUp(0.0f));
    } else {
        startRoutine(UpdateLevel());
    }
}

void JumbleGameController::shareScreenShot() { startRoutine(CROneStepSharing()); }

Routine JumbleGameController::LevelUp(float delay) {
    // Paid for the level being left: timeBonusPerLevel 10 at level 3 gives 30 s, before
    // currentLevel becomes 4.
    const float bonus = timeBonusPerLevel * static_cast<float>(currentLevel);
    timeLeft += bonus;
    co_await waitSeconds(delay);
    ++currentLevel;
    lettersCount += lettersIncrease;
    Catalogue& cat = runtime().use<Catalogue>();
    const std::string level = fill(cat.tr("Level {n}"), {{"n", formatInt(currentLevel)}});
    showBanner(bonus > 0 ? fill(cat.tr("{level}: +{n} s"), {{"level", level}, {"n", formatNumber(bonus)}}) : level);
    startRoutine(UpdateLevel());
}

Routine JumbleGameController::CROneStepSharing() {
    co_await endOfFrame();
    Share& share = runtime().use<Share>();
    share.captureScreenshot("screenshot");
    share.share("screenshot", "", "");
    // After the capture: the notice is not part of the picture it announces.
    showShareNotice(shareNotice.get());
}

}  // namespace zy
