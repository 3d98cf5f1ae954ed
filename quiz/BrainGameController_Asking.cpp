/*
 * Moves the quiz on to its next question or to its ending. AskQuestion picks an index, checks the
 * limits, then hands the record to layOutQuestion, which sets up the panel, buttons, bonus and
 * timer that ChooseAnswer and ShowResult work on. ResetQuestion leads back to AskQuestion, and
 * SkipQuestion gets there through it. Right answers raise questionCount, which decides when the
 * quiz moves to a higher bonus; questionLimitCount counts askings, while askedQuestions_ counts
 * questions really laid out.
 */
#include <algorithm>
#include <limits>

#include "platform/core/Log.h"
#include "platform/core/Math.h"
#include "platform/core/Runtime.h"
#include "platform/media/Animation.h"
#include "platform/services/NumberText.h"
#include "platform/services/Speech.h"
#include "platform/ui/Annotation.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiSelection.h"
#include "quiz/BrainGameController.h"
#include "quiz/BrainParts.h"

namespace zy {

using brain::componentOn;
using brain::setShown;

Routine BrainGameController::AskQuestion(bool animateQuestion) {
    (void)animateQuestion;  // the question animation plays whenever one is set
    // Checked before any state changes, so an asking that starts after an ending leaves
    // currentQuestion and the counters as they were.
    if (isGameOver) co_return;
    askingQuestion = true;

    const auto count = [&] { return static_cast<int32_t>(questions->size()); };
    // Held in a local because the choice of question comes before the wait below and the reset of
    // questionCount after it.
    const bool groupDone = questionCount >= questionsPerGroup;
    if (!groupDone) {
        ++currentQuestion;
    } else {
        // Before the first question there is no group to leave: the next one is a new group.
        const Question* last = currentQuestionRecord();
        // The search takes the first later question with a strictly higher bonus. With bonuses
        // 100, 100, 100, 200 and two per group, two right answers at indexes 0 and 1 skip index 2
        // and land on 3. When no bonus is higher, the index stops at count() and the game ends
        // below. Minus infinity lets the very next question pass.
        const float tempBonus = last ? last->bonus : -std::numeric_limits<float>::infinity();
        do ++currentQuestion;
        while (currentQuestion < count() &&
               !((*questions)[static_cast<size_t>(currentQuestion)].bonus > tempBonus));
    }
    if (currentQuestion < 0) {
        Log::error("BrainGameController on '" + object().path() + "': firstQuestion " +
                   std::to_string(firstQuestion) + " is below 1; asking from the first question");
        currentQuestion = 0;
    }

    if (animationQuestion) {
        Animation* a = componentOn<Animation>(questionObject.get());
        if (!a || !a->defaultClip()) {
            if (!reportedQuestionAnimation_)
                Log::error("BrainGameController on '" + object().path() +
                           "': animationQuestion is set but the question panel has no Animation with a "
                           "default clip; the question animation is skipped");
            reportedQuestionAnimation_ = true;
        } else {
            if (!a->state(animationQuestion->name)) a->clips.push_back(animationQuestion);
            a->play(animationQuestion->name);
            // The wait is half of the panel's default clip, whichever clip is playing. The old
            // question stays on the panel until it is over, as layOutQuestion runs afterwards.
            co_await waitSeconds(a->defaultClip()->length / 2);
        }
    }
    if (groupDone) questionCount = 0;

    if (questionLimit >= 1) {
        // Raised before the test, so with a limit of 10 the eleventh asking makes it 11 and ends
        // the game. The text then reads 11/10 until closeProgress rewrites it in the same step. A
        // limit of 0 skips all this.
        ++questionLimitCount;
        if (Text* t = componentOn<Text>(progressTextObject.get()))
            t->text = formatInt(questionLimitCount) + "/" + formatInt(questionLimit);
        if (questionLimitCount > questionLimit) {
            // A short game is over too soon for an advertisement.
            endGameFromAsking(questionLimit >= 6);
            co_return;
        }
    }

    if (currentQuestion >= count()) {
        endGameFromAsking(true);
        co_return;
    }

    layOutQuestion((*questions)[static_cast<size_t>(currentQuestion)]);
}

void BrainGameController::endGameFromAsking(bool interstitialStep) {
    closeProgress();
    if (interstitialStep) showInterstitialOrLoad(true);
    const Player* p = current();
    // Two or more players get the victory ending whatever their scores; a single player needs at
    // least 1000 points, and with no current player the game is over.
    if ((p && p->score >= 1000) || numberOfPlayers >= 2)
        startRoutine(Victory(0));
    else
        startRoutine(GameOver(0));
}

void BrainGameController::closeProgress() {
    if (questionLimit < 1) return;
    // The asking that found the end raised the count past what was asked; a perfect game that runs
    // out of harder questions before the limit has asked all there was to ask.
    questionLimitCount = askedQuestions_;
    // If the list runs out after 7 questions of a limit of 10, the eighth asking has already
    // written 8/10; this turns it into 7/7.
    if (Text* t = componentOn<Text>(progressTextObject.get()))
        t->text = formatInt(askedQuestions_) + "/" + formatInt(askedQuestions_);
    SceneObject* strip = progressObject.get();
    SceneObject* tab = progressTabObject.get();
    if (!strip || !tab) return;
    const std::string copyName = tab->name() + "(Clone)";
    int32_t k = 0;
    // The name is tested first, so k counts copies of the tab and passes over other children.
    // After 7 questions the copies from the eighth on are hidden.
    for (SceneObject* child : strip->children())
        if (child->name() == copyName && ++k > askedQuestions_) child->setActive(false);
}

void BrainGameController::layOutQuestion(Question& q) {
    SceneObject* panel = questionObject.get();
    ++askedQuestions_;
    markCorrectAnswers(false);
    setShown(turnNotice, false);

    // A question about a reading is asked without the annotation that would give it away: neither
    // "「貓」的注音是哪一個？" nor its characters' answers to "ㄇㄠ是哪一個字？" show one.
    bool asksReading = spellsReading(q.question);
    for (const Answer& a : q.answers) asksReading = asksReading || spellsReading(a.answer);
    const Annotation annotation = asksReading ? Annotation::None : Annotation::Setting;
    if (Text* t = componentOn<Text>(textObject.get())) {
        t->text = q.question;
        t->annotation = annotation;
    }
    if (Text* t = followupText.get()) t->text = q.followup;
    for (const Ref<Text>& t : answerTexts)
        if (t) t->annotation = annotation;
    setShown(audioImage, false);

    Button* panelButton = componentOn<Button>(panel);
    // The panel's button works only while the question has a picture; ShowResult switches it off
    // again.
    if (q.image) {
        setShown(videoObject, false);
        if (SceneObject* img = imageObject.get()) {
            img->setActive(true);
            if (Image* widget = img->get<Image>()) widget->sprite = q.image;
            if (imageCloseupZoom > 0) {
                // Pushes the picture's edges outwards by the zoom on all four sides. RevealImage
                // later brings these offsets back to zero.
                img->transform().setOffsetMin({-imageCloseupZoom, -imageCloseupZoom});
                img->transform().setOffsetMax({imageCloseupZoom, imageCloseupZoom});
            }
        }
        if (panelButton) panelButton->setEnabled(true);
    } else {
        setShown(imageObject, false);
        if (panelButton) panelButton->setEnabled(false);
        setShown(videoObject, false);
    }

    timeLeft = q.time;
    // Mistakes belong to one question, also when the last one was skipped before its result.
    mistakeCount = 0;

    for (const Ref<Text>& t : answerTexts)
        if (t) t->text.clear();

    // Reorders the answers in the record itself, before the buttons are filled. Button i therefore
    // shows answers[i], the same index that ChooseAnswer and ShowResult read.
    if (randomizeAnswers) ShuffleAnswers(q.answers);

    const int32_t buttons = static_cast<int32_t>(answerObjects.size());
    // The counter is the member index, so a call inside the loop must not write to it.
    for (index = 0; index < buttons; ++index) {
        const size_t i = static_cast<size_t>(index);
        SceneObject* answer = answerObjects[i].get();
        if (!answer) continue;
        // A button may have been hidden by a question with fewer answers or disabled by a wrong
        // press, so both are undone here. With six buttons and four answers, indexes 4 and 5 are
        // hidden again below.
        if (!answer->activeSelf()) answer->setActive(true);
        if (animationShow)
            if (Animation* a = playerFor(answer, animationShow, "animationShow", reportedNoShowPlayer_))
                a->play(animationShow->name);
        if (Button* b = answer->get<Button>()) b->interactable = true;
        if (index < static_cast<int32_t>(q.answers.size())) {
            if (Text* t = i < answerTexts.size() ? answerTexts[i].get() : nullptr)
                t->text = q.answers[i].answer;
        } else {
            answer->setActive(false);
        }
    }

    // Must come before bonus is overwritten, since bonus still holds what mistakes left of the
    // previous one. Going from 200 to a 100 question restarts the group count; a 200 already
    // halved to 100 does not.
    if (q.bonus < bonus) questionCount = 0;
    bonus = q.bonus;
    if (SceneObject* b = bonusObject.get()) {
        if (Animation* a = b->get<Animation>(); a && a->defaultClip()) {
            // Backwards from its start: the clip ends at once, in its resting pose.
            a->play();
            if (AnimationState* st = a->state(a->defaultClip()->name)) {
                // ChooseAnswer sets the speed back to 1 when a right answer plays this clip
                // forwards.
                st->speed = -1;
                a->sample();
            }
        }
        setBonusText();
    }

    // The clock starts once the question is laid out, so the question animation costs the player
    // no time.
    timerRunning = true;

    if (eventSystem)
        eventSystem->select(keyboardControls && buttons > 0 ? answerObjects.front().get() : nullptr);

    playSound(soundQuestion);
}

void BrainGameController::setBonusText() {
    if (Text* t = bonusText.get()) t->text = formatNumber(bonus);
}

// The caller's flag is shared by all objects using that clip field, so a whole row of buttons
// without players logs one error. A non-null result also means clip is set, which lets callers use
// its name unchecked.
Animation* BrainGameController::playerFor(SceneObject* o, const std::shared_ptr<AnimationClip>& clip,
                                          const char* field, bool& reported) {
    if (!o || !clip) return nullptr;
    Animation* a = o->get<Animation>();
    if (!a) {
        if (!reported)
            Log::error("BrainGameController on '" + object().path() + "': " + field + " is set but '" +
                       o->path() + "' has no Animation; the clip is not played");
        reported = true;
        return nullptr;
    }
    if (!a->state(clip->name)) a->clips.push_back(clip);
    return a;
}

Routine BrainGameController::RevealImage(float revealTime) {
    if (imageCloseupZoom <= 0 || !imageObject) co_return;
    while (revealTime > 0) {
        revealTime -= runtime().clock().deltaTime();
        co_await nextFixedStep();
        // Fetched anew after each wait, because the picture may have gone in the meantime.
        SceneObject* img = imageObject.get();
        if (!img) co_return;
        // Each step covers a share of the remaining distance: at 0.02 seconds f is 0.2, so an
        // offset of 200 becomes 160, then 128. The cap at 1 keeps a long frame from overshooting
        // zero.
        const float f = std::min(10 * runtime().clock().deltaTime(), 1.0f);
        Transform& t = img->transform();
        const Vec2 lo = t.offsetMin(), hi = t.offsetMax();
        t.setOffsetMin({lerp(lo.x, 0, f), lerp(lo.y, 0, f)});
        t.setOffsetMax({lerp(hi.x, 0, f), lerp(hi.y, 0, f)});
    }
    if (SceneObject* img = imageObject.get()) {
        // The steps only approach zero, so the exact resting position is set at the end.
        img->transform().setOffsetMin({0, 0});
        img->transform().setOffsetMax({0, 0});
    }
}

void BrainGameController::ShowLargerImage() {
    SceneObject* canvas = largerImageCanvas.get();
    if (!canvas) {
        Log::error("BrainGameController on '" + object().path() +
                   "': largerImageCanvas is not set; no larger image is shown");
        return;
    }
    canvas->setActive(true);
    const Question* q = currentQuestionRecord();
    // The canvas is already open here, even for a question without a picture; its parts are then
    // left as they were.
    if (!q || !q->image) return;
    setShown(largerVideo.need(*canvas, *this), false);
    if (Image* img = largerImage.need(*canvas, *this)) {
        img->object().setActive(true);
        img->sprite = q->image;
    }
}

void BrainGameController::pronounce() {
    speakQuestion();
}

void BrainGameController::speakQuestion() {
    const Question* q = currentQuestionRecord();
    if (!q) return;
    Speech& speech = runtime().use<Speech>();
    // Stops earlier speech first, so the queued text does not wait behind it; speech also stops
    // when this question has nothing to say.
    speech.stop();
    if (!q->spoken().empty()) speech.queue(q->spoken());
}

// Also the way on after a single player's follow-up text, where ShowResult starts no reset itself.
// With one right answer, ResetQuestion waits 0.5 seconds twice, so the next asking starts about a
// second later.
void BrainGameController::SkipQuestion() {
    if (resetting_) return;
    startRoutine(ResetQuestion(0.5f));
}

}  // namespace zy
