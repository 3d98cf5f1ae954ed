#include <algorithm>

#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/media/Animation.h"
#include "platform/services/Ads.h"
#include "platform/services/Catalogue.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiSelection.h"
#include "quiz/BrainGameController.h"
#include "quiz/BrainReview.h"
#include "shell/review/Learning.h"
#include "quiz/BrainParts.h"

namespace zy {

using brain::componentOn;
using brain::setShown;

// A question's first answer, as the learning records name the item; right or wrong, the first
// press on a question (or its time running out) is the one that says whether it was known.
void reviewQuestion(Component& c, const Question& q, bool right) {
    std::string answer, all;
    for (const Answer& a : q.answers) {
        if (a.isCorrect && answer.empty()) answer = a.answer;
        all += (a.isCorrect ? "+" : "-") + a.answer + "\n";
    }
    if (q.image) all += "#" + q.image->name + "\n";
    recordAnswer(c, kModeQuestions, q.question, answer, right, all);
}

void BrainGameController::ChooseAnswer(int32_t answerIndex) {
    // Once an ending has started the buttons on screen belong to no question.
    if (!askingQuestion || isGameOver) return;
    const Question* q = currentQuestionRecord();
    if (!q) return;
    if (answerIndex < 0 || answerIndex >= static_cast<int32_t>(q->answers.size())) {
        Log::warning("BrainGameController on '" + object().path() + "': ChooseAnswer(" +
                     std::to_string(answerIndex) + ") names no answer of the question '" + q->question +
                     "', which has " + std::to_string(q->answers.size()) + "; the press is ignored");
        return;
    }
    const size_t i = static_cast<size_t>(answerIndex);
    SceneObject* pressed = i < answerObjects.size() ? answerObjects[i].get() : nullptr;
    Player* p = current();

    if (mistakeCount == 0) reviewQuestion(*this, *q, q->answers[i].isCorrect);
    if (q->answers[i].isCorrect) {
        ++questionCount;
        ++questionNumber;
        if (Animation* a = playerFor(pressed, animationCorrect, "animationCorrect", reportedNoCorrectPlayer_))
            a->play(animationCorrect->name);
        if (progressObject) {
            if (progressTabObject) colourCurrentTab({0, 1, 0, 1});
            ++correctAnswers;
        }
        if (SceneObject* b = bonusObject.get())
            if (Animation* a = b->get<Animation>(); a && a->defaultClip()) {
                a->play();
                if (AnimationState* st = a->state(a->defaultClip()->name)) st->speed = 1;
            }
        if (p) p->scoreCount += bonus;
        playSound(soundCorrect);
        ShowResult(true);
        return;
    }

    if (Animation* a = playerFor(pressed, animationWrong, "animationWrong", reportedNoWrongPlayer_))
        a->play(animationWrong->name);
    if (Button* b = componentOn<Button>(pressed)) b->interactable = false;
    if (progressTabObject) colourCurrentTab({1, 0, 0, 1});
    bonus *= bonusLoss;
    if (bonusObject) setBonusText();
    ++mistakeCount;
    if (mistakeCount >= maximumMistakes) {
        bonus = 0;
        if (bonusObject) setBonusText();
        if (p) p->lives -= 1;
        Updatelives();
        ShowResult(false);
    } else if (playInTurns && numberOfPlayers >= 2) {
        // In turn play a wrong answer ends the player's turn, and says whose it is now.
        if (const int32_t next = nextPlayerInTurn(); next >= 0 && next != currentPlayer)
            showTurnNotice(fill(runtime().use<Catalogue>().tr("Wrong: {name}'s turn"), {{"name", players[static_cast<size_t>(next)].name}}));
        ShowResult(false);
    }
    playSound(soundWrong);
}

void BrainGameController::colourCurrentTab(Color c) {
    SceneObject* strip = progressObject.get();
    SceneObject* tab = progressTabObject.get();
    if (!strip || !tab || questionLimitCount < 1) return;
    // Tab k is the k-th copy of the template: the strip may hold other children, its label among them.
    const std::string copyName = tab->name() + "(Clone)";
    int32_t k = 0;
    for (SceneObject* child : strip->children()) {
        // A child with another name stops at the first test and leaves k alone, so k counts
        // copies, not children. With questionLimitCount 3, the copies 1 and 2 are passed over and
        // the third is coloured.
        if (child->name() != copyName || ++k != questionLimitCount) continue;
        if (Image* img = child->get<Image>()) img->color = c;
        return;
    }
}

void BrainGameController::ShowResult(bool isCorrectAnswer) {
    (void)isCorrectAnswer;  // a right answer, a wrong one and a time-up end alike
    mistakeCount = 0;
    askingQuestion = false;
    timerRunning = false;
    setShown(largerImageCanvas, false);
    if (Button* b = componentOn<Button>(questionObject.get())) b->setEnabled(false);
    if (imageCloseupZoom > 0 && imageObject) startRoutine(RevealImage(1));
    markCorrectAnswers(true);

    const Question* q = currentQuestionRecord();
    if (q && !q->followup.empty() && numberOfPlayers == 1) {
        if (Text* t = followupText.get()) {
            t->object().setActive(true);
            t->text = q->followup;
        }
        setShown(buttonContinue, true);
        setShown(buttonShare, true);
        setShown(audioImage, true);
        const size_t n = std::min(answerObjects.size(), q->answers.size());
        for (index = 0; index < static_cast<int32_t>(n); ++index) {
            const size_t i = static_cast<size_t>(index);
            SceneObject* answer = answerObjects[i].get();
            if (q->answers[i].isCorrect) {
                setShown(audioImage, true);
                speakQuestion();
                if (eventSystem) eventSystem->select(answer);
            } else if (Button* b = componentOn<Button>(answer)) {
                b->interactable = false;
            }
        }
        // The next question waits for SkipQuestion.
        return;
    }

    speakQuestion();
    startRoutine(ResetQuestion(0.5f));
}

Routine BrainGameController::ResetQuestion(float delay) {
    if (resetting_) co_return;
    resetting_ = true;

    // The list may change hands during the waits; each step reads the question anew.
    const auto answerCount = [&] {
        const Question* q = currentQuestionRecord();
        return q ? std::min(answerObjects.size(), q->answers.size()) : size_t{0};
    };
    const auto isCorrect = [&](size_t i) { return currentQuestionRecord()->answers[i].isCorrect; };

    for (size_t i = 0; i < answerCount(); ++i)
        if (!isCorrect(i) && animationHide)
            if (Animation* a =
                    playerFor(answerObjects[i].get(), animationHide, "animationHide", reportedNoHidePlayer_))
                a->playQueued(animationHide->name);

    for (size_t i = 0; i < answerCount(); ++i) {
        if (!isCorrect(i)) continue;
        if (eventSystem) eventSystem->select(answerObjects[i].get());
        co_await waitSeconds(0.5f);
        if (i < answerCount() && animationHide)
            if (Animation* a =
                    playerFor(answerObjects[i].get(), animationHide, "animationHide", reportedNoHidePlayer_))
                a->play(animationHide->name);
    }

    co_await waitSeconds(delay);
    resetting_ = false;
    // Play does not go on after an ending: the turn stays with the player the ending names.
    if (isGameOver) co_return;

    // A player without lives left sits out; the others go on in their order.
    if (numberOfPlayers >= 1 && playInTurns)
        if (const int32_t next = nextPlayerInTurn(); next >= 0) currentPlayer = next;
    markPlayerOnTurn();
    if (eventSystem) eventSystem->select(nullptr);
    startRoutine(AskQuestion(false));
}

void BrainGameController::Updatelives() {
    const Player* p = current();
    if (!p || !p->livesBar || p->lives > 0) return;
    // Of several players, one without lives sits out; the game ends, with every score ranked, when
    // nobody has any left.
    const bool several = numberOfPlayers >= 2;
    if (several && nextPlayerInTurn() >= 0) return;
    // An advertisement only once the player has had a fair run of the game; shown at once, as at
    // the other endings, while the panel comes after the last answer has been seen.
    showInterstitialOrLoad(questionNumber >= 6);
    showDueInterstitial();
    if (several && finalVictoryCanvas) victoryCanvas = finalVictoryCanvas;
    startRoutine(several ? Victory(1.5f) : GameOver(1.5f));
}

void BrainGameController::showTurnNotice(const std::string& text) {
    SceneObject* notice = turnNotice.get();
    if (!notice) return;
    Text* label = notice->get<Text>();
    if (!label)
        if (SceneObject* c = notice->findChild("Text")) label = c->get<Text>();
    if (label) label->text = text;
    notice->setActive(true);
}

void BrainGameController::markCorrectAnswers(bool on) {
    if (correctAnswerColor.a <= 0) return;
    const Question* q = currentQuestionRecord();
    for (size_t i = 0; i < answerObjects.size(); ++i) {
        Image* img = componentOn<Image>(answerObjects[i].get());
        if (!img) continue;
        const bool right = on && q && i < q->answers.size() && q->answers[i].isCorrect;
        img->color = right ? correctAnswerColor : (i < answerColors_.size() ? answerColors_[i] : img->color);
    }
}

}  // namespace zy
