/*
 * Handles the picking and swapping of letters and checks the result. The first pick is held in
 * letterCurrent; a second, different pick starts SwapLetters, which glides both letters, exchanges
 * their order in the grid and starts CheckWord. isSwapping blocks further picks until the exchange
 * is over. CheckWord ends at once unless the order spells currentWord; if it does, the answer is
 * recorded and scored and the game pauses, to be resumed by NextQuestion.
 */
#include <algorithm>

#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/services/NumberText.h"
#include "platform/services/Speech.h"
#include "platform/ui/Button.h"
#include "platform/ui/GridLayout.h"
#include "scramble/JumbleGameController.h"
#include "shell/review/Learning.h"
#include "scramble/JumbleParts.h"

namespace zy {

void JumbleGameController::SelectLetter(SceneObject* letter) {
    if (isSwapping || isGameOver || !timeRunning) return;
    if (!letter) {
        Log::error("JumbleGameController on '" + object().path() + "': SelectLetter got no letter; pick skipped");
        return;
    }
    SceneObject* current = letterCurrent.get();
    if (!current) {
        letterCurrent.reset(letter);
        jumble::playClip(letter, "LetterSelect");
    } else if (current == letter) {
        jumble::playClip(letter, "LetterIdle");
        letterCurrent.reset();
    } else {
        isSwapping = true;
        // Both positions are read before the routine moves anything, because each letter's target
        // is the other's starting place.
        const Vec3 currentPosition = current->transform().position();
        const Vec3 letterPosition = letter->transform().position();
        startRoutine(SwapLetters(Ref<SceneObject>(current), letterPosition, Ref<SceneObject>(letter), currentPosition));
        jumble::playClip(current, "LetterIdle");
        playSound(soundSwap);
    }
    playSound(soundSelect);
}

Routine JumbleGameController::SwapLetters(Ref<SceneObject> firstLetter, Vec3 firstTarget, Ref<SceneObject> secondLetter,
                                          Vec3 secondTarget) {
    // The grid would put the letters back in their cells every frame; it takes over again once the
    // exchange below has settled their order.
    Ref<GridLayout> layout;
    if (SceneObject* grid = lettersGrid.get()) layout.reset(grid->get<GridLayout>());
    if (GridLayout* l = layout.get()) l->setEnabled(false);

    auto step = [](SceneObject& letter, Vec3 target, float factor) {
        Vec3 p = letter.transform().position();
        letter.transform().setPosition({lerp(p.x, target.x, factor), lerp(p.y, target.y, factor), target.z});
    };
    for (int steps = 20; steps > 0; --steps) {
        co_await nextFixedStep();
        // Looked up afresh after each wait, as a letter can be destroyed between two steps.
        SceneObject* first = firstLetter.get();
        SceneObject* second = secondLetter.get();
        if (!first || !second) break;
        // Each step covers a share of the distance left: a delta of 0.02 s gives 0.2, and 20 such
        // steps leave about 1 % of the way (0.8 to the 20th power). The cap at 1 keeps a long
        // delta from overshooting.
        const float factor = std::min(runtime().clock().deltaTime() * 10.0f, 1.0f);
        step(*first, firstTarget, factor);
        step(*second, secondTarget, factor);
    }

    SceneObject* first = firstLetter.get();
    SceneObject* second = secondLetter.get();
    if (first && second) {
        // Saved first because the next line overwrites it: with indices 1 and 3, second moves to 1
        // and first to the saved 3.
        const int saved = second->siblingIndex();
        second->setSiblingIndex(first->siblingIndex());
        first->setSiblingIndex(saved);
    } else {
        Log::error("JumbleGameController on '" + object().path() + "': a letter of the swap is gone; exchange skipped");
    }
    if (GridLayout* l = layout.get()) l->setEnabled(true);

    // Reached after a failed exchange too, so picking does not stay blocked.
    letterCurrent.reset();
    isSwapping = false;
    startRoutine(CheckWord());
}

Routine JumbleGameController::CheckWord() {
    if (!lettersSpell(currentWord)) co_return;

    Speech& speech = runtime().use<Speech>();
    speech.stop();
    speech.queue(currentWord);
    recordAnswer(*this, kModeWords, completeWord, "", true, entryHints_);
    playSound(soundCorrect);
    setQuestionButtons(true);
    if (Button* b = buttonHint.get()) b->object().setActive(false);
    if (SceneObject* grid = lettersGrid.get()) {
        for (SceneObject* child : grid->children()) {
            if (!jumble::shownLetter(*child)) continue;
            if (Button* b = child->get<Button>()) b->setEnabled(false);
            jumble::playClip(child, "LetterCorrect");
        }
    }
    score += bonusPerLevel * hintBonusLossCount;
    UpdateScore();
    popUp(scorePop, "+" + formatNumber(bonusPerLevel * hintBonusLossCount));
    // Reset only after the score and the popup have both used the factor, so it counts for one
    // word.
    hintBonusLossCount = 1;
    playSound(soundCorrect);

    // With 4 kept here, a NextQuestion during the wait makes the serial 5, and the routine ends
    // without pausing.
    const int solved = questionSerial_;
    co_await waitSeconds(jumble::clipLengthOr(letterDefault.get(), "LetterCorrect", 0.5f));
    // The player may have gone on already; the next word must not start paused.
    if (solved != questionSerial_ || isGameOver) co_return;

    isPaused = true;
    wordSolved_ = true;
    runtime().clock().setTimeScale(0);
}

}  // namespace zy
