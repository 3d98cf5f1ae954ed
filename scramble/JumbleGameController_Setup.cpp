
/*
 * Builds one question out of the entry list. UpdateLevel finds the first unplayed entry whose size
 * equals lettersCount, clones the template into the grid once per character or word, prepares the
 * hints, marks the entry as played and shuffles the letters. lettersSpell compares the grid's
 * order with currentWord, here after the shuffle and in CheckWord after a swap. When no entry
 * fits, UpdateLevel hands over to LevelUp or Victory.
 */
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/services/Random.h"
#include "platform/ui/Button.h"
#include "platform/ui/GridLayout.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiSelection.h"
#include "scramble/JumbleGameController.h"
#include "scramble/JumbleParts.h"
#include "scramble/JumbleText.h"

namespace zy {

using jumble::setShown;

std::vector<WordWithHints>& JumbleGameController::ShuffleWords(std::vector<WordWithHints>& list) {
    runtime().use<Random>().shuffle(list);
    return list;
}

bool JumbleGameController::lettersReady() const {
    if (lettersUsable_ && lettersGrid && letterDefault) return true;
    Log::error("JumbleGameController on '" + object().path() +
               "': the letter grid 'LettersGrid' or its template 'LettersGrid/Letter' is missing; step skipped");
    return false;
}

// Compares texts in sibling order, not objects, so two equal letters may stand in for each other.
// For "cat" shown as c, t, a, the "c" matches, then "t" meets "a" and the check fails. Without a
// grid only an empty word matches.
bool JumbleGameController::lettersSpell(std::string_view word) const {
    // Letter by letter against the word, without putting the letters together (a swap allocates nothing).
    SceneObject* grid = lettersGrid.get();
    if (!grid) return word.empty();
    size_t at = 0;
    for (SceneObject* child : grid->children()) {
        if (!jumble::shownLetter(*child)) continue;
        Text* label = letterLabel.in(*child);
        std::string_view letter = label && !label->text.empty() ? std::string_view(label->text) : std::string_view(" ");
        // `at` never exceeds word.size(), so the subtraction cannot wrap. Surplus letters fail
        // here, missing ones at the final comparison.
        if (word.size() - at < letter.size() || word.substr(at, letter.size()) != letter) return false;
        at += letter.size();
    }
    return at == word.size();
}

Routine JumbleGameController::UpdateLevel() {
    if (imageHintObject) setShown(&imageHintObject->object(), false);
    if (textHintObject) setShown(&textHintObject->object(), false);
    bool wordFound = false;
    currentWord.clear();
    if (!lettersReady()) co_return;

    std::vector<WordWithHints>& list = *wordsWithHints;
    for (index = 0; index < static_cast<int32_t>(list.size()); ++index) {
        const std::string& text = list[static_cast<size_t>(index)].word;
        // A played entry ("") never comes back, whatever the level's size has become.
        if (text.empty()) continue;
        if (jumble::spaceCount(text) > 0) {
            wordsInSentence = jumble::spaceCount(text) + 1;
            completeWord = text;
            wordFound = wordsInSentence == lettersCount;
        } else {
            wordsInSentence = 1;
            wordFound = jumble::textUnits(text) == lettersCount;
            if (wordFound) completeWord = text;
        }
        if (wordFound) break;
    }

    SceneObject* grid = lettersGrid.get();
    SceneObject* tmpl = letterDefault.get();
    if (wordFound) {
        wordFoundIndex = index;
        WordWithHints& entry = list[static_cast<size_t>(index)];
        const std::string text = entry.word;

        // Words are cut by code point: a character outside the basic plane counts 2 towards
        // lettersCount but becomes one letter.
        const std::vector<std::string> pieces =
            wordsInSentence > 1 ? jumble::sentenceWords(text) : jumble::characters(text);
        size_t at = 0;
        for (const std::string& piece : pieces) {
            SceneObject* letter = world().clone(*tmpl, grid, true);
            letter->transform().setLocalScale(tmpl->transform().localScale());
            letter->setActive(true);
            // Annotated as the word reads it, whatever place the letter is shuffled to.
            at = text.find(piece, at);
            if (Text* label = letterLabel.in(*letter)) {
                label->text = piece;
                label->readIn = at == std::string::npos ? std::string() : text;
                label->readAt = at == std::string::npos ? 0 : static_cast<int32_t>(at);
            }
            // The next search starts behind this piece, so repeats get their own places: the two
            // o's of "moon" are annotated at 1 and 2.
            if (at == std::string::npos) at = 0;
            else at += piece.size();
            if (wordsInSentence > 1) currentWord += piece;
        }

        if (wordsInSentence <= 1) {
            currentWord = text;
        } else if (GridLayout* layout = grid->get<GridLayout>()) {
            // Mean word length times 30: "the big dog" joins to 9 units, and 9 * 30 / 3 gives
            // cells 90 wide.
            const int width = jumble::textUnits(currentWord) * 30 / wordsInSentence;
            layout->cellSize = {static_cast<float>(width), 60};
        }

        // ShowHint runs later, without the entry, and reads these two flags to decide which hints
        // to reveal; entryHints_ goes to recordAnswer in CheckWord.
        entryHasTextHint_ = !entry.textHint.empty();
        entryHasImageHint_ = entry.imageHint != nullptr;
        entryHints_ = entry.textHint + "\n" + (entry.imageHint ? entry.imageHint->name : "");
        if (Text* hint = textHintObject.get()) {
            if (entryHasTextHint_) {
                // Without showHintAtStart only the button appears, and the text stays hidden until
                // ShowHint reveals it.
                if (showHintAtStart)
                    hint->object().setActive(true);
                else if (buttonHint)
                    buttonHint->object().setActive(true);
                hint->text = entry.textHint;
                jumble::playClip(&hint->object(), "HintIntro");
            } else {
                hint->object().setActive(false);
            }
        }
        if (Image* hint = imageHintObject.get()) {
            if (entryHasImageHint_) {
                if (showHintAtStart)
                    hint->object().setActive(true);
                else if (buttonHint)
                    buttonHint->object().setActive(true);
                hint->sprite = entry.imageHint;
                jumble::playClip(&hint->object(), "HintIntro");
            } else {
                hint->object().setActive(false);
            }
        }

        // The search above skips this entry from now on; currentWord and completeWord already hold
        // their own copies.
        entry.word.clear();

        Random& chance = runtime().use<Random>();
        // Each roll sends whichever child now stands at `position` to one end. With A B C and
        // rolls of 0.9, 0.2 and 0.7, A stays first, B goes last, and B, now at position 2, goes
        // first: B A C.
        for (size_t position = 0; position < grid->childCount(); ++position) {
            SceneObject* child = grid->child(position);
            if (chance.value() > 0.5f)
                child->setAsFirstSibling();
            else
                child->setAsLastSibling();
        }
        co_await endOfFrame();

        if (lettersSpell(currentWord))
            if (SceneObject* g = lettersGrid.get(); g && g->child(0)) g->child(0)->setAsLastSibling();
        timeRunning = true;
    }

    co_await waitSeconds(jumble::clipLengthOr(letterDefault.get(), "LetterSpawn", 0.5f));

    // Read again, since the grid may have gone during the wait.
    if ((grid = lettersGrid.get())) {
        for (SceneObject* child : grid->children())
            if (Button* b = child->get<Button>()) b->setEnabled(true);
        if (eventSystem) {
            // The first copy of the template, not the template itself.
            const std::string copyName = letterDefault ? letterDefault->name() + "(Clone)" : std::string();
            for (SceneObject* child : grid->children()) {
                if (!copyName.empty() && child->name() == copyName && !child->destroyPending()) {
                    eventSystem->select(child);
                    break;
                }
            }
        }
    }

    if (!wordFound) {
        // Running out in mid-level moves on to the next size with wordsCount back at 1. If that
        // size has no entry either, the count of 1 leads to Victory, so UpdateLevel and LevelUp
        // cannot keep starting each other.
        if (longestWordLength > 0 && wordsCount != 1) {
            wordsCount = 1;
            startRoutine(LevelUp(0.0f));
        } else {
            timeRunning = false;
            startRoutine(Victory(0.5f));
        }
    }
}

}  // namespace zy
