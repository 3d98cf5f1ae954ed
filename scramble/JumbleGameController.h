#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Lookup.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"
#include "platform/services/Assets.h"
#include "scramble/WordWithHints.h"
#include "shell/GameControllerCore.h"

namespace zy {

class Button;
class Image;
class Text;

// The one controller of a scrambled-word scene. Frame, pause, displays and endings are shared with
// the matching mode (shell/GameControllerCore); here: start-up, the time-up answer and registration
// (JumbleGameController.cpp), the entry list and question set-up (_Setup.cpp), picks, swaps and the
// word check (_Letters.cpp), hints, next question, level-up and sharing (_Endings.cpp).
class JumbleGameController : public GameControllerCore {
public:
    std::vector<std::string> words;
    WordList wordsWithHints = std::make_shared<std::vector<WordWithHints>>();
    Ref<Text> textHintObject;
    Ref<Image> imageHintObject;
    Ref<Button> buttonHint;
    Ref<SceneObject> lettersGrid;
    Ref<SceneObject> letterDefault;
    Ref<SceneObject> letterCurrent;
    std::string currentWord;
    int32_t wordFoundIndex = 0;
    int32_t longestWordLength = 0;
    bool randomizeList = true;
    int32_t lettersCount = 10000;
    int32_t wordsInSentence = 0;
    int32_t wordsPerLevel = 5;
    int32_t wordsCount = 1;
    int32_t lettersIncrease = 1;
    float bonusPerLevel = 100;
    float timeBonusPerLevel = 5;
    bool timeRunning = false;
    Ref<Text> timeBonusText;
    Ref<Text> buttonHintText;
    std::string completeWord;
    bool showHintAtStart = false;
    float hintBonusLoss = 0.5f;
    float hintBonusLossCount = 1;
    Ref<SceneObject> startCanvas;
    Ref<SceneObject> questionObject;
    // Says where a shared picture went (optional).
    Ref<SceneObject> shareNotice;
    std::shared_ptr<AudioClip> soundSelect;
    std::shared_ptr<AudioClip> soundCorrect;
    std::shared_ptr<AudioClip> soundSwap;
    std::shared_ptr<AudioClip> soundTimeUp;
    std::shared_ptr<AudioClip> soundLevelUp;
    std::shared_ptr<AudioClip> soundGameOver;
    std::shared_ptr<AudioClip> soundVictory;
    bool isSwapping = false;
    std::shared_ptr<AudioClip> soundPronounce;
    // The letter template's label, found again on every letter.
    Part<Text> letterLabel;
    // Found before start-up, which hides them (the labels and buttons above keep the components).
    Ref<SceneObject> timeBonusItem, textHintItem, imageHintItem, buttonHintItem;
    Ref<SceneObject> buttonVoice, buttonShare, buttonNext;

    void wake() override;
    void startUp() override;

    std::vector<WordWithHints>& ShuffleWords(std::vector<WordWithHints>& list);
    Routine UpdateLevel();

    void SelectLetter(SceneObject* letter);
    Routine SwapLetters(Ref<SceneObject> firstLetter, Vec3 firstTarget, Ref<SceneObject> secondLetter, Vec3 secondTarget);
    Routine CheckWord();

    void ShowHint();
    void Pronounce();
    void NextQuestion();
    void shareScreenShot();
    Routine LevelUp(float delay);
    Routine CROneStepSharing();

private:
    const std::shared_ptr<AudioClip>& timeUpSound() const override { return soundTimeUp; }
    const std::shared_ptr<AudioClip>& gameOverSound() const override { return soundGameOver; }
    const std::shared_ptr<AudioClip>& victorySound() const override { return soundVictory; }
    bool onBoard(const SceneObject& o) const override { return o.parent() && o.parent() == lettersGrid.get(); }
    // Counts down only while a question is in play and the start panel no longer covers it.
    bool clockRuns() const override;
    // On the start panel the key starts the game; on a solved word it opens the pause menu.
    void pauseKey() override;
    bool holdsPause() const override { return wordSolved_; }
    // Shows the answer and leaves it on screen a while before the game-over panel.
    float timeRanOut() override;

    // Grid, template and the template's "Text" label: without them no question can be played.
    bool lettersReady() const;
    // The letters as the player reads them: shown children in sibling order, an empty label as a space.
    // The shown letters, in order, spell `word` (an empty letter counts as a space).
    bool lettersSpell(std::string_view word) const;
    void setQuestionButtons(bool shown);

    bool lettersUsable_ = false;
    // The solved word waits, paused, for the player's next step.
    bool wordSolved_ = false;
    int questionSerial_ = 0;
    // What the entry in play offers, so that a bought hint shows only what exists.
    bool entryHasTextHint_ = false;
    bool entryHasImageHint_ = false;
    std::string entryHints_;  // the entry's hints, kept with its learning record
};

}  // namespace zy
