#include "scramble/JumbleGameController.h"

#include <algorithm>
#include <any>

#include "platform/core/Log.h"
#include "platform/core/Registry.h"
#include "platform/core/Runtime.h"
#include "platform/media/Animation.h"
#include "platform/media/AudioPlayer.h"
#include "platform/services/NumberText.h"
#include "platform/services/Prefs.h"
#include "platform/ui/Button.h"
#include "platform/ui/GridLayout.h"
#include "platform/ui/Image.h"
#include "platform/ui/Input.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiSelection.h"
#include "scramble/JumbleParts.h"
#include "scramble/JumbleText.h"

namespace zy {

using jumble::componentOn;
using jumble::setShown;

void JumbleGameController::wake() {
    if (SceneObject* start = startCanvas.get()) {
        start->setActive(true);
        Pause(false);
    }
}

void JumbleGameController::startUp() {
    Runtime& rt = runtime();
    World& w = world();

    Ads& ads = rt.use<Ads>();
    if (interstitial != 0) ads.destroyInterstitial(interstitial);
    interstitial = ads.createInterstitial(interstitialAdUnitId);
    request = standardAdRequest();
    ads.loadInterstitial(interstitial, request);

    rt.use<Input>().multiTouchEnabled = false;
    eventSystem = &rt.use<UiSelection>();

    setShown(gameOverCanvas, false);
    setShown(victoryCanvas, false);
    setShown(pauseCanvas, false);
    setQuestionButtons(false);

    scoreText.reset(componentOn<Text>(w, "ScoreText"));
    UpdateScore();
    levelText.reset(componentOn<Text>(w, "LevelText"));

    lettersGrid.reset(w.find("LettersGrid"));
    letterDefault.reset(w.find("LettersGrid/Letter"));
    lettersUsable_ = false;
    if (!lettersGrid) {
        Log::error("JumbleGameController on '" + object().path() +
                   "': the scene has no active object 'LettersGrid'; no question is played");
    } else if (!letterDefault) {
        Log::error("JumbleGameController on '" + object().path() +
                   "': the scene has no active letter template 'LettersGrid/Letter'; no question is played");
    } else if (!jumble::letterLabel(*letterDefault)) {
        Log::error("JumbleGameController on '" + object().path() +
                   "': the letter template 'LettersGrid/Letter' has no text label 'Text'; no question is played");
    } else {
        lettersUsable_ = true;
        if (!lettersGrid->get<GridLayout>())
            Log::error("JumbleGameController on '" + object().path() +
                       "': 'LettersGrid' has no GridLayout; letters are not laid out");
    }

    highScore = rt.use<Prefs>().getFloat(w.activeSceneName() + "HighScore", 0);

    timerIcon.reset(w.find("TimerIcon"));
    if (timerIcon) {
        timerBar.reset(componentOn<Image>(w, "TimerIcon/Bar"));
        timerText.reset(componentOn<Text>(w, "TimerIcon/Text"));
        if (SceneObject* bonus = w.find("TimeBonusText")) {
            timeBonusText.reset(bonus->get<Text>());
            bonus->setActive(false);
        }
    }

    timeLeft = time;

    cursor.reset(w.find("Cursor"));
    setShown(cursor, false);

    if (SceneObject* hint = w.find("TextHint")) {
        textHintObject.reset(hint->get<Text>());
        hint->setActive(false);
    }
    if (SceneObject* hint = w.find("ImageHint")) {
        imageHintObject.reset(hint->get<Image>());
        hint->setActive(false);
    }
    if (SceneObject* hintButton = w.find("ButtonHint")) {
        buttonHint.reset(hintButton->get<Button>());
        buttonHintText.reset(componentOn<Text>(w, "ButtonHint/Text"));
        if (Text* label = buttonHintText.get()) label->text = "Hint (-15s)";
        if (Button* b = buttonHint.get(); b && (textHintObject || imageHintObject)) {
            b->addListener([self = Ref<JumbleGameController>(this)] {
                if (self) self->ShowHint();
            });
        }
    }

    soundSource.reset(w.findWithTag(soundSourceTag));

    if (SceneObject* grid = lettersGrid.get())
        for (SceneObject* child : grid->children()) child->setActive(false);

    std::vector<WordWithHints>& list = *wordsWithHints;
    if (list.empty()) return;

    for (index = 0; index < static_cast<int32_t>(list.size()); ++index) {
        const std::string& text = list[static_cast<size_t>(index)].word;
        const int length = jumble::textUnits(text);
        longestWordLength = std::max(longestWordLength, length);
        if (jumble::spaceCount(text) > 0) {
            wordsInSentence = jumble::spaceCount(text) + 1;
            longestWordLength = std::max(longestWordLength, wordsInSentence);
            if (wordsInSentence < lettersCount && length > 0) lettersCount = wordsInSentence;
        } else if (length < lettersCount && length > 0) {
            lettersCount = length;
        }
    }

    if (randomizeList) ShuffleWords(list);
    if (lettersUsable_) startRoutine("UpdateLevel");
}

void JumbleGameController::frameUpdate() {
    Runtime& rt = runtime();
    const float dt = rt.clock().deltaTime();

    if (scoreCount < score) {
        // min: float rounding at a factor of 1 must not overshoot the score.
        scoreCount = std::min(lerp(scoreCount, score, std::min(dt * 10.0f, 1.0f)), score);
        UpdateScore();
    }

    Input& in = rt.use<Input>();
    if (isGameOver) {
        if (in.buttonDown(confirmButton)) Restart();
        if (in.buttonDown(pauseButton)) world().loadScene(mainMenuLevelName);
        return;
    }

    if (SceneObject* c = cursor.get()) {
        if (in.axis("Horizontal") != 0 || in.axis("Vertical") != 0) c->setActive(true);
        if (in.axisRaw("Mouse X") != 0 || in.axisRaw("Mouse Y") != 0 || in.mouseButtonDown(0) || in.touchCount() > 0)
            c->setActive(false);
        if (eventSystem)
            if (SceneObject* selected = eventSystem->selected()) c->transform().setPosition(selected->transform().position());
    }

    if (timeLeft > 0 && timeRunning) timeLeft -= dt;
    UpdateTime();

    if (in.buttonDown(pauseButton)) {
        if (isPaused)
            Unpause();
        else
            Pause(true);
    }
}

void JumbleGameController::UpdateScore() {
    if (Text* t = scoreText.get()) t->text = formatInt(ceilToInt(scoreCount));
}

void JumbleGameController::UpdateTime() {
    SceneObject* icon = timerIcon.get();
    if (!icon) return;
    // A zero-length countdown would divide 0 by 0.
    if (Image* bar = timerBar.get()) bar->setFillAmount(time > 0 ? timeLeft / time : 0);
    if (Text* t = timerText.get()) t->text = formatInt(roundHalfEven(timeLeft));
    if (timeLeft > 0) return;

    if (Text* hint = textHintObject.get()) hint->text = "Hint: " + completeWord;
    startRoutine(GameOver(2.0f));
    if (Animation* a = icon->get<Animation>(); a && a->defaultClip()) a->play();
    playSound(soundTimeUp);
}

void JumbleGameController::Pause(bool showMenu) {
    isPaused = true;
    runtime().clock().setTimeScale(0);
    if (eventSystem) buttonBeforePause.reset(eventSystem->selected());
    if (showMenu) {
        setShown(pauseCanvas, true);
        object().setActive(false);
    }
}

void JumbleGameController::Unpause() {
    isPaused = false;
    runtime().clock().setTimeScale(1);
    setShown(pauseCanvas, false);
    object().setActive(true);
    if (eventSystem) eventSystem->select(buttonBeforePause.get());
}

void JumbleGameController::Restart() { world().loadScene(world().activeSceneName()); }

void JumbleGameController::setQuestionButtons(bool shown) {
    SceneObject* panel = questionObject.get();
    if (!panel) return;
    for (const char* name : {"ButtonVoice", "ButtonShare", "ButtonNext"}) setShown(panel->findChild(name), shown);
}

void JumbleGameController::playSound(const std::shared_ptr<AudioClip>& clip) {
    if (!clip) return;
    SceneObject* source = soundSource.get();
    if (!source) return;
    if (AudioPlayer* player = source->get<AudioPlayer>()) player->playOneShot(clip);
}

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
            routine("CROneStepSharing", &JumbleGameController::CROneStepSharing))

}  // namespace zy
