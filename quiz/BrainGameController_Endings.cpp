/*
 * Ends a game: each of the two ending routines waits out a delay, shows an advertisement that is
 * due, fills and opens its panel, stores the score and plays a sound. The score is stored before
 * the high score label is written, so a new record shows at once. An advertisement passes through
 * a flag, set when one is loaded and used up when a panel appears. Where the victory panel has a
 * ranking list, the shared players vector is sorted in place, so from then on a position in it is
 * a rank and not a seat in the player row.
 */
#include <algorithm>

#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/media/AudioPlayer.h"
#include "platform/services/Catalogue.h"
#include "platform/services/NumberText.h"
#include "platform/services/Prefs.h"
#include "platform/services/Share.h"
#include "platform/ui/Text.h"
#include "shell/ShareNotice.h"
#include "quiz/BrainGameController.h"
#include "quiz/BrainParts.h"

namespace zy {

using brain::setShown;

void BrainGameController::playSound(const std::shared_ptr<AudioClip>& clip) {
    if (!clip) return;
    SceneObject* source = soundSource.get();
    if (!source) return;
    if (AudioPlayer* player = source->get<AudioPlayer>()) player->playOneShot(clip);
}

// A loaded advertisement is just marked as due here, and showDueInterstitial shows it later. One
// that is not loaded is requested whatever allowShow says, so that a later call can find it ready.
void BrainGameController::showInterstitialOrLoad(bool allowShow) {
    if (interstitial == 0) return;
    Ads& ads = runtime().use<Ads>();
    if (ads.isLoaded(interstitial)) {
        if (allowShow) interstitialDue_ = true;
    } else {
        ads.loadInterstitial(interstitial, request);
    }
}

void BrainGameController::showDueInterstitial() {
    if (!interstitialDue_) return;
    // Cleared before the check below, so a due advertisement that is no longer loaded is dropped
    // instead of turning up at some later ending.
    interstitialDue_ = false;
    Ads& ads = runtime().use<Ads>();
    if (ads.isLoaded(interstitial)) ads.showInterstitial(interstitial);
}

void BrainGameController::storeHighScore(float score) {
    if (score <= highScore) return;
    // Another window on the same file may have set a higher one since this scene read it.
    Prefs& prefs = runtime().use<Prefs>();
    const std::string key = highScoreKey(world().activeSceneName(), pace);
    prefs.raiseFloat(key, score);
    // With a score of 300 and 350 already stored, highScore becomes 350. The maximum also keeps it
    // from falling below the score just made.
    highScore = std::max(score, prefs.getFloat(key, score));
}

// The comparison is strict, so the earlier of equal players wins: scores 5, 9, 9 give the second.
// A negative count is raised to 0 before the cast, which would otherwise turn it into a huge size.
// Null means nobody is playing.
const Player* BrainGameController::bestPlayer() const {
    const Player* best = nullptr;
    const size_t n = std::min(players.size(), static_cast<size_t>(std::max(numberOfPlayers, 0)));
    for (size_t i = 0; i < n; ++i)
        if (!best || players[i].score > best->score) best = &players[i];
    return best;
}

Routine BrainGameController::GameOver(float delay) {
    // Set before the wait, because markPlayerOnTurn then finds nobody on turn and clears the marks
    // at once, not after the delay.
    isGameOver = true;
    markPlayerOnTurn();
    co_await waitSeconds(delay);
    // In the frame the panel shows: it is under the advertisement and seen when that closes.
    showDueInterstitial();
    SceneObject* panel = gameOverCanvas.get();
    if (!panel) co_return;

    Catalogue& cat = runtime().use<Catalogue>();
    if (Text* t = gameOverTitle.need(*panel, *this)) t->text = cat.tr("Game Over");
    panel->setActive(true);
    if (const Player* p = current()) {
        if (Text* t = gameOverScore.in(*panel)) t->text = fill(cat.tr("Score {score}"), {{"score", formatNumber(p->score)}});
        storeHighScore(p->score);
    }
    if (Text* t = gameOverHighScore.need(*panel, *this))
        t->text = fill(cat.tr("High score {score}"), {{"score", formatNumber(highScore)}});
    playSound(soundGameOver);
}

Routine BrainGameController::Victory(float delay) {
    isGameOver = true;
    markPlayerOnTurn();
    co_await waitSeconds(delay);
    showDueInterstitial();
    SceneObject* panel = victoryCanvas.get();
    if (!panel) co_return;

    Catalogue& cat = runtime().use<Catalogue>();
    // Provisional: rankPlayers replaces this title when the panel has a ranking list.
    if (Text* t = victoryTitle.need(*panel, *this)) t->text = cat.tr("Game Over");
    panel->setActive(true);

    Text* scoreLabel = victoryScore.in(*panel);
    Text* highLabel = victoryHighScore.in(*panel);
    SceneObject* list = victoryRanking.in(*panel);
    // Of several players the best score is the game's; the ranking shows everyone's, so the score
    // label, which would name whoever was next in turn, stands aside.
    const bool several = numberOfPlayers >= 2;
    // This branch needs both labels. If one is missing, the branch below still stores the best
    // score of several players, provided there is a ranking to show it.
    if (const Player* p = several ? bestPlayer() : current(); p && scoreLabel && highLabel) {
        scoreLabel->text = fill(cat.tr("Score {score}"), {{"score", formatNumber(p->score)}});
        scoreLabel->object().setActive(!(several && list));
        storeHighScore(p->score);
        highLabel->text = fill(cat.tr("High score {score}"), {{"score", formatNumber(highScore)}});
    } else if (const Player* best = bestPlayer(); several && list && best) {
        storeHighScore(best->score);  // the ranking shows the scores
    }

    // Has to follow the code above: the sort moves other players into the places that p and
    // current() refer to.
    if (list) rankPlayers(*panel, *list);

    // Of the questions asked: a game that ran out of harder questions is complete, not cut off.
    if (Text* t = victoryProgress.in(*panel))
        t->text = formatInt(correctAnswers) + "/" + formatInt(questionLimit >= 1 ? askedQuestions_ : questionLimit);

    playSound(soundVictory);
}

// The loops count with the index member, so its value is changed when this returns.
void BrainGameController::rankPlayers(SceneObject& panel, SceneObject& list) {
    Catalogue& cat = runtime().use<Catalogue>();
    if (Text* t = victoryTitle.need(panel, *this)) t->text = cat.tr("Results");

    // Stable, so equal players keep their order. Slots out of the game carry the -1 set in
    // UpdatePlayers and sink behind players with 0 or more.
    std::stable_sort(players.begin(), players.end(), [](const Player& a, const Player& b) { return a.score > b.score; });

    // Ranks beyond the slots there are have no player to show.
    const int32_t ranked = std::clamp(numberOfPlayers, 0, static_cast<int32_t>(players.size()));
    auto row = [&](int32_t k) -> SceneObject* {
        SceneObject* r = list.child(static_cast<size_t>(k));
        if (!r)
            Log::error("BrainGameController on '" + object().path() + "': the ranking list '" + list.path() +
                       "' has no row " + std::to_string(k));
        return r;
    };

    int32_t winners = 0;
    // After the sort the winners are the leading run of equal scores: 50, 50, 30 gives 2.
    for (index = 0; index < ranked; ++index)
        if (index == 0 || players[static_cast<size_t>(index)].score == players[0].score) ++winners;

    for (index = 0; index < ranked; ++index) {
        const Player& p = players[static_cast<size_t>(index)];
        // Icons are switched off here and never on. With scores 0, 0, 0 there are three winners,
        // yet the icons go, since a win needs points.
        if (p.score > 0 && index < winners) continue;
        // The rows are the designer's, found by position; the icon is each row's own.
        if (SceneObject* r = row(index)) setShown(r->findChild("WinnerIcon"), false);
    }

    for (index = 0; index < ranked; ++index) {
        const Player& p = players[static_cast<size_t>(index)];
        SceneObject* r = row(index);
        if (!r) continue;
        if (Text* name = r->get<Text>()) {
            name->text = p.name;
            name->color = p.color;
        }
        if (Text* score = brain::componentOn<Text>(r->child(0))) score->text = formatNumber(p.score);
    }

    for (index = ranked; index < static_cast<int32_t>(players.size()); ++index)
        if (SceneObject* r = row(index)) r->setActive(false);

    Text* result = victoryResult.need(panel, *this);
    // Must precede players[0], as the vector may be empty. From here on there is at least one
    // winner.
    if (!result || ranked == 0) return;
    const Player& first = players[0];
    if (winners == 1) {
        result->text = fill(cat.tr("{name} wins with {points} points!"),
                            {{"name", first.name}, {"points", formatNumber(first.score)}});
        return;
    }
    // Joins the winners from the last backwards and leaves the first for the end of the sentence.
    // With A, B and C level, names starts as C, the loop makes it "C, B", and the text closes with
    // A. With two winners the loop does not run.
    std::string names = players[static_cast<size_t>(winners - 1)].name;
    for (index = winners - 2; index >= 1; --index)
        names = fill(cat.tr("{list}, {name}"), {{"list", names}, {"name", players[static_cast<size_t>(index)].name}});
    result->text = fill(cat.tr("It's a draw between {list}, and {name}, each with {points} points!"),
                        {{"list", names}, {"name", first.name}, {"points", formatNumber(first.score)}});
}

void BrainGameController::shareScreenShot() { startRoutine(CROneStepSharing()); }

Routine BrainGameController::CROneStepSharing() {
    co_await endOfFrame();
    Share& share = runtime().use<Share>();
    share.captureScreenshot("screenshot");
    share.share("screenshot", "", "");
    // After the capture: the notice is not part of the picture it announces.
    showShareNotice(shareNotice.get());
}

}  // namespace zy
