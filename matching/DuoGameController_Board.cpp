/*
 * Deals the pairs of a level onto cards cloned from a hidden template. UpdateLevel and
 * UpdateLevelTextText each hand buildBoard a list and a function that fills one card; buildBoard
 * makes two cards per pair, one for each group, and reorderBoard then mixes them. The fillers also
 * write the texts and sprites that SelectObject compares. The members index, currentPair,
 * pairsLeft and firstOfPair carry the progress, and currentPair runs on from board to board.
 */
#include <utility>

#include "matching/DuoGameController.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/services/NumberText.h"
#include "platform/services/Random.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiSelection.h"

namespace zy {

namespace {
// Into a container keeping the world position, then the template's scale and position.
void place(SceneObject& card, SceneObject* group, const SceneObject& tmpl) {
    // Without a group the card stays under the template's parent, where it was cloned.
    if (!group) return;
    card.setParent(group, true);
    // Set after the move, since keeping the world position can change the local values.
    card.transform().setLocalScale(tmpl.transform().localScale());
    card.transform().setPosition(tmpl.transform().position());
}

template <class T>
void shuffleWith(Random& r, std::vector<T>& list, int32_t& index) {
    const int32_t n = static_cast<int32_t>(list.size());
    // Each place swaps with itself or a later one. The upper bound n must be exclusive, as list[n]
    // is past the end. The caller's index is left at n, so buildBoard sets it again.
    for (index = 0; index < n; ++index) std::swap(list[index], list[r.range(index, n)]);
}
}  // namespace

std::vector<std::shared_ptr<Sprite>>& DuoGameController::ShuffleSpritePairs(std::vector<std::shared_ptr<Sprite>>& list) {
    shuffleWith(runtime().use<Random>(), list, index);
    return list;
}

std::vector<PairTextText>& DuoGameController::ShuffleTextTextPairs(std::vector<PairTextText>& list) {
    shuffleWith(runtime().use<Random>(), list, index);
    return list;
}

template <class List, class Fill>
void DuoGameController::buildBoard(const List& list, Fill fill) {
    if (Text* t = levelText.get()) t->text = levelNamePrefix + " " + formatInt(currentLevel);
    SceneObject* tmpl = defaultButton.get();
    if (!tmpl || list.empty()) return;
    tmpl->setActive(false);

    // currentPair moves during the loop, so the end test needs the value from before it.
    const int32_t start = currentPair;
    const int32_t size = pairsCount;
    const size_t places = size > 0 ? static_cast<size_t>(size) * 2 : 0;
    // Places beyond the end of the list stay empty: one pair left with a size of 4 fills two of
    // eight. Readers of pairsArray must check for null.
    pairsArray.assign(places, Ref<SceneObject>());
    size_t at = 0;
    index = start;
    World& w = world();
    for (;;) {
        if (index < 0 || static_cast<size_t>(index) >= list.size() || at >= places) break;
        SceneObject* card = w.clone(*tmpl, tmpl->parent(), false);
        if (Button* b = card->get<Button>()) {
            // The listener holds Refs, not raw pointers, and checks the controller before use;
            // SelectObject handles a null card.
            Ref<DuoGameController> self(this);
            Ref<SceneObject> picked(card);
            b->addListener([self, picked] {
                if (DuoGameController* c = self.get()) c->SelectObject(picked.get());
            });
        } else {
            Log::error("matching card '" + card->path() + "' has no Button; it cannot be picked");
        }
        if (firstOfPair) {
            place(*card, firstGroup.get(), *tmpl);
            fill(*card, list[static_cast<size_t>(index)], true);
            firstOfPair = false;
            // Cancels the ++index below, so the second card gets the same pair: cards go 0, 0, 1,
            // 1.
            --index;
        } else {
            place(*card, secondGroup.get(), *tmpl);
            fill(*card, list[static_cast<size_t>(index)], false);
            firstOfPair = true;
            ++currentPair;
            // Counts only pairs really dealt; SelectObject counts down and starts LevelUp when
            // none are left.
            ++pairsLeft;
        }
        card->setActive(true);
        if (eventSystem) eventSystem->select(card);
        pairsArray[at].reset(card);
        if (currentPair >= start + size) break;
        ++index;
        ++at;
    }
    // SelectObject uses the same flag for picks, so the next pick must count as a first one.
    firstOfPair = true;
    reorderBoard();
}

void DuoGameController::reorderBoard() {
    Random& r = runtime().use<Random>();
    // Both groups were filled in pair order, so partners would otherwise sit in matching
    // positions. The signed cast lets an empty board skip the loop.
    for (int i = static_cast<int>(pairsArray.size()) - 1; i >= 1; --i) {
        if (SceneObject* c = pairsArray[static_cast<size_t>(r.range(0, i))].get()) c->setAsFirstSibling();
        if (SceneObject* c = pairsArray[static_cast<size_t>(r.range(0, i))].get()) c->setAsLastSibling();
    }
}

void DuoGameController::UpdateLevel() {
    buildBoard(pairs, [this](SceneObject& card, const std::shared_ptr<Sprite>& sprite, bool first) {
        if (!sprite && first) Log::error("matching card '" + card.path() + "' has no sprite in the pair list");
        if (first) {
            if (Image* own = card.get<Image>()) own->setEnabled(true);
            if (Text* t = cardText.need(card, *this)) t->setEnabled(false);
            if (Text* t = cardText2.need(card, *this)) t->text = "Text1";
            if (Image* i = cardImage.need(card, *this)) i->sprite = sprite;
        } else {
            if (Image* i = cardImage.need(card, *this)) i->setEnabled(false);
            if (Text* t = cardText.need(card, *this)) {
                t->setEnabled(true);
                // This label is the answer: SelectObject compares it with the sprite name on the
                // other card.
                t->text = sprite ? sprite->name : std::string();
            }
            if (Text* t = cardText2.need(card, *this)) t->text = "Text2";
        }
    });
}

void DuoGameController::UpdateLevelTextText() {
    buildBoard(pairsTextText, [this](SceneObject& card, const PairTextText& pair, bool first) {
        const bool picture = first && pair.firstImage;
        if (Image* i = cardImage.need(card, *this)) {
            i->setEnabled(picture);
            if (picture) i->sprite = pair.firstImage;
        }
        if (Text* t = cardText.need(card, *this)) {
            t->setEnabled(!picture);
            t->text = picture ? std::string() : first ? pair.firstText : pair.secondText;
        }
        // Both cards carry firstText as their key, even when they show a picture or secondText.
        // SelectObject matches on it, so pairs with equal firstText are interchangeable.
        if (Text* t = cardText2.need(card, *this)) t->text = pair.firstText;
    });
}

}  // namespace zy
