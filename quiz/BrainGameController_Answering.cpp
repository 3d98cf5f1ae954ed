#include "platform/core/Runtime.h"
#include "platform/services/Ads.h"
#include "quiz/BrainGameController.h"

namespace zy {

// STAND-IN, to be replaced by the answering code: it only ends the question (no follow-up, no
// reset, no next question), which is what a time-up needs to happen once.
void BrainGameController::ShowResult(bool isCorrectAnswer) {
    (void)isCorrectAnswer;
    mistakeCount = 0;
    askingQuestion = false;
    timerRunning = false;
}

void BrainGameController::Updatelives() {
    const Player* p = current();
    if (!p || !p->livesBar || p->lives > 0) return;
    // An advertisement only once the player has had a fair run of the game.
    showInterstitialOrLoad(questionNumber >= 6);
    startRoutine(GameOver(1.5f));
}

}  // namespace zy
