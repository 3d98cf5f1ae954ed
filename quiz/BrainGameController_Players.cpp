/*
 * Sets up the players and keeps their names, scores, lives and time display current. Choosing a
 * player count leads into UpdatePlayers, which caps it, deals out lives and leaves the first
 * player on turn. During play, the score and the bars glide towards their targets by a share that
 * depends on the frame time. A question that runs out of time costs a life, is announced and then
 * ends through ShowResult. Much of this works on the player that currentPlayer points at, so that
 * index has to be right before the display methods are called.
 */
#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/core/Math.h"
#include "platform/core/Runtime.h"
#include "platform/media/Animation.h"
#include "platform/services/Catalogue.h"
#include "platform/services/NumberText.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "quiz/BrainGameController.h"
#include "quiz/BrainReview.h"
#include "quiz/BrainParts.h"

namespace zy {

using brain::componentOn;

void BrainGameController::SetNumberOfPlayers(float setValue) {
    // Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    numberOfPlayers = static_cast<int32_t>(roundHalfEven(setValue));
    // The requested count, before set-up caps it at the slots there are.
    questionsPerGroup = defaultQuestionsPerGroup * numberOfPlayers;
    if (Text* t = playerCountText.get()) t->text = fill(runtime().use<Catalogue>().trn("{n} PLAYER", "{n} PLAYERS", static_cast<unsigned long>(std::max(0, numberOfPlayers))),
                                                      {{"n", formatInt(numberOfPlayers)}});
    // The rules that hold for this many players: one may try again, several pass the turn.
    if (Text* t = rulesText.get()) t->text = numberOfPlayers >= 2 ? rulesSeveralPlayers : rulesOnePlayer;
    // Comes after the texts above, which are worded from the requested count, because it may lower
    // numberOfPlayers.
    UpdatePlayers();
}

void BrainGameController::UpdatePlayers() {
    const int32_t slots = static_cast<int32_t>(players.size());
    numberOfPlayers = std::min(numberOfPlayers, slots);

    if (SceneObject* row = playersObject.get()) {
        for (index = 0; index < slots; ++index) {
            const bool playing = index < numberOfPlayers;
            // A slot out of the game gets -1, below the starting 0, so that a ranking by score
            // puts it behind those who play.
            players[static_cast<size_t>(index)].score = playing ? 0.0f : -1.0f;
            if (SceneObject* panel = row->child(static_cast<size_t>(index)))
                panel->setActive(playing);
            else
                Log::error("BrainGameController on '" + object().path() + "': the player row '" + row->path() +
                           "' has no panel " + std::to_string(index) + " for player '" +
                           players[static_cast<size_t>(index)].name + "'");
        }
    }

    if (players.empty()) {
        Log::error("You cannot play the game without setting up at least one player in the Player Options list");
        return;
    }

    // Runs downwards so that currentPlayer ends at 0 and the first player begins. It is set before
    // UpdateScore, which finds its player through current().
    for (index = numberOfPlayers - 1; index >= 0; --index) {
        currentPlayer = index;
        Player& p = players[static_cast<size_t>(index)];
        UpdateScore();
        p.lives = lives;
        Updatelives();
        if (Text* name = componentOn<Text>(p.nameText.get())) {
            name->text = p.name;
            name->color = p.color;
        }
    }

    if (Player* p = current()) {
        if (Image* bar = p->livesBar.get()) {
            // The width of one life, measured from the bar as it stands: 120 wide with 3 lives
            // gives 40. Without lives there is nothing to divide by, and the flag then keeps
            // updatePlayerDisplay from resizing the bar.
            livesBarWidthKnown_ = p->lives > 0;
            if (livesBarWidthKnown_) livesBarWidth = bar->object().transform().size().x / p->lives;
        }
    }
    markPlayerOnTurn();
}

// Tries the players after the current one and comes back to the current one last: with 3 players
// and currentPlayer 2 the order is 0, 1, 2. A sole survivor therefore gets their own index, and -1
// means that nobody can go on.
int32_t BrainGameController::nextPlayerInTurn() const {
    const int32_t n = std::min(numberOfPlayers, static_cast<int32_t>(players.size()));
    for (int32_t step = 1; step <= n; ++step) {
        const int32_t k = (currentPlayer + step) % std::max(n, 1);
        // A negative currentPlayer can leave a negative remainder, which must not be used as an
        // index.
        if (k >= 0 && !outOfLives(players[static_cast<size_t>(k)])) return k;
    }
    return -1;
}

void BrainGameController::markPlayerOnTurn() {
    SceneObject* row = playersObject.get();
    if (!row) return;
    // The panel holding the current player's name: the row's order is the players' only until a ranking.
    const Player* p = isGameOver ? nullptr : current();
    // Null when the game is over or the player has no name label. No panel equals null, so the
    // marks then go off.
    SceneObject* onTurn = p && p->nameText ? p->nameText->parent() : nullptr;
    for (SceneObject* panel : row->children())
        if (SceneObject* mark = panel->findChild("Turn")) mark->setActive(panel == onTurn);
}

void BrainGameController::UpdateScore() {
    Player* p = current();
    if (!p) return;
    if (Text* t = componentOn<Text>(p->scoreText.get())) t->text = formatNumber(p->score);
}

void BrainGameController::updatePlayerDisplay(Player& p, float dt) {
    if (SceneObject* name = p.nameText.get()) {
        SceneObject* row = playersObject.get();
        SceneObject* bonusDisplay = bonusObject.get();
        if (!bonusDisplay) {
            if (!reportedNoBonusObject_)
                Log::error("BrainGameController on '" + object().path() +
                           "': players have name labels but bonusObject is not set; the player row does not move");
            reportedNoBonusObject_ = true;
        } else if (slidePlayers && row && bonusDisplay->transform().position().x != name->transform().position().x) {
            Vec2 at = row->transform().anchoredPosition();
            // The target is -100 for player 0 and -500 for player 2. The share is capped at 1, so
            // a long frame lands on the target and does not overshoot.
            at.x = lerp(at.x, -200.0f * static_cast<float>(currentPlayer) - 100.0f, std::min(dt * 10, 1.0f));
            row->transform().setAnchoredPosition(at);
        }
    }

    if (p.score < p.scoreCount) {
        // Rounding up makes the count arrive: from 99 towards 100 with a share of 0.2, 99.2
        // becomes 100, where the plain value would creep closer in ever smaller steps.
        p.score = static_cast<float>(ceilToInt(lerp(p.score, p.scoreCount, std::min(dt * 10, 1.0f))));
        UpdateScore();
    }

    if (Image* bar = p.livesBar.get(); bar && livesBarWidthKnown_) {
        Transform& t = bar->object().transform();
        Vec2 size = t.size();
        size.x = lerp(size.x, p.lives * livesBarWidth, std::min(dt * 8, 1.0f));
        t.setSize(size);
    }
}

void BrainGameController::UpdateTime() {
    SceneObject* icon = timerIcon.get();
    // The icon decides whether there is a timer: without it the time-out below, with its lost
    // life, does not happen either.
    if (!icon) return;
    const float dt = runtime().clock().deltaTime();

    if (Image* bar = timerBar.get()) {
        if (timerRunning) {
            // A question without time has none left: an empty bar, not 0 / 0.
            const Question* q = currentQuestionRecord();
            const float allowed = q ? q->time : 0;
            bar->setFillAmount(allowed > 0 ? timeLeft / allowed : 0);
        } else {
            // While the timer stands still the bar glides back to full.
            bar->setFillAmount(lerp(bar->fillAmount(), 1, std::min(dt * 10, 1.0f)));
        }
    }
    if (Text* t = timerText.get()) t->text = timerRunning ? formatInt(roundHalfEven(timeLeft)) : std::string();

    if (timeLeft <= 0 && timerRunning) {
        // Taken before nextPlayerInTurn is asked, so that the search already sees the lower number
        // of lives.
        if (Player* p = current()) p->lives -= 1;
        Updatelives();
        if (Animation* a = icon->get<Animation>(); a && a->defaultClip()) a->play();
        playSound(soundTimeUp);
        if (const Question* q = currentQuestionRecord(); q && mistakeCount == 0) reviewQuestion(*this, *q, false);
        // Said as well as heard: the bar alone does not tell a child why the question ended.
        const int32_t next = playInTurns && numberOfPlayers >= 2 && !isGameOver ? nextPlayerInTurn() : -1;
        // The search can return the current player when the others are out, and then no change of
        // turn is announced.
        if (next >= 0 && next != currentPlayer)
            showTurnNotice(fill(runtime().use<Catalogue>().tr("Time's up: {name}'s turn"), {{"name", players[static_cast<size_t>(next)].name}}));
        else
            showTurnNotice(runtime().use<Catalogue>().tr("Time's up!"));
        // Comes last, so that the learning record and the notice are drawn from the question and
        // player whose time ran out.
        ShowResult(false);
    }
}

}  // namespace zy
