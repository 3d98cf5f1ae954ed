#include "matching/DuoGameController.h"

#include <algorithm>

#include "platform/core/Math.h"
#include "platform/core/Registry.h"
#include "platform/core/Runtime.h"
#include "platform/media/Animation.h"
#include "platform/media/AudioPlayer.h"
#include "platform/services/NumberText.h"
#include "platform/services/Prefs.h"
#include "platform/ui/AssetCodecs.h"
#include "platform/ui/Image.h"
#include "platform/ui/Input.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiSelection.h"

namespace zy {

namespace {
template <class T>
T* componentOn(World& w, const char* path) {
    SceneObject* o = w.find(path);
    return o ? o->get<T>() : nullptr;
}
void hide(const Ref<SceneObject>& o) {
    if (SceneObject* p = o.get()) p->setActive(false);
}
}  // namespace

void DuoGameController::startUp() {
    Runtime& rt = runtime();
    World& w = world();

    Ads& ads = rt.use<Ads>();
    if (interstitial != 0) ads.destroyInterstitial(interstitial);
    interstitial = ads.createInterstitial(interstitialAdUnitId);
    request = standardAdRequest();
    ads.loadInterstitial(interstitial, request);

    rt.use<Input>().multiTouchEnabled = false;
    eventSystem = &rt.use<UiSelection>();

    hide(gameOverCanvas);
    hide(victoryCanvas);
    hide(pauseCanvas);

    scoreText.reset(componentOn<Text>(w, "ScoreText"));
    UpdateScore();
    levelText.reset(componentOn<Text>(w, "LevelText"));

    highScore = rt.use<Prefs>().getFloat(w.activeSceneName() + "HighScore", 0);

    timerIcon.reset(w.find("TimerIcon"));
    if (timerIcon) {
        timerBar.reset(componentOn<Image>(w, "TimerIcon/Bar"));
        timerText.reset(componentOn<Text>(w, "TimerIcon/Text"));
    }

    cursor.reset(w.find("Cursor"));
    hide(cursor);

    timeLeft = time;
    soundSource.reset(w.findWithTag(soundSourceTag));

    if (!pairs.empty()) {
        pairsType = "ImageText";
        if (randomizePairs) ShuffleSpritePairs(pairs);
        UpdateLevel();
    } else if (!pairsTextText.empty()) {
        pairsType = "TextText";
        if (randomizePairs) ShuffleTextTextPairs(pairsTextText);
        UpdateLevelTextText();
    }
}

void DuoGameController::frameUpdate() {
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

    if (timeLeft > 0) timeLeft -= dt;
    UpdateTime();

    if (in.buttonDown(pauseButton)) {
        if (isPaused)
            Unpause();
        else
            Pause(true);
    }
}

void DuoGameController::UpdateScore() {
    if (Text* t = scoreText.get()) t->text = formatInt(ceilToInt(scoreCount));
}

void DuoGameController::UpdateTime() {
    SceneObject* icon = timerIcon.get();
    if (!icon) return;
    // A zero-length countdown would divide 0 by 0.
    if (Image* bar = timerBar.get()) bar->setFillAmount(time > 0 ? timeLeft / time : 0);
    if (Text* t = timerText.get()) t->text = formatInt(roundHalfEven(timeLeft));
    if (timeLeft > 0) return;

    startRoutine(GameOver(0.5f));
    if (Animation* a = icon->get<Animation>(); a && a->defaultClip()) a->play();
    playSound(soundTimeUp);
}

void DuoGameController::Pause(bool showMenu) {
    isPaused = true;
    runtime().clock().setTimeScale(0);
    if (eventSystem) buttonBeforePause.reset(eventSystem->selected());
    if (showMenu) {
        if (SceneObject* p = pauseCanvas.get()) p->setActive(true);
        object().setActive(false);
    }
}

void DuoGameController::Unpause() {
    isPaused = false;
    runtime().clock().setTimeScale(1);
    hide(pauseCanvas);
    object().setActive(true);
    if (eventSystem) eventSystem->select(buttonBeforePause.get());
}

void DuoGameController::Restart() { world().loadScene(world().activeSceneName()); }

void DuoGameController::playSound(const std::shared_ptr<AudioClip>& clip) {
    if (!clip) return;
    SceneObject* source = soundSource.get();
    if (!source) return;
    if (AudioPlayer* player = source->get<AudioPlayer>()) player->playOneShot(clip);
}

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
            routine("Victory", &DuoGameController::Victory))

}  // namespace zy
