#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Lookup.h"
#include "platform/core/Ref.h"
#include "platform/media/AnimationClip.h"
#include "platform/services/Assets.h"
#include "platform/services/Ads.h"
#include "platform/services/Xml.h"
#include "platform/core/Routine.h"
#include "quiz/bank/Answer.h"
#include "quiz/bank/Player.h"
#include "quiz/bank/Question.h"
#include "shell/PlayPace.h"

namespace zy {

class Animation;
class Image;
class Text;
class UiSelection;

// The web bank outlives every quiz scene of one run: a restarted web quiz reuses it instead of
// downloading again. It lives with the runtime, so two runtimes (two tests) never share one.
struct BrainWebBank {
    static std::shared_ptr<BrainWebBank> makeDefault() { return std::make_shared<BrainWebBank>(); }
    QuestionList questions = std::make_shared<std::vector<Question>>();
};

// The one controller of a quiz scene. One class over several sources, by concern: start-up, the
// start-game routine, the frame, the question list and registration (BrainGameController.cpp);
// players, score and timer (_Players.cpp); game over, victory, ranking and sharing (_Endings.cpp);
// asking (_Asking.cpp) and answering (_Answering.cpp).
class BrainGameController : public Component {
public:
    UiSelection* eventSystem = nullptr;
    std::vector<Player> players;
    int32_t currentPlayer = 0;
    bool playInTurns = true;
    float lives = 3;
    float livesBarWidth = 128;
    int32_t numberOfPlayers = 4;
    Ref<SceneObject> playersObject;
    Ref<SceneObject> questionObject;
    Ref<SceneObject> imageObject;
    Ref<SceneObject> videoObject;
    Ref<SceneObject> textObject;
    std::vector<Ref<SceneObject>> answerObjects;
    bool randomizeAnswers = true;
    int32_t currentAnswer = 0;
    std::vector<std::string> tempAnswers;
    QuestionList questions = std::make_shared<std::vector<Question>>();
    int32_t firstQuestion = 1;
    int32_t currentQuestion = -1;
    bool askingQuestion = false;
    bool randomizeQuestions = true;
    bool sortQuestions = true;
    int32_t questionsPerGroup = 2;
    int32_t defaultQuestionsPerGroup = 0;
    int32_t questionCount = 0;
    Ref<SceneObject> progressObject;
    Ref<SceneObject> progressTabObject;
    Ref<SceneObject> progressTextObject;
    float progressTabSize = 0;
    int32_t questionLimit = 0;
    int32_t questionLimitCount = 0;
    int32_t correctAnswers = 0;
    int32_t maximumMistakes = 2;
    int32_t mistakeCount = 0;
    float timeLeft = 10;
    bool timerRunning = false;
    float bonus = 0;
    float bonusLoss = 0.5f;
    float highScore = 0;
    float imageCloseupZoom = 0;
    std::string xmlWebAddress;
    float xmlLoadTimeout = 3;
    Ref<SceneObject> xmlLoadErrorCanvas;
    // Empty outside a load; the bank loader keeps its working list of records to itself.
    std::vector<XmlNode> xmlRecords;
    Ref<SceneObject> bonusObject;
    Ref<SceneObject> startCanvas;
    Ref<SceneObject> timerIcon;
    Ref<Image> timerBar;
    Ref<Text> timerText;
    Ref<SceneObject> gameOverCanvas;
    Ref<SceneObject> victoryCanvas;
    Ref<SceneObject> largerImageCanvas;
    bool isGameOver = false;
    std::string mainMenuLevelName = "LX_StartMenu";
    std::shared_ptr<AnimationClip> animationShow;
    std::shared_ptr<AnimationClip> animationHide;
    std::shared_ptr<AnimationClip> animationCorrect;
    std::shared_ptr<AnimationClip> animationWrong;
    std::shared_ptr<AnimationClip> animationQuestion;
    std::shared_ptr<AudioClip> soundQuestion;
    std::shared_ptr<AudioClip> soundCorrect;
    std::shared_ptr<AudioClip> soundWrong;
    std::shared_ptr<AudioClip> soundTimeUp;
    std::shared_ptr<AudioClip> soundGameOver;
    std::shared_ptr<AudioClip> soundVictory;
    std::string soundSourceTag = "GameController";
    Ref<SceneObject> soundSource;
    std::shared_ptr<AudioClip> soundPronounce;
    bool isPaused = false;
    int32_t index = 0;
    int32_t indexB = 0;
    bool keyboardControls = false;
    // The quiz mode's own interstitial unit (content/ads/ads.yaml), set by the scene.
    std::string interstitialAdUnitId;

    // Parts of the scene found through the registration's declarations.
    Ref<Text> bonusText;
    Ref<SceneObject> buttonContinue, buttonShare;
    std::vector<Ref<Text>> answerTexts;  // one per answer object
    Ref<Text> xmlLoadErrorText;
    Ref<Text> playerCountText;  // the handle label of the start panel's player-count slider
    Part<Text> progressTabLabel;
    // Parts, not found objects: the category wheel may hand over another victory panel.
    Part<Text> gameOverTitle, gameOverScore, gameOverHighScore;
    Part<Text> victoryTitle, victoryScore, victoryHighScore, victoryProgress, victoryResult;
    Part<SceneObject> victoryRanking;

    // The shared web bank of this run (see BrainWebBank).
    QuestionList& questionsFromWeb() const;

    void startUp() override;
    void frameUpdate() override;

