#include "quiz/BrainGameController.h"

namespace zy {

// STAND-IN, to be replaced by the asking code: it only takes the next question of the list, marks it
// as being asked and starts its timer. No group choice, limit or ending, no layout, no answers.
Routine BrainGameController::AskQuestion(bool animateQuestion) {
    (void)animateQuestion;
    if (isGameOver) co_return;
    askingQuestion = true;
    ++currentQuestion;
    const Question* q = currentQuestionRecord();
    if (!q) co_return;
    timeLeft = q->time;
    bonus = q->bonus;
    timerRunning = true;
}

}  // namespace zy
