#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "matching/PairTextText.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/media/Assets.h"
#include "platform/services/Ads.h"
#include "platform/time/Routine.h"

namespace zy {

class Image;
class Text;
class UiSelection;

// The one controller of a matching scene. Its concerns live in separate sources: start-up, frame,
// pause and displays (DuoGameController.cpp), boards and shuffles (_Board.cpp), picks and the
// level-up and ending routines (_Play.cpp).
class DuoGameController : public Component {
public:
    UiSelection* eventSystem = nullptr;
    std::string pairsType;
    std::vector<std::shared_ptr<Sprite>> pairs;
    std::vector<PairTextText> pairsTextText;
    Ref<SceneObject> defaultButton;
    Ref<SceneObject> firstGroup;
    Ref<SceneObject> secondGroup;
    bool randomizePairs = true;
    float bonusPerLevel = 0;
    int32_t currentLevel = 1;
    Ref<Text> levelText;
    std::string levelNamePrefix = "Level";
    std::vector<Ref<SceneObject>> pairsArray;
    int32_t currentPair = 0;
    int32_t pairsLeft = 0;
    int32_t pairsCount = 4;
    int32_t pairsIncrease = 2;
    int32_t pairsMaximum = 8;
    bool firstOfPair = true;
    Ref<SceneObject> firstObject;
    float score = 0;
    float scoreCount = 0;
    Ref<Text> scoreText;
    float highScore = 0;
    float time = 10;
    float timeLeft = 0;
    Ref<SceneObject> timerIcon;
    Ref<Image> timerBar;
    Ref<Text> timerText;
    Ref<SceneObject> cursor;
    Ref<SceneObject> pauseCanvas;
    Ref<SceneObject> gameOverCanvas;
    Ref<SceneObject> victoryCanvas;
    bool isGameOver = false;
    std::string mainMenuLevelName = "LX_StartMenu";
    std::shared_ptr<AudioClip> soundSelect;
    std::shared_ptr<AudioClip> soundCorrect;
    std::shared_ptr<AudioClip> soundWrong;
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
    int32_t index = 0;
    std::shared_ptr<AudioClip> soundPronounce;
    // The matching mode's interstitial unit (content/ads/ads.yaml), set by the scene.
    std::string interstitialAdUnitId;

    void startUp() override;
    void frameUpdate() override;

    void Pause(bool showMenu);
    void Unpause();
    void UpdateScore();
    void UpdateTime();
    void Restart();

    void UpdateLevel();
    void UpdateLevelTextText();
    std::vector<std::shared_ptr<Sprite>>& ShuffleSpritePairs(std::vector<std::shared_ptr<Sprite>>& list);
    std::vector<PairTextText>& ShuffleTextTextPairs(std::vector<PairTextText>& list);

    void SelectObject(SceneObject* card);
    Routine LevelUp(float delay);
    Routine GameOver(float delay);
    Routine Victory(float delay);

    // The ad handle, for tests and diagnostics; 0 before start-up.
    int interstitialId() const { return interstitial; }

private:
    // The common frame of both builders; fill(card, pairIndex, first) writes one card's contents.
    template <class List, class Fill>
    void buildBoard(const List& list, Fill fill);
    void reorderBoard();
    void playSound(const std::shared_ptr<AudioClip>& clip);
    void showInterstitialOrReload();
    // Stores a strictly better score as the scene's record.
    void storeHighScore();

    int interstitial = 0;
    AdRequest request;
};

}  // namespace zy
