#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/BankUrl.h"
#include "app/Options.h"
#include "app/Script.h"
#include "platform/backends/scene/SceneFiles.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/services/Ads.h"
#include "platform/services/FakeHttp.h"
#include "platform/services/Prefs.h"
#include "platform/services/Random.h"
#include "platform/services/NumberText.h"
#include "platform/services/Resources.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Input.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "quiz/BrainBankFile.h"
#include "quiz/BrainCategorySelector.h"
#include "quiz/BrainGameController.h"
#include "quiz/Category.h"
#include "quiz/bank/Bank.h"

namespace zy {
namespace {

namespace fs = std::filesystem;
const fs::path kContent = ZIYOU_CONTENT_DIR;
const fs::path kScripts = fs::path(ZIYOU_TEST_DATA) / ".." / "scripts";
constexpr float kDt = 1.0f / 60;

std::string fileText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The shipped quiz scenes, headless, with downloads answered by a FakeHttp.
class QuizScenes : public ::testing::Test {
protected:
    LogCapture log;
    Runtime rt;
    SceneFileSource scenes{kContent};
    std::shared_ptr<FakeHttp> http = std::make_shared<FakeHttp>();

    QuizScenes() {
        rt.use<Resources>().setRoot(kContent);
        rt.setService<Prefs>(std::make_shared<MemoryPrefs>());
        rt.setService<Ads>(std::make_shared<RecordingAds>());
        rt.setService<Http>(http);
        installInput(rt);
        rt.use<Random>().seed(3);
        rt.world().setSceneSource(&scenes);
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) rt.frame(kDt);
    }
    // By path from the scene root, inactive objects included.
    SceneObject* object(const std::string& path) {
        const size_t slash = path.find('/');
        const std::string root = path.substr(0, slash);
        SceneObject* o = nullptr;
        for (SceneObject* r : rt.world().roots())
            if (r->name() == root) o = slash == std::string::npos ? r : r->findChild(path.substr(slash + 1));
        EXPECT_NE(o, nullptr) << path;
        return o;
    }
    bool shown(const std::string& path) {
        SceneObject* o = object(path);
        return o && o->activeInHierarchy();
    }
    void click(const std::string& path) {
        if (SceneObject* o = object(path)) {
            ASSERT_NE(o->get<Button>(), nullptr) << path;
            o->get<Button>()->click();
        }
        frames(1);
    }
    BrainGameController& controller() {
        auto* c = rt.world().findComponent<BrainGameController>();
        EXPECT_NE(c, nullptr);
        return *c;
    }
    void expectNoProblems() {
        for (auto& l : log.lines())
            if (l.level != LogLevel::Info) ADD_FAILURE() << l.message;
        log.clear();
    }
    void runScript(const fs::path& file) {
        ScriptRunner runner(rt, kDt);
        std::string error;
        ASSERT_TRUE(runner.loadFile(file, &error)) << error;
        std::ostringstream out;
        runner.setOutput(out);
        ScriptResult r = runner.run();
        for (auto& f : r.failures) ADD_FAILURE() << f;
    }
};

// The quiz says what holds and what happens: the rules of the player count, every card in view
// with the one on turn marked, 時間到 and a passed turn said, the right answer marked, and a bonus
// badge that rests when a question comes.
TEST_F(QuizScenes, TheQuizSaysItsRulesAndWhatHappensAsItHappens) {
    ASSERT_TRUE(rt.world().loadSceneNow("LX_GameQuiz"));
    runScript(kScripts / "quiz_start_rules.zys");
    BrainGameController& ctl = controller();
    ASSERT_EQ(ctl.numberOfPlayers, 4);
    for (const char* card : {"Player1", "Player2", "Player3", "Player4"}) {
        const Rect r = object(std::string("Canvas/PlayersObject/") + card)->transform().worldRect();
        EXPECT_GE(r.x, 0) << card << " is cut off on the left";
        EXPECT_LE(r.x + r.w, 720) << card << " is cut off on the right";
    }
    object("Canvas/StartPanel/NumberOfPlayers")->get<Slider>()->setValue(2);

    // From the start to the first question the badge stays at rest (its pulse is for right answers).
    SceneObject* badge = object("Canvas/Bonus");
    click("Canvas/StartPanel/Start");
    float largest = 0;
    for (int i = 0; i < 150; ++i, frames(1)) largest = std::max(largest, badge->transform().localScale().x);
    ASSERT_TRUE(ctl.askingQuestion);
    EXPECT_NEAR(largest, 1.0f, 0.001f) << "the badge pulsed when the question came";
    EXPECT_TRUE(shown("Canvas/PlayersObject/Player1/Turn"));
    EXPECT_FALSE(shown("Canvas/PlayersObject/Player2/Turn"));

    const auto answerIndex = [&](bool right) {
        const Question& q = (*ctl.questions)[static_cast<size_t>(ctl.currentQuestion)];
        for (size_t i = 0; i < q.answers.size(); ++i)
            if (q.answers[i].isCorrect == right) return static_cast<int>(i);
        return -1;
    };
    const auto answer = [](int i) { return "Canvas/Answers/Answer" + std::to_string(i + 1); };
    const int wrong = answerIndex(false), right = answerIndex(true);
    ASSERT_GE(wrong, 0);
    std::vector<Color> before;
    for (int i = 0; i < 4; ++i) before.push_back(object(answer(i))->get<Image>()->color);
    click(answer(wrong));
    EXPECT_TRUE(shown("Canvas/TurnNotice"));
    EXPECT_EQ(object("Canvas/TurnNotice/Text")->get<Text>()->text, "答錯了，換玩家二");
    ScriptRunner runner(rt, kDt);
    std::string error;
    ASSERT_TRUE(runner.loadText("expect-color " + answer(right) + " \"#3e9d52\"\n", "mark.zys", &error)) << error;
    for (auto& f : runner.run().failures) ADD_FAILURE() << f;
    EXPECT_NE(object(answer(wrong))->get<Image>()->color.g, object(answer(right))->get<Image>()->color.g) << "only the right one";

    for (int i = 0; i < 300 && !ctl.timerRunning; ++i) frames(1);
    ASSERT_TRUE(ctl.timerRunning);
    EXPECT_FALSE(shown("Canvas/TurnNotice")) << "gone with the question it was about";
    EXPECT_TRUE(shown("Canvas/PlayersObject/Player2/Turn"));
    EXPECT_FALSE(shown("Canvas/PlayersObject/Player1/Turn"));
    for (int i = 0; i < 4; ++i) {
        const Color c = object(answer(i))->get<Image>()->color;
        const Color b = before[static_cast<size_t>(i)];
        EXPECT_TRUE(c.r == b.r && c.g == b.g && c.b == b.b) << "answer " << i << " keeps no mark";
    }

    // Nobody answers: the time runs out, and the turn goes back to 玩家一.
    for (int i = 0; i < 60 * 120 && ctl.askingQuestion; ++i) frames(1);
    ASSERT_FALSE(ctl.askingQuestion);
    EXPECT_TRUE(shown("Canvas/TurnNotice"));
    EXPECT_EQ(object("Canvas/TurnNotice/Text")->get<Text>()->text, "時間到了，換玩家一");
}

// On the wheel, players who have all lost their lives end the whole quiz ranked, not just the topic.
TEST_F(QuizScenes, OnTheWheelPlayersOutOfLivesEndTheWholeQuizRanked) {
    ASSERT_TRUE(rt.world().loadSceneNow("LX_GameQuizWheel"));
    frames(2);
    object("Canvas/StartPanel/NumberOfPlayers")->get<Slider>()->setValue(2);
    click("Canvas/StartPanel/Start");
    click("Canvas/WheelPanel/Start");
    BrainGameController& ctl = controller();
    for (int i = 0; i < 60 * 600 && !ctl.isGameOver; ++i) frames(1);
    ASSERT_TRUE(ctl.isGameOver) << "nobody answers: every life goes to the clock";
    frames(120);
    EXPECT_FALSE(shown("Canvas/WheelPanel")) << "no next topic for players without lives";
    EXPECT_TRUE(shown("Canvas/WheelVictoryPanel"));
    EXPECT_EQ(object("Canvas/WheelVictoryPanel/TextTitle")->get<Text>()->text, "成績");
}

TEST_F(QuizScenes, EveryQuizSceneLoadsAndWaitsOnItsStartWithoutAProblem) {
    for (const char* scene : {"LX_MenuQuiz", "LX_GameQuiz", "LX_GameQuizWheel", "LX_GameQuizWeb"}) {
        SCOPED_TRACE(scene);
        ASSERT_TRUE(rt.world().loadSceneNow(scene));
        frames(30);
        expectNoProblems();
        if (std::string(scene) == "LX_MenuQuiz") continue;
        EXPECT_TRUE(shown("Canvas/StartPanel"));
        EXPECT_FALSE(controller().askingQuestion);
    }
}

// From the start menu into each quiz's start panel and back, as a player taps.
TEST_F(QuizScenes, TheStartMenusQuizButtonLeadsToEveryQuizAndBack) {
    ASSERT_TRUE(rt.world().loadSceneNow("LX_StartMenu"));
    runScript(kScripts / "quiz_menu.zys");
    expectNoProblems();
}

// Two players from the start menu, each answering every question of theirs right at once: the
// slider sets up two panels, the turns alternate, and the victory panel ranks a draw.
TEST_F(QuizScenes, TwoPlayersWhoAnswerEverythingRightEndInADraw) {
    ASSERT_TRUE(rt.world().loadSceneNow("LX_StartMenu"));
    click("Canvas/Modes/Quiz");
    frames(60);
    click("Canvas/Quizzes/Party");
    frames(60);
    ASSERT_EQ(rt.world().activeSceneName(), "LX_GameQuiz");
    object("Canvas/StartPanel/NumberOfPlayers")->get<Slider>()->setValue(2);
    EXPECT_EQ(object("Canvas/StartPanel/NumberOfPlayers/HandleSlideArea/Handle/Text")->get<Text>()->text, "2 PLAYERS");
    EXPECT_TRUE(shown("Canvas/PlayersObject/Player2"));
    EXPECT_FALSE(shown("Canvas/PlayersObject/Player3"));
    click("Canvas/StartPanel/Start");

    BrainGameController& ctl = controller();
    std::vector<int> turns;
    int pictures = 0;
    for (int guard = 0; guard < 10000 && !shown("Canvas/VictoryPanel"); ++guard) {
        frames(1);
        if (!ctl.askingQuestion || !ctl.timerRunning) continue;
        const std::vector<Answer>& answers = (*ctl.questions)[static_cast<size_t>(ctl.currentQuestion)].answers;
        size_t right = 0;
        while (right < answers.size() && !answers[right].isCorrect) ++right;
        ASSERT_LT(right, answers.size());
        turns.push_back(ctl.currentPlayer);
        // A picture, close-up included, stays on the card and under the question.
        if (shown("Canvas/QuestionPanel/Image")) {
            ++pictures;
            const Rect card = object("Canvas/QuestionPanel")->transform().worldRect();
            const Rect picture = object("Canvas/QuestionPanel/Image")->transform().worldRect();
            const Rect question = object("Canvas/QuestionPanel/Text")->transform().worldRect();
            EXPECT_TRUE(card.contains({picture.x, picture.y}) && card.contains({picture.x + picture.w, picture.y}));
            EXPECT_LE(picture.y + picture.h, question.y + 0.5f * question.h);
        }
        click("Canvas/Answers/Answer" + std::to_string(right + 1));
    }
    ASSERT_TRUE(shown("Canvas/VictoryPanel"));
    frames(60);
    EXPECT_GT(pictures, 0);
    ASSERT_EQ(turns.size(), static_cast<size_t>(ctl.questionLimit));
    for (size_t i = 0; i < turns.size(); ++i) EXPECT_EQ(turns[i], static_cast<int>(i % 2));

    ASSERT_EQ(ctl.players[0].score, ctl.players[1].score);
    EXPECT_EQ(object("Canvas/VictoryPanel/TextTitle")->get<Text>()->text, "成績");
    EXPECT_EQ(object("Canvas/VictoryPanel/TextResult")->get<Text>()->text,
              "It's a draw between " + ctl.players[1].name + ", and " + ctl.players[0].name + ", each with " +
                  formatNumber(ctl.players[0].score) + " points!");
    EXPECT_EQ(object("Canvas/VictoryPanel/ScoreTexts/TextProgress")->get<Text>()->text,
              formatInt(ctl.questionLimit) + "/" + formatInt(ctl.questionLimit));
    EXPECT_FALSE(shown("Canvas/VictoryPanel/ScoreTexts/Players/Row3"));
    expectNoProblems();
}

TEST_F(QuizScenes, ThePauseButtonStopsTheQuestionClockUntilResume) {
    ASSERT_TRUE(rt.world().loadSceneNow("LX_GameQuiz"));
    frames(2);
    click("Canvas/StartPanel/Start");
    frames(40);  // the question card turns before the question is laid out
    BrainGameController& ctl = controller();
    ASSERT_TRUE(ctl.timerRunning);

    click("Canvas/Hud/PauseButton");
    EXPECT_TRUE(shown("Canvas/PausePanel"));
    const float left = ctl.timeLeft;
    // Its box pops up on the unscaled clock, while the question's clock stands still.
    const Transform& box = object("Canvas/PausePanel/Box")->transform();
    EXPECT_LT(box.localScale().x, 1.0f);
    frames(60);
    EXPECT_EQ(box.localScale().x, 1.0f);
    EXPECT_EQ(ctl.timeLeft, left);

    click("Canvas/PausePanel/Buttons/Resume");
    EXPECT_FALSE(shown("Canvas/PausePanel"));
    frames(10);
    EXPECT_LT(ctl.timeLeft, left);
    expectNoProblems();
}

TEST_F(QuizScenes, TheWheelsTopicsHoldTheirBankFilesAndAWonTopicBringsTheWheelBack) {
    ASSERT_TRUE(rt.world().loadSceneNow("LX_GameQuizWheel"));
    frames(2);
    auto* selector = object("Canvas/WheelPanel")->get<BrainCategorySelector>();
    ASSERT_NE(selector, nullptr);
    ASSERT_GE(selector->categories.size(), 6u);
    for (const Ref<Category>& c : selector->categories) {
        ASSERT_TRUE(c);
        SCOPED_TRACE(c->categoryName);
        EXPECT_NE(c->categoryIcon, nullptr);
        auto* file = c->object().get<BrainBankFile>();
        ASSERT_NE(file, nullptr);
        BankLoad bank = loadBank(fileText(kContent / file->bankFile), rt.use<Resources>());
        ASSERT_TRUE(bank.loaded());
        ASSERT_EQ(c->questions->size(), bank.questions->size());
        EXPECT_EQ(c->questions->front().question, bank.questions->front().question);
    }

    // The start panel's button shows the wheel, turned to the first topic, whose questions the
    // controller now holds; the wheel's own button starts them.
    click("Canvas/StartPanel/Start");
    frames(2);
    EXPECT_FALSE(shown("Canvas/StartPanel"));
    ASSERT_TRUE(shown("Canvas/WheelPanel"));
    BrainGameController& ctl = controller();
    EXPECT_EQ(ctl.questions, selector->categories[0]->questions);
    // Once the wheel stands still it says which topic came up.
    auto said = [&] { return object("Canvas/WheelPanel/About")->get<Text>()->text; };
    frames(160);
    EXPECT_EQ(said(), "抽到：" + selector->categories[0]->categoryName);
    click("Canvas/WheelPanel/Start");
    frames(3);
    EXPECT_FALSE(shown("Canvas/WheelPanel"));
    EXPECT_TRUE(ctl.askingQuestion);

    // Winning the topic shows the controller's victory panel, which is the wheel: it comes back
    // turned to the next topic and hands that one over.
    ctl.startRoutine(ctl.Victory(0));
    frames(2);
    ASSERT_TRUE(shown("Canvas/WheelPanel"));
    EXPECT_EQ(selector->currentCategory, 1);
    EXPECT_EQ(ctl.questions, selector->categories[1]->questions);
    EXPECT_FALSE(shown("Canvas/WheelVictoryPanel"));
    const std::string passed = selector->categories[0]->categoryName + "過關！";
    EXPECT_EQ(said(), passed) << "the passed topic at once, the next one when the wheel stops";
    frames(160);
    EXPECT_EQ(said(), passed + "抽到：" + selector->categories[1]->categoryName);
    expectNoProblems();
}

// One topic of the wheel played from the start menu by a player who answers every question right:
// the topic is won and the wheel comes back turned to the next topic, without the won one's slice.
TEST_F(QuizScenes, AWheelTopicPlayedFromTheStartMenuBringsTheWheelBackWithoutItsSlice) {
    ASSERT_TRUE(rt.world().loadSceneNow("LX_StartMenu"));
    click("Canvas/Modes/Quiz");
    frames(60);
    click("Canvas/Quizzes/Wheel");
    frames(60);
    ASSERT_EQ(rt.world().activeSceneName(), "LX_GameQuizWheel");
    click("Canvas/StartPanel/Start");
    frames(2);
    ASSERT_TRUE(shown("Canvas/WheelPanel"));
    auto* selector = object("Canvas/WheelPanel")->get<BrainCategorySelector>();
    ASSERT_NE(selector, nullptr);
    Category* first = selector->categories[0].get();
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(first->categoryObject);
    EXPECT_TRUE(first->categoryObject->activeSelf());
    click("Canvas/WheelPanel/Start");

    BrainGameController& ctl = controller();
    EXPECT_EQ(ctl.questions, first->questions);
    int asked = 0;
    for (int guard = 0; guard < 10000 && !shown("Canvas/WheelPanel"); ++guard) {
        frames(1);
        ASSERT_FALSE(shown("Canvas/GameOverPanel"));
        // Alone, a player reads each follow-up and goes on.
        if (shown("Canvas/QuestionPanel/ButtonContinue")) {
            click("Canvas/QuestionPanel/ButtonContinue");
            continue;
        }
        if (!ctl.askingQuestion || !ctl.timerRunning) continue;
        const std::vector<Answer>& answers = (*ctl.questions)[static_cast<size_t>(ctl.currentQuestion)].answers;
        size_t right = 0;
        while (right < answers.size() && !answers[right].isCorrect) ++right;
        ASSERT_LT(right, answers.size());
        ++asked;
        click("Canvas/Answers/Answer" + std::to_string(right + 1));
    }
    ASSERT_TRUE(shown("Canvas/WheelPanel")) << "asked " << asked << ", limit count " << ctl.questionLimitCount
                                            << ", over " << ctl.isGameOver << ", score " << ctl.players[0].score
                                            << ", asking " << ctl.askingQuestion << ", current " << ctl.currentQuestion;
    // The topic ends with its last bonus group or its limit, whichever comes first, and is won alone
    // only with 1000 points.
    EXPECT_GT(asked, 0);
    EXPECT_LE(asked, ctl.questionLimit);
    EXPECT_GE(ctl.players[0].score, 1000.0f);
    EXPECT_TRUE(first->alreadyUsed);
    EXPECT_FALSE(first->categoryObject->activeSelf());
    EXPECT_EQ(selector->currentCategory, 1);
    EXPECT_EQ(ctl.questions, selector->categories[1]->questions);
    EXPECT_FALSE(shown("Canvas/WheelVictoryPanel"));
    expectNoProblems();
}

TEST_F(QuizScenes, ABankUrlFromTheCommandLineIsWhereTheWebQuizDownloads) {
    const std::string url = "http://127.0.0.1:9/class-3/bank.xml";
    Options o;
    std::string error;
    const char* argv[] = {"ziyou", "--bank-url", url.c_str()};
    ASSERT_TRUE(parseOptions(3, argv, o, error)) << error;
    EXPECT_EQ(o.bankUrl, url);
    for (const std::vector<const char*>& bad : {std::vector<const char*>{"ziyou", "--bank-url"},
                                                std::vector<const char*>{"ziyou", "--bank-url", ""}}) {
        EXPECT_FALSE(parseOptions(static_cast<int>(bad.size()), bad.data(), o, error));
        EXPECT_NE(error.find("--bank-url"), std::string::npos);
    }
    EXPECT_NE(std::string(usageText()).find("--bank-url URL"), std::string::npos);

    http->respond(url, "<bank><record><Question>三加四？</Question><Time>20</Time><Answers>"
                       "<Answer ok=\"True\" s=\"\">七</Answer><Answer ok=\"False\" s=\"\">八</Answer></Answers>"
                       "</record></bank>");
    BankUrlSceneSource withBankUrl(scenes, url);
    rt.world().setSceneSource(&withBankUrl);
    ASSERT_TRUE(rt.world().loadSceneNow("LX_GameQuizWeb"));
    frames(2);
    click("Canvas/StartPanel/Start");
    frames(3);
    EXPECT_EQ(http->requestedUrls(), std::vector<std::string>{url});
    BrainGameController& ctl = controller();
    ASSERT_EQ(ctl.questions->size(), 1u);
    EXPECT_EQ(ctl.questions->front().question, "三加四？");
    EXPECT_FALSE(shown("Canvas/ErrorPanel"));

    // A quiz of its own questions downloads nothing, also with the option.
    ASSERT_TRUE(rt.world().loadSceneNow("LX_GameQuiz"));
    EXPECT_TRUE(controller().xmlWebAddress.empty());
    expectNoProblems();
}

TEST_F(QuizScenes, AWebQuizWithoutNetworkSaysSoAndLeadsBackToTheMenu) {
    ASSERT_TRUE(rt.world().loadSceneNow("LX_GameQuizWeb"));
    BrainGameController& ctl = controller();
    ASSERT_FALSE(ctl.xmlWebAddress.empty());
    http->fail(ctl.xmlWebAddress, "Host Not Found");
    frames(2);
    click("Canvas/StartPanel/Start");
    frames(3);
    ASSERT_TRUE(shown("Canvas/ErrorPanel"));
    const std::string& text = object("Canvas/ErrorPanel/Text")->get<Text>()->text;
    // The designer's words first, then what went wrong.
    const std::string problem = "Internet connection problem";
    EXPECT_EQ(text.find("請檢查網路"), 0u) << text;
    ASSERT_GT(text.size(), problem.size());
    EXPECT_EQ(text.substr(text.size() - problem.size()), problem);
    EXPECT_FALSE(ctl.askingQuestion);
    log.clear();  // the download's own errors

    click("Canvas/ErrorPanel/Buttons/MainMenu");
    frames(60);
    EXPECT_EQ(rt.world().activeSceneName(), "LX_MenuQuiz");
    expectNoProblems();
}

// A category's questions from a bank file of the content folder, and names that must not be read.
TEST(QuizBankFile, FillsItsCategoryFromAFileInsideTheContentFolderOnly) {
    const fs::path root = fs::path(ZIYOU_TEST_DATA) / "quiz_scenes" / "content";
    LogCapture log;
    Runtime rt;
    rt.use<Resources>().setRoot(root);
    SceneFileSource scenes(root);
    rt.world().setSceneSource(&scenes);
    ASSERT_TRUE(rt.world().loadSceneNow("BankFiles"));

    struct Case {
        const char* object;
        std::vector<std::string> questions;
        const char* logged;  // a line naming the file, or "" for none
    };
    const Case cases[] = {
        {"Good", {"貓怎麼叫？", "狗怎麼叫？"}, ""},
        {"Escape", {}, "bank file name '../secret.xml' refused"},
        {"Absolute", {}, "bank file name '/secret.xml' refused"},
        {"Missing", {}, "cannot read the bank file 'banks/none.xml'"},
        // The records before the mistake stay; the one that stops the load is left part-filled.
        {"Broken", {"一加一？", "二加二？"}, "the bank file 'banks/broken.xml' of category '壞' has 1 problem"},
        {"Alone", {}, "no Category on this object to fill from 'banks/good.xml'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.object);
        SceneObject* o = rt.world().find(c.object);
        ASSERT_NE(o, nullptr);
        std::vector<std::string> got;
        if (auto* category = o->get<Category>())
            for (const Question& q : *category->questions) got.push_back(q.question);
        EXPECT_EQ(got, c.questions);
        if (*c.logged) {
            EXPECT_TRUE(log.contains(c.logged));
        }
    }
    EXPECT_FALSE(log.contains("不該讀到的題目"));
    // One line each for the five that fail, and the bank loader's own line for the broken bank.
    EXPECT_EQ(log.count(LogLevel::Error), 6);
}

}  // namespace
}  // namespace zy
