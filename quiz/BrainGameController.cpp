/*
 * Prepares and paces the quiz: it resets the screen, chooses the question list, puts it in order
 * and leaves the asking to AskQuestion. Questions may come from the scene, SetQuestions, LoadXml
 * or a download, and all end up in the one member questions, which is dereferenced without a check
 * and so must not be null. startUp either shows the start panel, which waits for the StartGame
 * request, or starts StartGame itself. frameUpdate slides the progress strip, follows the kind of
 * input in use and runs the clock.
 */
#include "quiz/BrainGameController.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/core/Log.h"
#include "platform/core/Math.h"
#include "platform/core/Registry.h"
#include "platform/core/Runtime.h"
#include "platform/services/Catalogue.h"
#include "platform/services/Http.h"
#include "platform/services/NumberText.h"
#include "platform/services/Prefs.h"
#include "platform/services/Random.h"
#include "platform/services/Resources.h"
#include "platform/ui/AssetCodecs.h"
#include "platform/ui/Button.h"
#include "platform/ui/GridLayout.h"
#include "platform/ui/Image.h"
#include "platform/ui/Input.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiSelection.h"
#include "quiz/BrainParts.h"
#include "quiz/bank/Bank.h"
#include "quiz/bank/BankCheck.h"

namespace zy {

using brain::componentOn;
using brain::setShown;

namespace {

// What the error panel tells the player about a failed download; the tests run in this order.
std::string downloadProblem(Catalogue& cat, const std::string& error) {
    // Specific texts are tested before the general one: the oversize message itself contains
    // "Failed", so with the last test first it would be reported as a list that can't be found. An
    // error that matches none is shown as it came, untranslated.
    if (error.find("404") != std::string::npos) return fill(cat.tr("Question list can't be found ({status})"), {{"status", "404"}});
    if (error.find("Failed: the response is larger than") != std::string::npos) return cat.tr("Question list is too large (over 8 MB)");
    if (error.find("Host Not Found") != std::string::npos) return cat.tr("Internet connection problem");
    if (error.find("Failed") != std::string::npos) return cat.tr("Question list can't be found");
    return error;
}

}  // namespace

// A reference into an object of the runtime, not a member, so a list assigned through it lets a
// later StartGame, even of another controller in the same runtime, go without a download.
QuestionList& BrainGameController::questionsFromWeb() const { return runtime().use<BrainWebBank>().questions; }

void BrainGameController::startUp() {
    Runtime& rt = runtime();
    const std::string me = "BrainGameController on '" + object().path() + "': ";

    Ads& ads = rt.use<Ads>();
    // The handle is overwritten on the next line, so an ad still held has to be destroyed first; 0
    // stands for none.
    if (interstitial != 0) ads.destroyInterstitial(interstitial);
    interstitial = ads.createInterstitial(interstitialAdUnitId);
    request = standardAdRequest();
    ads.loadInterstitial(interstitial, request);

    rt.use<Input>().multiTouchEnabled = false;
    eventSystem = &rt.use<UiSelection>();

    for (const Ref<SceneObject>* panel : {&gameOverCanvas, &victoryCanvas, &largerImageCanvas, &xmlLoadErrorCanvas})
        setShown(*panel, false);

    // The pace is read before the high score because it is part of the score's key, along with the
    // scene's name.
    pace = storedPlayPace(rt.use<Prefs>());
    highScore = rt.use<Prefs>().getFloat(highScoreKey(world().activeSceneName(), pace), 0);

    // Kept because SetQuestionList overwrites questionsPerGroup when the questions are not sorted.
    defaultQuestionsPerGroup = questionsPerGroup;
    SetNumberOfPlayers(static_cast<float>(numberOfPlayers));

    if (SceneObject* b = bonusObject.get()) {
        if (Text* t = bonusText.get())
            t->text.clear();
        else
            Log::error(me + "the bonus display '" + b->path() + "' has no child 'Text' with a Text");
    }

    if (SceneObject* panel = questionObject.get()) {
        if (Text* t = componentOn<Text>(textObject.get())) t->text.clear();
        setShown(buttonContinue, false);
        setShown(buttonShare, false);
        setShown(imageObject, false);
        setShown(videoObject, false);
        if (Button* b = panel->get<Button>())
            b->setEnabled(false);
        else
            Log::error(me + "the question panel '" + panel->path() + "' has no Button");
    }

    // Runs parallel to answerObjects: a place with no object or no Image keeps white, so an index
    // into one fits the other.
    answerColors_.assign(answerObjects.size(), Color{1, 1, 1, 1});
    for (index = 0; index < static_cast<int32_t>(answerObjects.size()); ++index) {
        const size_t i = static_cast<size_t>(index);
        SceneObject* answer = answerObjects[i].get();
        if (!answer) continue;
        if (Text* t = i < answerTexts.size() ? answerTexts[i].get() : nullptr) t->text.clear();
        if (Image* img = answer->get<Image>()) answerColors_[i] = img->color;
        answer->setActive(false);
    }
    setShown(turnNotice, false);

    // With a start panel the quiz waits for the "StartGame" op, such as the one
    // BrainCategorySelector sends; without one it begins at once.
    if (SceneObject* start = startCanvas.get())
        start->setActive(true);
    else
        startRoutine(StartGame());
}

void BrainGameController::startGameRequested() { startRoutine(StartGame()); }

Routine BrainGameController::StartGame() {
    World& w = world();
    isGameOver = false;
    // With firstQuestion 1 this gives -1, for which currentQuestionRecord() returns null, so no
    // question is current yet; with 3 it gives 1, the index of the second question, one place
    // before the third.
    currentQuestion = firstQuestion - 2;
    questionCount = 0;
    questionNumber = 0;
    askedQuestions_ = 0;
    // Settled before the progress strip is built, which gets one tab per question up to this
    // limit: 10 with 6 questions at hand becomes 6.
    questionLimit = std::clamp(questionLimit, 0, static_cast<int32_t>(questions->size()));

    // The strip is declared manual() in the registration, so it is looked up here; a scene without
    // one skips the whole block.
    if (lookUp(&BrainGameController::progressObject)) {
        SceneObject* strip = progressObject.get();
        if (SceneObject* tab = progressTabObject.get()) {
            for (index = 0; index < questionLimit; ++index) {
                SceneObject* copy = w.clone(*tab, strip);
                copy->setAsLastSibling();
                copy->transform().setLocalScale({1, 1, 1});
                copy->transform().setLocalPosition({1, 1, 1});
                if (Text* t = progressTabLabel.in(*copy)) t->text = formatInt(index + 1);
            }
            if (GridLayout* grid = strip->get<GridLayout>())
                progressTabSize = grid->cellSize.x;
            else
                Log::error("BrainGameController on '" + object().path() + "': 'ProgressObject' has no GridLayout");
            tab->setActive(false);
        }
        if (SceneObject* label = progressTextObject.get()) {
            questionLimitCount = 0;
            if (Text* t = label->get<Text>()) t->text = formatInt(questionLimitCount) + "/" + formatInt(questionLimit);
        }
    }

    if (!xmlWebAddress.empty()) {
        QuestionList& web = questionsFromWeb();
        // A list kept in the runtime's web bank is played without a new download; an empty one
        // counts as not downloaded.
        if (web && !web->empty()) {
            questions = web;
        } else {
            Http* http = runtime().service<Http>();
            if (!http) {
                Log::error("BrainGameController on '" + object().path() + "': no download service; the bank at " +
                           xmlWebAddress + " cannot be fetched");
                co_return;
            }
            // A dead network must end on the error panel, not in an endless wait.
            const std::shared_ptr<HttpRequest> download = http->get(xmlWebAddress, xmlLoadTimeout);
            co_await waitFor(*download);

            const std::string& error = download->error();
            if (!error.empty()) {
                Log::error("The question list at " + xmlWebAddress + " could not be downloaded: " + error);
                showLoadError(downloadProblem(runtime().use<Catalogue>(), error));
                co_return;  // nothing arrived to read
            }
            // A page that is no bank, or a bank with nothing to ask, says why as the check would.
            {
                std::string unreadable;
                // A failed load and a load without questions share this branch. The second may
                // leave the reason empty, so the check is asked for its first problem, and a fixed
                // sentence stands in if it finds none either.
                if (!loadQuestionBank(download->text(), &unreadable) || questions->empty()) {
                    if (unreadable.empty()) unreadable = firstBankProblem(download->text(), 0);
                    if (unreadable.empty()) unreadable = "the bank has no questions";
                    // Logged before the cut below, which shortens the string in place.
                    Log::error("The question list at " + xmlWebAddress + " cannot be played: " + unreadable);
                    // The panel has room for three lines or so of it; the log keeps it whole.
                    constexpr size_t kShownChars = 80;
                    if (cutBankText(unreadable, kShownChars)) unreadable += "…";
                    showLoadError(fill(runtime().use<Catalogue>().tr("The question list can't be read: {problem}"), {{"problem", unreadable}}));
                    co_return;
                }
            }
        }
    }

    co_await nextFixedStep();
    // Shuffling and sorting wait until the final list is in questions, and come before the first
    // question is asked.
    SetQuestionList();
    startRoutine(AskQuestion(false));
}

void BrainGameController::SetQuestionList() {
    // Reorders the shared list itself, not a copy, so another holder of the same list, such as the
    // web bank, sees the new order too.
    std::vector<Question>& list = *questions;
    // Shuffled first, sorted after: the bonuses end in rising order while the shuffle still varies
    // the order among questions of equal bonus. The other way round the shuffle would undo the
    // sort.
    if (randomizeQuestions) ShuffleQuestions(list);
    if (sortQuestions) {
        // A bonus that is not a number sorts before every number.
        std::sort(list.begin(), list.end(), [](const Question& a, const Question& b) {
            // A plain a < b is false both ways for NaN, which would make it equal to every number
            // and break the strict ordering std::sort requires. Here NaN before 5 gives true, 5
            // before NaN falls through to 5 < NaN, which is false, and two NaNs give false.
            if (std::isnan(a.bonus)) return !std::isnan(b.bonus);
            return a.bonus < b.bonus;
        });
    } else {
        // Without sorting the whole list is one group: 20 questions give a group of 20.
        questionsPerGroup = static_cast<int32_t>(list.size());
    }
}

std::vector<Question>& BrainGameController::ShuffleQuestions(std::vector<Question>& list) {
    runtime().use<Random>().shuffle(list);
    return list;
}

std::vector<Answer>& BrainGameController::ShuffleAnswers(std::vector<Answer>& list) {
    runtime().use<Random>().shuffle(list);
    return list;
}

void BrainGameController::SetQuestions(QuestionList setValue) {
    // Refused because StartGame and SetQuestionList dereference questions unchecked; the list in
    // use stays. StartGame measures and orders the list, so a new one has to be handed over before
    // it, as BrainCategorySelector does.
    if (!setValue) {
        Log::error("BrainGameController on '" + object().path() + "': SetQuestions without a question list; ignored");
        return;
    }
    questions = std::move(setValue);
}

// Takes the text of a bank, in spite of the parameter's name: it is parsed as it stands and no
// file is opened here by that name. The result is dropped, so a failure shows no error panel.
void BrainGameController::LoadXml(const std::string& xmlPath) { loadQuestionBank(xmlPath); }

void BrainGameController::showLoadError(const std::string& problem) {
    SceneObject* panel = xmlLoadErrorCanvas.get();
    if (!panel) return;
    panel->setActive(true);
    // Added to what the label already says, so wording set in the scene stays in front of the
    // problem.
    if (Text* t = xmlLoadErrorText.get())
        t->text += problem;
    else
        Log::error("BrainGameController on '" + object().path() + "': the error panel '" + panel->path() +
                   "' has no text label 'Text'");
}

std::string BrainGameController::firstBankProblem(const std::string& xmlText, size_t line) {
    std::vector<BankProblem> problems = checkBank(xmlText, runtime().use<Resources>());
    for (const BankProblem& p : problems)
        if (line == 0 || p.line == line) return (p.line ? "line " + std::to_string(p.line) + ": " : std::string()) + p.message;
    return {};
}

// Has three outcomes. Text that is not well-formed returns false and leaves questions alone; a
// bank that was built but does not count as loaded replaces questions and still returns false; a
// loaded one replaces them, goes to the web bank if there is a web address, and returns true. A
// false result therefore does not mean that the old list is still in place.
bool BrainGameController::loadQuestionBank(const std::string& xmlText, std::string* problem) {
    BankOptions options;
    options.answerObjects = answerObjects.size();
    BankLoad load = loadBank(xmlText, runtime().use<Resources>(), options);
    xmlRecords.clear();
    if (problem && !load.loaded()) {
        *problem = firstBankProblem(xmlText, load.errorLine);
        // The loader's own words when the check puts it otherwise.
        if (problem->empty()) *problem = load.error;
    }
    // Not well-formed: nothing was built and the list in use stays.
    if (!load.questions) return false;
    questions = std::move(load.questions);
    if (!load.loaded()) return false;
    if (!xmlWebAddress.empty()) questionsFromWeb() = questions;
    return true;
}

void BrainGameController::frameUpdate() {
    Runtime& rt = runtime();
    const float dt = rt.clock().deltaTime();

    if (SceneObject* strip = progressObject.get(); strip && progressTabObject) {
        Vec2 at = strip->transform().anchoredPosition();
        // With cells of 100 and a count of 3 the strip heads for 100 * (0.5 - 3) = -250. Each
        // frame covers dt * 10 of the remaining way, a fifth at 0.02 s; the cap of 1 keeps a frame
        // longer than 0.1 s from overshooting.
        at.x = lerp(at.x, progressTabSize * (0.5f - static_cast<float>(questionLimitCount)), std::min(dt * 10, 1.0f));
        strip->transform().setAnchoredPosition(at);
    }

    // Comes before the game-over return, so the player's display goes on updating after the quiz
    // has ended.
    if (Player* p = current()) updatePlayerDisplay(*p, dt);

    if (isGameOver) return;

    Input& in = rt.use<Input>();
    // Only the switch to keyboard mode selects an answer, so further movement does not throw the
    // selection back to the first one. Nothing is selected here if firstSelected is set or no
    // question is being asked.
    if (!keyboardControls && (in.axis("Horizontal") != 0 || in.axis("Vertical") != 0)) {
        keyboardControls = true;
        if (askingQuestion && eventSystem && !eventSystem->firstSelected && !answerObjects.empty())
            eventSystem->select(answerObjects.front().get());
    }
    // Tested after the axes, so the pointer wins when both move in one frame; the next axis
    // movement then counts as a fresh switch and can select again.
    if (in.axisRaw("Mouse X") != 0 || in.axisRaw("Mouse Y") != 0 || in.mouseButtonDown(0) || in.touchCount() > 0)
        keyboardControls = false;

    // clockRate scales the passing time: at a rate of 0.5, 10 on the clock last 20 seconds. The
    // last step may end below 0, where counting stops; UpdateTime runs even while the timer is
    // stopped.
    if (timeLeft > 0 && timerRunning) timeLeft -= dt * clockRate(pace);
    UpdateTime();
}

// Null while currentPlayer names no player. The pointer goes into the players vector, so it must
// not be kept across a change in the number of players.
Player* BrainGameController::current() {
    if (currentPlayer < 0 || currentPlayer >= static_cast<int32_t>(players.size())) return nullptr;
    return &players[static_cast<size_t>(currentPlayer)];
}

// Null when currentQuestion lies outside the list, as with the -1 that StartGame can set. The
// pointer goes into the list in use, so fetch it again after SetQuestions, a load or a reordering.
const Question* BrainGameController::currentQuestionRecord() const {
    if (currentQuestion < 0 || currentQuestion >= static_cast<int32_t>(questions->size())) return nullptr;
    return &(*questions)[static_cast<size_t>(currentQuestion)];
}

// "StartGame" stands here twice: the op runs startGameRequested, which starts the routine, and the
// routine entry names the coroutine itself. Children are declared against the member that holds
// their parent, and onlyIf ties the timer's parts to its icon, so a scene may leave the timer out.
ZY_REGISTER(BrainGameController,
            field("players", &BrainGameController::players),
            field("lives", &BrainGameController::lives),
            field("numberOfPlayers", &BrainGameController::numberOfPlayers),
            field("questionObject", &BrainGameController::questionObject),
            field("answerObjects", &BrainGameController::answerObjects),
            field("randomizeAnswers", &BrainGameController::randomizeAnswers),
            field("questions", &BrainGameController::questions),
            field("firstQuestion", &BrainGameController::firstQuestion),
            field("randomizeQuestions", &BrainGameController::randomizeQuestions),
            field("sortQuestions", &BrainGameController::sortQuestions),
            field("questionsPerGroup", &BrainGameController::questionsPerGroup),
            field("questionLimit", &BrainGameController::questionLimit),
            field("maximumMistakes", &BrainGameController::maximumMistakes),
            field("bonusLoss", &BrainGameController::bonusLoss),
            field("imageCloseupZoom", &BrainGameController::imageCloseupZoom),
            field("xmlWebAddress", &BrainGameController::xmlWebAddress),
            field("xmlLoadTimeout", &BrainGameController::xmlLoadTimeout),
            field("xmlLoadErrorCanvas", &BrainGameController::xmlLoadErrorCanvas),
            field("bonusObject", &BrainGameController::bonusObject),
            field("startCanvas", &BrainGameController::startCanvas),
            field("shareNotice", &BrainGameController::shareNotice),
            field("turnNotice", &BrainGameController::turnNotice),
            field("rulesText", &BrainGameController::rulesText),
            field("rulesOnePlayer", &BrainGameController::rulesOnePlayer),
            field("rulesSeveralPlayers", &BrainGameController::rulesSeveralPlayers),
            field("correctAnswerColor", &BrainGameController::correctAnswerColor),
            field("slidePlayers", &BrainGameController::slidePlayers),
            field("finalVictoryCanvas", &BrainGameController::finalVictoryCanvas),
            field("gameOverCanvas", &BrainGameController::gameOverCanvas),
            field("victoryCanvas", &BrainGameController::victoryCanvas),
            field("largerImageCanvas", &BrainGameController::largerImageCanvas),
            field("mainMenuLevelName", &BrainGameController::mainMenuLevelName),
            field("animationShow", &BrainGameController::animationShow),
            field("animationHide", &BrainGameController::animationHide),
            field("animationCorrect", &BrainGameController::animationCorrect),
            field("animationWrong", &BrainGameController::animationWrong),
            field("animationQuestion", &BrainGameController::animationQuestion),
            field("soundQuestion", &BrainGameController::soundQuestion),
            field("soundCorrect", &BrainGameController::soundCorrect),
            field("soundWrong", &BrainGameController::soundWrong),
            field("soundTimeUp", &BrainGameController::soundTimeUp),
            field("soundGameOver", &BrainGameController::soundGameOver),
            field("soundVictory", &BrainGameController::soundVictory),
            field("soundSourceTag", &BrainGameController::soundSourceTag),
            field("soundPronounce", &BrainGameController::soundPronounce),
            field("interstitialAdUnitId", &BrainGameController::interstitialAdUnitId),
            op("StartGame", &BrainGameController::startGameRequested),
            op("SetQuestionList", &BrainGameController::SetQuestionList),
            op("SetQuestions", &BrainGameController::SetQuestions),
            op("LoadXml", &BrainGameController::LoadXml),
            op("SetNumberOfPlayers", &BrainGameController::SetNumberOfPlayers),
            op("UpdatePlayers", &BrainGameController::UpdatePlayers),
            op("UpdateScore", &BrainGameController::UpdateScore),
            op("UpdateTime", &BrainGameController::UpdateTime),
            op("ShowLargerImage", &BrainGameController::ShowLargerImage),
            op("pronounce", &BrainGameController::pronounce),
            op("SkipQuestion", &BrainGameController::SkipQuestion),
            op("ChooseAnswer", &BrainGameController::ChooseAnswer),
            op("ShowResult", &BrainGameController::ShowResult),
            op("Updatelives", &BrainGameController::Updatelives),
            op("shareScreenShot", &BrainGameController::shareScreenShot),
            routine("StartGame", &BrainGameController::StartGame),
            routine("AskQuestion", &BrainGameController::AskQuestion),
            routine("RevealImage", &BrainGameController::RevealImage),
            routine("ResetQuestion", &BrainGameController::ResetQuestion),
            routine("GameOver", &BrainGameController::GameOver),
            routine("Victory", &BrainGameController::Victory),
            routine("CROneStepSharing", &BrainGameController::CROneStepSharing),
            taggedBy(&BrainGameController::soundSourceTag, &BrainGameController::soundSource),
            lookup("TimerIcon", &BrainGameController::timerIcon),
            lookup("TimerIcon/Bar", &BrainGameController::timerBar).onlyIf(&BrainGameController::timerIcon),
            lookup("TimerIcon/Text", &BrainGameController::timerText).onlyIf(&BrainGameController::timerIcon),
            lookup("PlayersObject", &BrainGameController::playersObject),
            child(&BrainGameController::startCanvas, "NumberOfPlayers/HandleSlideArea/Handle/Text",
                  &BrainGameController::playerCountText),
            child(&BrainGameController::bonusObject, "Text", &BrainGameController::bonusText),
            child(&BrainGameController::questionObject, "Text", &BrainGameController::textObject)
                .carrying<Text>()
                .required("no question can be shown"),
            child(&BrainGameController::questionObject, "Image", &BrainGameController::imageObject),
            child(&BrainGameController::questionObject, "Video", &BrainGameController::videoObject),
            child(&BrainGameController::questionObject, "ButtonContinue", &BrainGameController::buttonContinue),
            child(&BrainGameController::questionObject, "ButtonShare", &BrainGameController::buttonShare),
            child(&BrainGameController::questionObject, "Followup", &BrainGameController::followupText)
                .required("no follow-up can be shown"),
            child(&BrainGameController::questionObject, "AudioImage", &BrainGameController::audioImage)
                .required("the question cannot be spoken from the panel"),
            child(&BrainGameController::largerImageCanvas, "Image", &BrainGameController::largerImage),
            child(&BrainGameController::largerImageCanvas, "Video", &BrainGameController::largerVideo),
            eachChild(&BrainGameController::answerObjects, "Text", &BrainGameController::answerTexts)
                .required("its answers are not shown"),
            child(&BrainGameController::xmlLoadErrorCanvas, "Text", &BrainGameController::xmlLoadErrorText),
            lookup("ProgressObject", &BrainGameController::progressObject).carrying<GridLayout>().manual(),
            child(&BrainGameController::progressObject, "Tab", &BrainGameController::progressTabObject),
            child(&BrainGameController::progressTabObject, "Text", &BrainGameController::progressTabLabel),
            child(&BrainGameController::progressObject, "Text", &BrainGameController::progressTextObject).carrying<Text>(),
            child(&BrainGameController::gameOverCanvas, "TextTitle", &BrainGameController::gameOverTitle),
            child(&BrainGameController::gameOverCanvas, "ScoreTexts/TextScore", &BrainGameController::gameOverScore),
            child(&BrainGameController::gameOverCanvas, "ScoreTexts/TextHighScore", &BrainGameController::gameOverHighScore),
            child(&BrainGameController::victoryCanvas, "TextTitle", &BrainGameController::victoryTitle),
            child(&BrainGameController::victoryCanvas, "ScoreTexts/TextScore", &BrainGameController::victoryScore),
            child(&BrainGameController::victoryCanvas, "ScoreTexts/TextHighScore", &BrainGameController::victoryHighScore),
            child(&BrainGameController::victoryCanvas, "ScoreTexts/Players", &BrainGameController::victoryRanking),
            child(&BrainGameController::victoryCanvas, "ScoreTexts/TextProgress", &BrainGameController::victoryProgress),
            child(&BrainGameController::victoryCanvas, "TextResult", &BrainGameController::victoryResult))

}  // namespace zy
