/*
 * Runs a game from start-up to its ending panel. Each frame frameUpdate eases the shown score,
 * places the cursor and counts timeLeft down; at zero UpdateTime starts GameOver, while Victory is
 * left for the mode to start. Both endings set isGameOver, which cuts frameUpdate down to the
 * restart and menu keys, then wait, fill their panel and store the score. Pause and Unpause hand
 * the selection over through buttonBeforePause. The start-up steps depend on their order, as
 * hideCursor reads the eventSystem that startAdsAndHidePanels sets.
 */
#include "shell/GameControllerCore.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Math.h"
#include "platform/core/Runtime.h"
#include "platform/media/Animation.h"
#include "platform/media/AudioPlayer.h"
#include "platform/services/Catalogue.h"
#include "platform/services/NumberText.h"
#include "platform/services/Prefs.h"
#include "platform/ui/Image.h"
#include "platform/ui/Input.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiSelection.h"
#include "shell/Flash.h"
#include "shell/LevelUnlock.h"

namespace zy {

namespace {
void setShown(const Ref<SceneObject>& o, bool on) {
    if (SceneObject* p = o.get()) p->setActive(on);
}
}  // namespace

void GameControllerCore::startAdsAndHidePanels() {
    Runtime& rt = runtime();

    Ads& ads = rt.use<Ads>();
    // 0 means no ad yet. A handle from an earlier start is given back before the new one
    // overwrites it.
    if (interstitial != 0) ads.destroyInterstitial(interstitial);
    interstitial = ads.createInterstitial(interstitialAdUnitId);
    // Kept as a member because showInterstitialOrReload loads with the same request again.
    request = standardAdRequest();
    ads.loadInterstitial(interstitial, request);

    rt.use<Input>().multiTouchEnabled = false;
    eventSystem = &rt.use<UiSelection>();

    setShown(gameOverCanvas, false);
    setShown(victoryCanvas, false);
    setShown(pauseCanvas, false);
    // Shown by the game when something happens; found while shown, at start-up.
    setShown(scorePop, false);
    setShown(timePop, false);
    setShown(roundBanner, false);
}

void GameControllerCore::showScore() { UpdateScore(); }

void GameControllerCore::readHighScore() {
    Prefs& prefs = runtime().use<Prefs>();
    // The pace is part of the record's key, so it has to be read first. storeHighScore builds its
    // key from the same pace.
    pace = storedPlayPace(prefs);
    highScore = prefs.getFloat(highScoreKey(world().activeSceneName(), pace), 0);
}

void GameControllerCore::hideCursor() {
    setShown(cursor, false);
    // Only a key from now on brings it back, not one from the scene before.
    focusWasShown_ = eventSystem && eventSystem->focusShown();
}

void GameControllerCore::frameUpdate() {
    Runtime& rt = runtime();
    const float dt = rt.clock().deltaTime();

    // Covers a share of the remaining gap each frame: at dt 0.02 the factor is 0.2, so a count of
    // 0 heading for 100 goes to 20, then 36. The factor is capped at 1 so that a long frame lands
    // on the score and not beyond it.
    if (scoreCount < score) {
        // min: float rounding at a factor of 1 must not overshoot the score.
        scoreCount = std::min(lerp(scoreCount, score, std::min(dt * 10.0f, 1.0f)), score);
        UpdateScore();
    }

    Input& in = rt.use<Input>();
    // Returning here also keeps UpdateTime from running with the clock still at zero, which would
    // start another GameOver every frame.
    if (isGameOver) {
        if (in.buttonDown(confirmButton)) Restart();
        if (in.buttonDown(pauseButton)) world().loadScene(mainMenuLevelName);
        return;
    }

    if (SceneObject* c = cursor.get()) {
        // The tests below run in order and the last one to apply wins: an arrow key shows the
        // cursor, yet it is hidden again in the same frame if the focus is hidden or the selection
        // is off the board.
        if (in.axis("Horizontal") != 0 || in.axis("Vertical") != 0) c->setActive(true);
        if (in.axisRaw("Mouse X") != 0 || in.axisRaw("Mouse Y") != 0 || in.mouseButtonDown(0) || in.touchCount() > 0)
            c->setActive(false);
        // The cursor is the keyboard's: back with the focus (a key, a stick), gone with it after a
        // pointer press.
        const bool focus = eventSystem && eventSystem->focusShown();
        // Only the change from hidden to shown counts, so a focus that merely lasts doesn't bring
        // back a cursor the mouse has just hidden.
        if (focus && !focusWasShown_) c->setActive(true);
        focusWasShown_ = focus;
        SceneObject* selected = eventSystem ? eventSystem->selected() : nullptr;
        // Off the board (the next button, the top bar) the focus ring marks the control, alone.
        if (!focus || (selected && !onBoard(*selected))) c->setActive(false);
        if (selected && onBoard(*selected)) c->transform().setPosition(selected->transform().position());
    }

    if (timeLeft > 0 && clockRuns()) timeLeft -= dt * clockRate(pace);
    UpdateTime();

    if (in.buttonDown(pauseButton)) pauseKey();
}

void GameControllerCore::pauseKey() {
    if (isPaused)
        Unpause();
    else
        Pause(true);
}

void GameControllerCore::UpdateScore() {
    // Rounded up, so the label reads 100 as soon as the count passes 99 and doesn't wait for the
    // slow end of the easing.
    if (Text* t = scoreText.get()) t->text = formatInt(ceilToInt(scoreCount));
}

void GameControllerCore::UpdateTime() {
    SceneObject* icon = timerIcon.get();
    // Without a timer icon the method ends before the time-out below, so such a scene never loses
    // by the clock here.
    if (!icon) return;
    // A zero-length countdown would divide 0 by 0.
    if (Image* bar = timerBar.get()) bar->setFillAmount(time > 0 ? timeLeft / time : 0);
    // Halves go to the even number: 2.5 shows 2 and 3.5 shows 4. The last half second already
    // shows 0 while the game goes on.
    if (Text* t = timerText.get()) t->text = formatInt(roundHalfEven(timeLeft));
    if (timeLeft > 0) return;

    // Asked before the routine starts, because GameOver needs the delay as its argument.
    const float endingDelay = timeRanOut();
    startRoutine(GameOver(endingDelay));
    if (Animation* a = icon->get<Animation>(); a && a->defaultClip()) a->play();
    playSound(timeUpSound());
}

void GameControllerCore::Pause(bool showMenu) {
    isPaused = true;
    // The pause menu's ring is the one ring; the board's cursor waits under the menu unseen.
    if (showMenu) setShown(cursor, false);
    runtime().clock().setTimeScale(0);
    // Read before the menu shows, in case showing it moves the selection. Unpause selects this
    // control again.
    if (eventSystem) buttonBeforePause.reset(eventSystem->selected());
    if (showMenu) {
        setShown(pauseCanvas, true);
        // The controller switches off its own object, last of all; Unpause has to switch it on
        // again.
        object().setActive(false);
    }
}

void GameControllerCore::Unpause() {
    // A clock running behind a panel that hides the board would let the game run out unseen.
    isPaused = holdsPause();
    runtime().clock().setTimeScale(isPaused ? 0 : 1);
    setShown(pauseCanvas, false);
    object().setActive(true);
    if (eventSystem) eventSystem->select(buttonBeforePause.get());
    SceneObject* back = buttonBeforePause.get();
    if (eventSystem && eventSystem->focusShown() && back && onBoard(*back)) setShown(cursor, true);
}

void GameControllerCore::Restart() { world().loadScene(world().activeSceneName()); }

void GameControllerCore::playSound(const std::shared_ptr<AudioClip>& clip) {
    if (!clip) return;
    SceneObject* source = soundSource.get();
    if (!source) return;
    if (AudioPlayer* player = source->get<AudioPlayer>()) player->playOneShot(clip);
}

// Entries are claimed from the front and never released, so a known template is met before a free
// entry. There is room for two templates; a third gets null, and popUp then shows it from copies
// that aren't kept.
GameControllerCore::PopCopies* GameControllerCore::copiesOf(SceneObject* tmpl) {
    for (PopCopies& p : pops_)
        if (p.of == tmpl || !p.of) {
            p.of = tmpl;
            return &p;
        }
    return nullptr;
}

SceneObject* GameControllerCore::keepCopy(SceneObject& tmpl, Ref<SceneObject>& slot) {
    SceneObject* copy = world().clone(tmpl, tmpl.parent(), false);
    slot = Ref<SceneObject>(copy);
    // Set on the copy alone. The template keeps its own setting, which the extra copies of a burst
    // follow.
    if (Flash* f = copy->get<Flash>()) f->destroyAtEnd = false;  // hides at its end, to be shown again
    return copy;
}

void GameControllerCore::keepPopUpCopies() {
    for (const Ref<SceneObject>* pop : {&scorePop, &timePop}) {
        SceneObject* tmpl = pop->get();
        PopCopies* kept = tmpl ? copiesOf(tmpl) : nullptr;
        if (!kept) continue;
        // Fills only empty slots, so a second call adds nothing.
        for (Ref<SceneObject>& c : kept->copies)
            if (!c) keepCopy(*tmpl, c)->setActive(false);
    }
}

void GameControllerCore::popUp(const Ref<SceneObject>& pop, const std::string& text) {
    SceneObject* tmpl = pop.get();
    if (!tmpl) return;
    tmpl->setActive(false);
    PopCopies* kept = copiesOf(tmpl);
    SceneObject* copy = nullptr;
    Ref<SceneObject>* free = nullptr;
    // Takes the first hidden copy, and otherwise remembers the first empty slot. With six copies
    // all showing there is neither, so the seventh pop-up is a clone that no slot holds.
    if (kept)
        for (Ref<SceneObject>& c : kept->copies) {
            if (!c) {
                if (!free) free = &c;
            } else if (!c->activeSelf()) {
                copy = c.get();
                break;
            }
        }
    if (copy) copy->setAsLastSibling();  // over what came since, as a new copy would be
    else if (free) copy = keepCopy(*tmpl, *free);
    else copy = world().clone(*tmpl, tmpl->parent(), false);
    Text* label = copy->get<Text>();
    if (!label)
        if (SceneObject* c = copy->findChild("Text")) label = c->get<Text>();
    if (label) label->text = text;
    // Shown last, so that the text is in place before the pop-up appears.
    copy->setActive(true);
}

void GameControllerCore::showBanner(const std::string& text) {
    SceneObject* banner = roundBanner.get();
    if (!banner) return;
    if (Text* t = roundBannerText.get()) t->text = text;
    // Flash plays when its object is shown, so a banner still on screen has to go off first to
    // start again.
    if (banner->activeSelf()) banner->setActive(false);
    banner->setActive(true);
}

void GameControllerCore::showInterstitialOrReload() {
    if (interstitial == 0) return;
    Ads& ads = runtime().use<Ads>();
    // An ad that isn't ready is only requested for a later ending; the panel doesn't wait for it.
    if (ads.isLoaded(interstitial))
        ads.showInterstitial(interstitial);
    else
        ads.loadInterstitial(interstitial, request);
}

void GameControllerCore::storeHighScore() {
    if (score <= highScore) return;
    // Another window on the same file may have set a higher one since this scene read it.
    Prefs& prefs = runtime().use<Prefs>();
    const std::string key = highScoreKey(world().activeSceneName(), pace);
    prefs.raiseFloat(key, score);
    // Read back after the raise: if the file holds 150 against this game's 120, highScore becomes
    // 150 and the panel shows that.
    highScore = std::max(score, prefs.getFloat(key, score));
}

std::optional<bool> GameControllerCore::tellProgress(const Ref<SceneObject>& next, const Ref<Text>& needed, bool stored) {
    Text* line = needed.get();
    if (line) line->text.clear();
    const std::optional<LevelStep> step = levelStep(world().activeSceneName());
    if (!step) return std::nullopt;
    const LevelLadder& ladder = *step->ladder;
    // Reaching the threshold exactly is enough. Below it the shortfall is rounded up: 299.6 of 300
    // reads 1 point short, never 0.
    const bool passed = pace == PlayPace::Normal && stored && score >= ladder.threshold;
    if (line && !passed) {
        if (pace != PlayPace::Normal)
            line->text = runtime().use<Catalogue>().tr("Relaxed games open no new levels");
        else if (!step->last())
            line->text = fill(runtime().use<Catalogue>().tr("{n} points short"),
                              {{"n", formatInt(static_cast<long long>(std::ceil(ladder.threshold - score)))}});
    }
    if (SceneObject* button = next.get()) {
        // Both endings store the score after this call, so `passed` has to count beside the stored
        // progress, or a level opened just now would show no button.
        const bool open = !step->last() && (passed || levelOpen(runtime().use<Prefs>(), ladder, step->level + 1));
        button->setActive(open);
    }
    return passed;
}

Routine GameControllerCore::GameOver(float delay) {
    // Set before the wait, so that the board's keys and the clock stop during the delay too.
    isGameOver = true;
    co_await waitSeconds(delay);
    SceneObject* panel = gameOverCanvas.get();
    if (!panel) co_return;
    showInterstitialOrReload();
    Catalogue& cat = runtime().use<Catalogue>();
    const std::optional<bool> passed = tellProgress(gameOverNext, gameOverNeeded, true);
    // A level passed when the clock ran out is passed all the same.
    if (Text* t = gameOverTitle.get()) t->text = cat.tr(passed.value_or(false) ? N_("Level passed") : N_("Game Over"));
    panel->setActive(true);
    if (Text* t = gameOverScore.get()) t->text = fill(cat.tr("Score {score}"), {{"score", formatNumber(score)}});
    // Comes before the high score label is written, so that a new record shows at once.
    storeHighScore();
    if (Text* t = gameOverHighScore.get()) t->text = fill(cat.tr("High score {score}"), {{"score", formatNumber(highScore)}});
    playSound(gameOverSound());
}

Routine GameControllerCore::Victory(float delay) {
    isGameOver = true;
    co_await waitSeconds(delay);
    SceneObject* panel = victoryCanvas.get();
    if (!panel) co_return;
    showInterstitialOrReload();
    Text* scoreLabel = victoryScore.get();
    Text* highLabel = victoryHighScore.get();
    // The score is stored below only if both labels exist. The same condition goes in here, so
    // that an unstored score doesn't count as a pass.
    const std::optional<bool> passed = tellProgress(victoryNext, victoryNeeded, scoreLabel && highLabel);
    Catalogue& cat = runtime().use<Catalogue>();
    // Every word or pair found, but too few points to open the next level.
    if (Text* t = victoryTitle.get()) t->text = cat.tr(passed.value_or(true) ? N_("Level Complete!") : N_("All done"));
    panel->setActive(true);
    if (scoreLabel && highLabel) {
        scoreLabel->text = fill(cat.tr("Score {score}"), {{"score", formatNumber(score)}});
        storeHighScore();
        highLabel->text = fill(cat.tr("High score {score}"), {{"score", formatNumber(highScore)}});
    }
    if (Text* t = victoryTime.get()) {
        // The last frame can take timeLeft just below zero, hence the floor at 0.
        const long long left = std::max(0LL, roundHalfEven(timeLeft));
        t->text = fill(cat.trn("Time left {n} second", "Time left {n} seconds", static_cast<unsigned long>(left)),
                       {{"n", formatInt(left)}});
    }
    playSound(victorySound());
}

}  // namespace zy