    // The start-game routine. The "StartGame" request reaches startGameRequested, which starts it.
    Routine StartGame();
    void startGameRequested();
    void SetQuestionList();
    std::vector<Question>& ShuffleQuestions(std::vector<Question>& list);
    std::vector<Answer>& ShuffleAnswers(std::vector<Answer>& list);
    void SetQuestions(QuestionList setValue);
    // The parameter carries the bank's XML text, not a path.
    void LoadXml(const std::string& xmlPath);

    // Players, score and timer.
    void SetNumberOfPlayers(float setValue);
    void UpdatePlayers();
    void UpdateScore();
    void UpdateTime();

    // Asking and answering.
    Routine AskQuestion(bool animateQuestion);
    Routine RevealImage(float revealTime);
    void ShowLargerImage();
    void pronounce();
    void SkipQuestion();
    void ChooseAnswer(int32_t answerIndex);
    void ShowResult(bool isCorrectAnswer);
    Routine ResetQuestion(float delay);
    void Updatelives();

    // The question panel's parts that asking and answering use, and the larger view's.
    Ref<Text> followupText;
    Ref<SceneObject> audioImage;
    Part<Image> largerImage;
    Part<SceneObject> largerVideo;

    // Endings and sharing.
    Routine GameOver(float delay);
    Routine Victory(float delay);
    void shareScreenShot();
    Routine CROneStepSharing();

    // The ad handle, for tests and diagnostics; 0 before start-up.
    int interstitialId() const { return interstitial; }
    // Read with the record at start-up.
    PlayPace pace = PlayPace::Normal;
    // Says where a shared picture went (optional).
    Ref<SceneObject> shareNotice;

    // What the player must know as it happens (optional): 時間到 and a passed turn, shown on
    // turnNotice (or its child "Text") until the next question.
    Ref<SceneObject> turnNotice;
    // The rules of the chosen number of players, written on rulesText whenever the count changes.
    Ref<Text> rulesText;
    std::string rulesOnePlayer, rulesSeveralPlayers;
    // The right answer's colour while the result shows; a clear colour leaves the buttons as they are.
    Color correctAnswerColor{0, 0, 0, 0};
    // Whether the player row slides the current player under the bonus badge; a row that fits every
    // player stays put and marks the player on turn with the child "Turn" of its panel.
    bool slidePlayers = true;
    // Where a game of several players ends once nobody has a life left, when the victory panel
    // would lead on to more (the wheel's next topic); empty: the victory panel.
    Ref<SceneObject> finalVictoryCanvas;
    // Questions put on screen in this game: what a game that ends before its limit really asked.
    int32_t askedQuestions() const { return askedQuestions_; }

private:
    // Whether the bank text loaded; a failed load leaves the start-game routine where it is.
    // *problem, when given, says what stopped the load, as `ziyou check` names it.
    bool loadQuestionBank(const std::string& xmlText, std::string* problem = nullptr);
    void showLoadError(const std::string& problem);
    std::string firstBankProblem(const std::string& xmlText, size_t line);
    // Frame update step 2 for the current player.
    void updatePlayerDisplay(Player& p, float dt);
    // The player whose turn it is, or null when currentPlayer names none.
    Player* current();
    // The question being asked, or null when currentQuestion names none.
    const Question* currentQuestionRecord() const;
    void showInterstitialOrLoad(bool allowShow);
    // An advertisement decided on before an ending shows with the ending's panel, never before it.
    void showDueInterstitial();
    bool interstitialDue_ = false;
    void storeHighScore(float score);
    void rankPlayers(SceneObject& panel, SceneObject& list);
    void playSound(const std::shared_ptr<AudioClip>& clip);

    int interstitial = 0;
    AdRequest request;
    int32_t questionNumber = 0;

    // Asking and answering (_Asking.cpp, _Answering.cpp).
    void endGameFromAsking(bool interstitialStep);
    void layOutQuestion(Question& q);
    void setBonusText();
    void colourCurrentTab(Color c);
    void speakQuestion();
    // The clip under its own name on the object's animation player, added when missing; null (after
    // one logged error per field) when the object has no player.
    Animation* playerFor(SceneObject* o, const std::shared_ptr<AnimationClip>& clip, const char* field, bool& reported);
    // A reset is on its way to the next asking: a second one would skip a question unseen.
    bool resetting_ = false;
    bool reportedNoShowPlayer_ = false, reportedNoHidePlayer_ = false, reportedNoCorrectPlayer_ = false,
         reportedNoWrongPlayer_ = false, reportedQuestionAnimation_ = false;

    // Turn play: the next player who still has lives (the current one when nobody else has), or -1
    // when no player taking part has any left.
    int32_t nextPlayerInTurn() const;
    const Player* bestPlayer() const;
    bool outOfLives(const Player& p) const { return p.livesBar && p.lives <= 0; }
    void showTurnNotice(const std::string& text);
    void markPlayerOnTurn();
    // The progress strip and counter of a game that ended before its limit: as many as were asked.
    void closeProgress();
    void markCorrectAnswers(bool on);
    int32_t askedQuestions_ = 0;
    std::vector<Color> answerColors_;  // each answer button's own colour, kept while one is marked

    // With no lives to divide the laid-out bar by, the bars keep their laid-out width.
    bool livesBarWidthKnown_ = true;
    // Problems that would otherwise repeat every frame are reported once.
    bool reportedNoBonusObject_ = false;
};

}  // namespace zy
