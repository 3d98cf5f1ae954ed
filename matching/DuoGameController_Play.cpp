#include <algorithm>

#include "matching/DuoGameController.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/media/StateAnimator.h"
#include "platform/services/Catalogue.h"
#include "platform/services/NumberText.h"
#include "platform/services/Speech.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "shell/review/Learning.h"

namespace zy {

namespace {
void playState(SceneObject& card, const char* state) {
    if (StateAnimator* a = card.get<StateAnimator>()) a->play(state);
}

// A solved card stays in place until LevelUp() hides it, so its button has to stop reporting
// picks.
void retire(SceneObject& card) {
    if (Button* b = card.get<Button>()) {
        b->interactable = false;
        b->removeAllListeners();
    }
}

// The word of an image-text pair when `image` shows the sprite named by `word`'s label.
bool imageMatchesWord(const Part<Image>& picture, const Part<Text>& label, SceneObject& image, SceneObject& word,
                      std::string& spoken) {
    Image* i = picture.in(image);
    const Sprite* s = i ? i->sprite.get() : nullptr;
    Text* t = label.in(word);
    if (!s || !t || s->name != t->text) return false;
    spoken = s->name;
    return true;
}
// An answer about the pair whose card is `card`, for the learning records.
void reviewPair(DuoGameController& c, SceneObject& card, bool right) {
    if (c.pairsType == PairsType::TextText) {
        Text* key = c.cardText2.in(card);
        if (!key) return;
        for (const PairTextText& p : c.pairsTextText)
            if (p.firstText == key->text) return recordAnswer(c, kModePairs, p.firstText, p.secondText, right);
    } else if (c.pairsType == PairsType::ImageText) {
        Image* i = c.cardImage.in(card);
        Text* t = c.cardText.in(card);
        std::string word = i && i->sprite ? i->sprite->name : t ? t->text : "";
        if (!word.empty()) recordAnswer(c, kModePictures, word, "", right);
    }
}
}  // namespace

void DuoGameController::SelectObject(SceneObject* card) {
    if (!card) {
        Log::error("DuoGameController on '" + object().path() + "': SelectObject got no card; pick skipped");
        return;
    }
    // A picture card that is heard says its word at every pick, before the player chooses.
    if (pairsType == PairsType::TextText) {
        Image* picture = cardImage.in(*card);
        Text* key = cardText2.in(*card);
        if (picture && picture->enabled() && key)
            for (const PairTextText& p : pairsTextText)
                if (p.hearFirst && p.firstImage && p.firstText == key->text) {
                    Speech& speech = runtime().use<Speech>();
                    speech.stop();
                    speech.queue(p.firstText);
                    break;
                }
    }
    if (firstOfPair) {
        playState(*card, "PairSelect");
        firstOfPair = false;
        firstObject.reset(card);
        playSound(soundSelect);
        return;
    }

    SceneObject* first = firstObject.get();
    if (card == first) {
        playState(*card, "PairIdle");
    } else if (!first) {
        Log::error("DuoGameController on '" + object().path() + "': the first picked card is gone; pick skipped");
    } else {
        bool correct = false;
        std::string spoken;
        if (pairsType == PairsType::ImageText) {
            correct = imageMatchesWord(cardImage, cardText, *first, *card, spoken) ||
                      imageMatchesWord(cardImage, cardText, *card, *first, spoken);
        } else if (pairsType == PairsType::TextText) {
            Text* a = cardText2.in(*first);
            Text* b = cardText2.in(*card);
            correct = a && b && a->text == b->text;
            if (correct) spoken = a->text;
        }
        const bool animated = card->get<StateAnimator>() != nullptr;
        if (correct) {
            if (animated) {
                playState(*first, "PairCorrect");
                playState(*card, "PairCorrect");
            }
            score += bonusPerLevel;
            UpdateScore();
            popUp(scorePop, "+" + formatNumber(bonusPerLevel));
            reviewPair(*this, *card, true);
            retire(*first);
            retire(*card);
            Speech& speech = runtime().use<Speech>();
            speech.stop();
            // On image-text boards the word is spoken too: hearing it is the point of the game.
            if (!spoken.empty()) speech.queue(spoken);
            --pairsLeft;
            if (pairsLeft < 1) startRoutine(LevelUp(0.5f));
        } else {
            if (animated) {
                playState(*first, "PairWrong");
                playState(*card, "PairWrong");
            }
            playSound(soundWrong);
            reviewPair(*this, *first, false);
            if (penalisesMistakes(pace)) {
                timeLeft -= 3;
                popUp(timePop, fill(runtime().use<Catalogue>().tr("−{n} s"), {{"n", "3"}}));
            }
        }
    }
    firstOfPair = true;
}

Routine DuoGameController::LevelUp(float delay) {
    co_await waitSeconds(delay);
    for (auto& c : pairsArray)
        if (SceneObject* o = c.get()) o->setActive(false);
    pairsArray.clear();
    const bool pairsRemain = currentPair < static_cast<int32_t>(pairs.size()) ||
                             currentPair < static_cast<int32_t>(pairsTextText.size());
    if (!pairsRemain) {
        startRoutine(Victory(0.5f));
        co_return;
    }
    ++currentLevel;
    pairsCount = std::max(0, std::min(pairsCount + pairsIncrease, pairsMaximum));
    fitBoardSize();
    playSound(soundLevelUp);
    if (pairsType == PairsType::ImageText)
        UpdateLevel();
    else if (pairsType == PairsType::TextText)
        UpdateLevelTextText();
    showBanner(fill(runtime().use<Catalogue>().trn("{level} {number}: {n} pair", "{level} {number}: {n} pairs",
                                                   static_cast<unsigned long>(std::max(0, pairsLeft))),
                    {{"level", levelNamePrefix}, {"number", formatInt(currentLevel)}, {"n", formatInt(pairsLeft)}}));
}

// A board after the first is never smaller than the first while enough pairs are left: a
// remainder that would be smaller joins this board when it fits; else the last two boards share
// so that the last is as large as the first; else, when what is left cannot make two such boards
// (six pairs, boards of at least four and at most five), this one is as large as the first and the
// last holds the few that are left.
void DuoGameController::fitBoardSize() {
    const int32_t total = static_cast<int32_t>(std::max(pairs.size(), pairsTextText.size()));
    const int32_t left = total - currentPair;
    const int32_t smallest = std::max<int32_t>(1, firstBoardSize_);
    const int32_t rest = left - pairsCount;
    if (pairsCount <= 0 || rest <= 0 || rest >= smallest) return;
    if (left <= pairsMaximum) pairsCount = left;
    else if (left - smallest >= smallest) pairsCount = left - smallest;
    else pairsCount = std::min(smallest, pairsMaximum);
}

}  // namespace zy
