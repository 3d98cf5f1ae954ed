#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/media/Assets.h"
#include "platform/services/Ads.h"
#include "platform/time/Routine.h"
#include "scramble/WordWithHints.h"

namespace zy {

class Button;
class Image;
class Text;
class UiSelection;

// The one controller of a scrambled-word scene. Its concerns live in separate sources: start-up,
// frame, pause and displays (JumbleGameController.cpp), the entry list and question set-up
// (_Setup.cpp), picks, swaps and the word check (_Letters.cpp), hints, next question, level-up,
// endings and sharing (_Endings.cpp).
class JumbleGameController : public Component {
public:
    UiSelection* eventSystem = nullptr;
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
    float time = 10;
    float timeLeft = 0;
    bool timeRunning = false;
    Ref<SceneObject> timerIcon;
    Ref<Image> timerBar;
    Ref<Text> timerText;
    Ref<Text> timeBonusText;
    Ref<Text> buttonHintText;
    std::string completeWord;
    bool showHintAtStart = false;
    float hintBonusLoss = 0.5f;
    float hintBonusLossCount = 1;
    int32_t currentLevel = 1;
    Ref<Text> levelText;
    std::string levelNamePrefix = "Level";
    float score = 0;
    float scoreCount = 0;
    Ref<Text> scoreText;
    float highScore = 0;
    Ref<SceneObject> cursor;
    Ref<SceneObject> startCanvas;
    Ref<SceneObject> pauseCanvas;
    Ref<SceneObject> gameOverCanvas;
    Ref<SceneObject> victoryCanvas;
    Ref<SceneObject> questionObject;
    bool isGameOver = false;
    std::string mainMenuLevelName = "LX_StartMenu";
    std::shared_ptr<AudioClip> soundSelect;
    std::shared_ptr<AudioClip> soundCorrect;
    std::shared_ptr<AudioClip> soundSwap;
    std::shared_ptr<AudioClip> soundTimeUp;
    std::shared_ptr<AudioClip> soundLevelUp;
    std::shared_ptr<AudioClip> soundGameOver;
    std::shared_ptr<AudioClip> soundVictory;
    std::string soundSourceTag = "Sound";
    Ref<SceneObject> soundSource;
    std::string confirmButton = "Submit";
    std::string pauseButton = "Cancel";
    bool isPaused = false;
    Ref<SceneObject> buttonBeforePause;
    bool isSwapping = false;
    int32_t index = 0;
    std::shared_ptr<AudioClip> soundPronounce;
    // The scrambled-word mode's interstitial unit (content/ads/ads.yaml), set by the scene.
    std::string interstitialAdUnitId;

    void wake() override;
    void startUp() override;
    void frameUpdate() override;

    void Pause(bool showMenu);
    void Unpause();
    void UpdateScore();
    void UpdateTime();
    void Restart();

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
    Routine GameOver(float delay);
    Routine Victory(float delay);
    Routine CROneStepSharing();

    // The ad handle, for tests and diagnostics; 0 before start-up.
    int interstitialId() const { return interstitial; }

private:
    // Grid, template and the template's "Text" label: without them no question can be played.
    bool lettersReady() const;
    // The letters as the player reads them: shown children in sibling order, an empty label as a space.
    std::string readLetters() const;
    void setQuestionButtons(bool shown);
    void playSound(const std::shared_ptr<AudioClip>& clip);
    void showInterstitialOrReload();
    void storeHighScore();

    int interstitial = 0;
    AdRequest request;
    bool lettersUsable_ = false;
    // What the entry in play offers, so that a bought hint shows only what exists.
    bool entryHasTextHint_ = false;
    bool entryHasImageHint_ = false;
};

}  // namespace zy
