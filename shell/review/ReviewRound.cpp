/*
 * Turns the plan of due items into playable scenes. ReviewStart has the Learning service plan a
 * round and opens the first scene that has items. In that scene and the ones after it,
 * ReviewRound::wake reads the same plan back from Learning, fills the lists of the game controller
 * beside it and points the next button at the following part. The plan held by Learning is what
 * links the scenes, and nextReviewScene sets their order for both components.
 */
#include "shell/review/ReviewRound.h"

#include <algorithm>
#include <memory>

#include "matching/DuoGameController.h"
#include "platform/core/Codec.h"
#include "platform/core/Log.h"
#include "platform/core/Registry.h"
#include "platform/core/Runtime.h"
#include "platform/services/Catalogue.h"
#include "platform/services/Notices.h"
#include "platform/services/Resources.h"
#include "platform/ui/Text.h"
#include "quiz/BrainGameController.h"
#include "scramble/JumbleGameController.h"
#include "shell/SceneLoader.h"
#include "shell/review/Learning.h"

namespace zy {

namespace {
// The lists hold indices into Learning::items(), not items. Pairs leaves the switch and reaches
// the last return, so every path gives back a list.
const std::vector<size_t>& listOf(const ReviewRoundPlan& plan, ReviewKind kind) {
    switch (kind) {
        case ReviewKind::Pictures: return plan.pictures;
        case ReviewKind::Words: return plan.words;
        case ReviewKind::Questions: return plan.questions;
        case ReviewKind::Pairs: break;
    }
    return plan.pairs;
}
}  // namespace

// Walks the four parts in playing order and returns the scene of the first non-empty one past
// `after`, or scenes.done when none is left. With only pairs and questions planned, null gives the
// pairs scene, Pairs skips the two empty lists and gives the questions scene, and Questions gives
// done.
std::string nextReviewScene(const ReviewRoundPlan& plan, const ReviewKind* after, const ReviewScenes& scenes) {
    const ReviewScenes& s = scenes;
    // The two arrays are read with one index, so a kind and its scene must stand at the same place
    // in both.
    const ReviewKind order[] = {ReviewKind::Pairs, ReviewKind::Pictures, ReviewKind::Words, ReviewKind::Questions};
    const std::string* scene[] = {&s.pairs, &s.pictures, &s.words, &s.questions};
    bool past = after == nullptr;
    for (size_t i = 0; i < 4; ++i) {
        const ReviewKind k = order[i];
        if (past && !listOf(plan, k).empty()) return *scene[i];
        // Set after the test above, so the part just played is not returned again.
        if (after && k == *after) past = true;
    }
    return s.done;
}

void ReviewStart::startUp() { Refresh(); }

void ReviewStart::Refresh() {
    if (Text* t = label.get()) {
        t->text = fill(runtime().use<Catalogue>().tr("{label} {n}"),
                       {{"label", runtime().use<Catalogue>().tr(labelText)}, {"n", std::to_string(runtime().use<Learning>().dueCount())}});
        // The text is already translated and has its number filled in, so it must not be taken for
        // a catalogue key.
        t->translate = false;
    }
}

// A SceneLoader on the same object takes over the loading when there is one. Otherwise
// ExecuteBegin loads the scene after loadDelay, which is why the name is kept in first_ and not in
// a local.
void ReviewStart::Begin() {
    Learning& learning = runtime().use<Learning>();
    const ReviewRoundPlan& plan = learning.planRound(itemsPerPart);
    if (plan.empty()) {
        runtime().use<Notices>().show(nothingDueNotice);
        return;
    }
    first_ = nextReviewScene(plan, nullptr);
    if (SceneLoader* loader = object().get<SceneLoader>()) {
        loader->levelName = first_;
        loader->LoadLevel();
        return;
    }
    runLater(&ReviewStart::ExecuteBegin, loadDelay);
}

// Also registered as an operation of its own, so it may run before Begin has chosen a scene; then
// it does nothing.
void ReviewStart::ExecuteBegin() {
    if (!first_.empty()) world().loadScene(first_);
}

void ReviewRound::wake() {
    Learning& learning = runtime().use<Learning>();
    // A scene opened by itself finds no round and plans one; in a running round the plan must stay
    // as it is, or the parts would no longer belong together.
    if (learning.round().empty()) learning.planRound(itemsPerPart);
    const ReviewRoundPlan& plan = learning.round();
    const std::vector<LearnItem>& items = learning.items();
    const std::vector<size_t>& mine = listOf(plan, kind);
    int32_t count = static_cast<int32_t>(mine.size());

    if (kind == ReviewKind::Pairs || kind == ReviewKind::Pictures) {
        DuoGameController* c = object().get<DuoGameController>();
        if (!c) {
            Log::error("ReviewRound on '" + object().path() + "': no DuoGameController here; no pairs are played");
        } else {
            // Whatever pairs the scene came with go first, so that only the round's items are
            // dealt.
            c->pairsTextText.clear();
            c->pairs.clear();
            Resources& resources = runtime().use<Resources>();
            for (size_t i : mine) {
                const LearnItem& item = items[i];
                if (kind == ReviewKind::Pairs) {
                    c->pairsTextText.push_back({item.front, item.back});
                } else if (auto sprite = resources.sprite("Images/" + item.front)) {
                    c->pairs.push_back(std::move(sprite));
                } else {
                    Log::warning("ReviewRound: no picture for '" + item.front + "'; left out of the round");
                }
            }
            // One short board, or two when there are many.
            int32_t board = std::max(1, std::min(count, c->pairsMaximum));
            // Kept between 1 and pairsMaximum: with a maximum of 6, 4 items give 4, 9 give 6, and
            // an empty list still gives 1.
            c->pairsCount = board;
        }
    } else if (kind == ReviewKind::Questions) {
        BrainGameController* c = object().get<BrainGameController>();
        if (!c) {
            Log::error("ReviewRound on '" + object().path() + "': no BrainGameController here; no questions are asked");
        } else {
            auto list = std::make_shared<std::vector<Question>>();
            Resources& resources = runtime().use<Resources>();
            for (size_t i : mine) {
                const LearnItem& item = items[i];
                Question q;
                // The bonus below is an integer division rounded up: 3 questions get 1002 / 3 =
                // 334 each, 1002 in all, where rounding down would end at 999. The max keeps an
                // empty round from dividing by zero.
                q.question = item.front;
                // A quiz of one player is won at 1000 points: a round answered all right is won.
                q.bonus = static_cast<float>((1000 + count - 1) / std::max(1, count));
                q.time = 20;
                // The answers as they were asked: "+right", "-wrong", and "#picture".
                size_t from = 0;
                // Takes one line a turn. For "+cat\n-dog" the first turn ends at 4 and goes on
                // from 5; the second finds no line break, ends at 9 and sets from to 10, which
                // stops the loop.
                while (from < item.extra.size()) {
                    size_t to = item.extra.find('\n', from);
                    if (to == std::string::npos) to = item.extra.size();
                    std::string line = item.extra.substr(from, to - from);
                    from = to + 1;
                    // Skips blank lines and a mark with nothing behind it. Of the rest, a line
                    // that starts with neither '#' nor '+' becomes a wrong answer.
                    if (line.size() < 2) continue;
                    if (line[0] == '#')
                        q.image = resources.sprite("Images/" + line.substr(1));
                    else
                        q.answers.push_back({line.substr(1), nullptr, line[0] == '+'});
                }
                // An item without listed answers still needs one to choose, so its back becomes
                // the single right answer.
                if (q.answers.empty()) q.answers.push_back({item.back, nullptr, true});
                list->push_back(std::move(q));
            }
            c->questions = list;
            c->questionLimit = count;
        }
    } else {
        JumbleGameController* c = object().get<JumbleGameController>();
        if (!c) {
            Log::error("ReviewRound on '" + object().path() + "': no JumbleGameController here; no words are played");
        } else {
            auto list = std::make_shared<std::vector<WordWithHints>>();
            Resources& resources = runtime().use<Resources>();
            for (size_t i : mine) {
                const LearnItem& item = items[i];
                WordWithHints w;
                w.word = item.front;
                // The first line of extra is the text hint and the rest names a picture: "a
                // pet\ncat" is cut at 5 into "a pet" and Images/cat. Without a line break cut is
                // npos, and substr takes the whole text as the hint.
                size_t cut = item.extra.find('\n');
                w.textHint = item.extra.substr(0, cut);
                if (cut != std::string::npos && cut + 1 < item.extra.size())
                    w.imageHint = resources.sprite("Images/" + item.extra.substr(cut + 1));
                list->push_back(std::move(w));
            }
            c->wordsWithHints = list;
            c->wordsPerLevel = std::max(1, count);
        }
    }

    // Outside the branches above, so the next button leads on even when the controller is absent.
    // The default scenes are used here, which is why a comparison with ReviewScenes{}.done tells
    // the end of the round.
    const std::string next = nextReviewScene(plan, &kind);
    if (SceneObject* o = nextLoader.get())
        if (SceneLoader* loader = o->get<SceneLoader>()) loader->levelName = next;
    // Written at wake, maybe before the label's own wake: it is in the interface language already.
    if (Text* t = nextLabel.get(); t && next == ReviewScenes{}.done) {
        t->text = runtime().use<Catalogue>().tr(lastNextText);
        t->translate = false;
    }
}

ZY_REGISTER(ReviewStart,
            field("label", &ReviewStart::label),
            field("labelText", &ReviewStart::labelText),
            field("nothingDueNotice", &ReviewStart::nothingDueNotice),
            field("itemsPerPart", &ReviewStart::itemsPerPart),
            field("loadDelay", &ReviewStart::loadDelay),
            op("Begin", &ReviewStart::Begin),
            op("Refresh", &ReviewStart::Refresh),
            op("ExecuteBegin", &ReviewStart::ExecuteBegin))

ZY_REGISTER(ReviewRound,
            field("kind", &ReviewRound::kind),
            field("nextLoader", &ReviewRound::nextLoader),
            field("itemsPerPart", &ReviewRound::itemsPerPart),
            field("nextLabel", &ReviewRound::nextLabel),
            field("lastNextText", &ReviewRound::lastNextText))

}  // namespace zy
