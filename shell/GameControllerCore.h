#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"
#include "platform/services/Ads.h"
#include "platform/services/Assets.h"
#include "shell/PlayPace.h"

namespace zy {

class Image;
class Text;
class UiSelection;

// What the matching and the scrambled-word controllers have in common: score, level and timer
// displays, the countdown, pause, the game-over keys, the keyboard cursor, the interstitial and the
// two ending panels. Each mode registers the members it offers under its own type name.
class GameControllerCore : public Component {
public:
    UiSelection* eventSystem = nullptr;
    int32_t currentLevel = 1;
    Ref<Text> levelText;
    std::string levelNamePrefix = "Level";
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
    std::string soundSourceTag = "Sound";
    Ref<SceneObject> soundSource;
    std::string confirmButton = "Submit";
    std::string pauseButton = "Cancel";
    bool isPaused = false;
    Ref<SceneObject> buttonBeforePause;
    int32_t index = 0;
    // Read with the record at start-up: a pace chosen on the start menu holds for the whole game.
    PlayPace pace = PlayPace::Normal;
    // The mode's own interstitial unit (content/ads/ads.yaml), set by the scene.
    std::string interstitialAdUnitId;
    // Labels of the two ending panels.
    Ref<Text> gameOverTitle, gameOverScore, gameOverHighScore;
    Ref<Text> victoryTitle, victoryScore, victoryHighScore;
    // Feedback the scene may offer: hidden pop-up templates next to the score and the timer, a
    // banner for a new round, and the time left on the victory panel.
    Ref<SceneObject> scorePop, timePop, roundBanner;
    Ref<Text> roundBannerText, victoryTime;
    // What an ending did to the level's menu: its "Buttons/Next" shows only while the next level
    // is open there, and "Needed" says what the score lacked.
    Ref<SceneObject> gameOverNext, victoryNext;
    Ref<Text> gameOverNeeded, victoryNeeded;

    void frameUpdate() override;

    void Pause(bool showMenu);
    void Unpause();
    void UpdateScore();
    void UpdateTime();
    void Restart();

    Routine GameOver(float delay);
    Routine Victory(float delay);

    // The ad handle, for tests and diagnostics; 0 before start-up.
    int interstitialId() const { return interstitial; }

protected:
    // The clips stay with each mode, next to the mode's other clips.
    virtual const std::shared_ptr<AudioClip>& timeUpSound() const = 0;
    virtual const std::shared_ptr<AudioClip>& gameOverSound() const = 0;
    virtual const std::shared_ptr<AudioClip>& victorySound() const = 0;
    // A mode may hold its clock, e.g. while no question is on the board.
    virtual bool clockRuns() const { return true; }
    // Whether `o` is one of the board's cards, which the board's cursor marks; any other control
    // gets the focus ring instead.
    virtual bool onBoard(const SceneObject& /*o*/) const { return true; }
    // The pause key while the game is not over: resumes a game paused without its menu, else opens
    // the menu. A mode with panels of its own over the board decides otherwise.
    virtual void pauseKey();
    // True while the mode keeps the game paused whatever resumes it (a solved word waiting for the
    // player): resuming from the pause menu then only closes the menu.
    virtual bool holdsPause() const { return false; }
    // The mode's last word when the clock reaches zero; returns how long the game-over panel waits.
    virtual float timeRanOut() = 0;

    // Start-up steps both modes take, in this order; each mode slots its own steps in between.
    // The objects are found by then (ZY_CONTROLLER_CORE_LOOKUPS).
    void startAdsAndHidePanels();
    void showScore();
    void readHighScore();
    void hideCursor();

    void playSound(const std::shared_ptr<AudioClip>& clip);
    // A copy of the pop-up template saying `text` where the template sits ("+100", "−3 秒").
    void popUp(const Ref<SceneObject>& pop, const std::string& text);
    // Makes the copies that pop-ups are shown from, before play, so that the first pick makes none.
    void keepPopUpCopies();
    void showBanner(const std::string& text);

private:
    void showInterstitialOrReload();
    // Stores a strictly better score as the scene's record.
    void storeHighScore();
    // Before an ending panel shows: whether this game passed its level (nullopt for a level on no
    // menu), with the panel's next button and its line of what was needed set to match. `stored`:
    // whether the ending stores the score.
    std::optional<bool> tellProgress(const Ref<SceneObject>& next, const Ref<Text>& needed, bool stored);

    int interstitial = 0;
    AdRequest request;
    bool focusWasShown_ = false;
    // Copies of each pop-up template, kept once shown: a pick shows one that has finished instead of
    // making another (a copy allocates). A burst beyond these makes copies that go at their end.
    struct PopCopies {
        SceneObject* of = nullptr;
        Ref<SceneObject> copies[6];  // a pop-up shows for about a second; six cover the quickest taps
    };
    PopCopies pops_[2];
    PopCopies* copiesOf(SceneObject* tmpl);
    SceneObject* keepCopy(SceneObject& tmpl, Ref<SceneObject>& slot);
};

}  // namespace zy

// The scene objects both modes find, for their registrations.
#define ZY_CONTROLLER_CORE_LOOKUPS(C)                                                               \
    lookup("ScoreText", &C::scoreText), lookup("LevelText", &C::levelText),                        \
        lookup("TimerIcon", &C::timerIcon), lookup("TimerIcon/Bar", &C::timerBar).onlyIf(&C::timerIcon), \
        lookup("TimerIcon/Text", &C::timerText).onlyIf(&C::timerIcon), lookup("Cursor", &C::cursor),     \
        child(&C::gameOverCanvas, "TextTitle", &C::gameOverTitle),                                  \
        child(&C::gameOverCanvas, "ScoreTexts/TextScore", &C::gameOverScore),                       \
        child(&C::gameOverCanvas, "ScoreTexts/TextHighScore", &C::gameOverHighScore),               \
        child(&C::victoryCanvas, "TextTitle", &C::victoryTitle),                                    \
        child(&C::victoryCanvas, "ScoreTexts/TextScore", &C::victoryScore),                         \
        child(&C::victoryCanvas, "ScoreTexts/TextHighScore", &C::victoryHighScore),                 \
        child(&C::victoryCanvas, "TimeLeft", &C::victoryTime), lookup("ScorePop", &C::scorePop),     \
        child(&C::gameOverCanvas, "Buttons/Next", &C::gameOverNext),                                \
        child(&C::victoryCanvas, "Buttons/Next", &C::victoryNext),                                  \
        child(&C::gameOverCanvas, "Needed", &C::gameOverNeeded),                                    \
        child(&C::victoryCanvas, "Needed", &C::victoryNeeded),                                      \
        lookup("TimePop", &C::timePop), lookup("RoundBanner", &C::roundBanner),                     \
        child(&C::roundBanner, "Text", &C::roundBannerText), taggedBy(&C::soundSourceTag, &C::soundSource)
