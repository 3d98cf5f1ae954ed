#include <gtest/gtest.h>
#include <netdb.h>

#include <algorithm>
#include <any>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/backends/http/CurlHttp.h"
#include "platform/backends/scene/SceneFiles.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/media/Animation.h"
#include "platform/services/Ads.h"
#include "platform/services/AudioOut.h"
#include "platform/services/FakeHttp.h"
#include "platform/services/NumberText.h"
#include "platform/services/Prefs.h"
#include "tests/english.h"
#include "tests/loopback_peers.h"
#include "platform/services/Random.h"
#include "platform/services/Resources.h"
#include "platform/services/Share.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Input.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiSelection.h"
#include "quiz/BrainGameController.h"
#include "quiz/bank/Bank.h"
#include "shell/SceneLoader.h"

namespace zy {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::LoopbackServer;
using test::RefusingPort;

const fs::path kRoot = fs::path(ZIYOU_TEST_DATA) / "quiz" / "content";
// Eight frames make one second, so sums have no rounding error: 80 frames are exactly 10 s.
// Changing the value shifts every frame count in the tests that stands for a time.
constexpr float kDt = 0.125f;  // exact in binary; more than a fixed step, so every frame has one

// Counts writes, so "stores nothing" can be told from "stores the same value".
class CountingPrefs : public MemoryPrefs {
public:
    // Counts the call before passing it on, so writing an unchanged value counts too. A test that
    // stores a starting value through this object has to set the counter back to 0 afterwards.
    bool setFloat(std::string_view key, float value) override {
        ++writes;
        return MemoryPrefs::setFloat(key, value);
    }
    int writes = 0;
};

// The right answer comes first, and no picture or sound is attached. What a test varies is the
// text it recognises a question by, the bonus used for sorting and the time for the timer.
Question question(const std::string& text, float bonus, float time = 10) {
    Question q;
    q.question = text;
    q.bonus = bonus;
    q.time = time;
    q.answers = {{"對", nullptr, true}, {"錯", nullptr, false}};
    return q;
}

// Returns a shared list, so a test can keep its own pointer and see what the controller does to
// the very same questions.
QuestionList listOf(std::vector<Question> qs) { return std::make_shared<std::vector<Question>>(std::move(qs)); }

std::vector<float> bonuses(const std::vector<Question>& qs) {
    std::vector<float> out;
    for (auto& q : qs) out.push_back(q.bonus);
    return out;
}

std::vector<std::string> texts(const std::vector<Question>& qs) {
    std::vector<std::string> out;
    for (auto& q : qs) out.push_back(q.question);
    return out;
}

// The tiny quiz of tests/data/quiz (four player slots, four answers, three questions), loaded from
// its scene file. load() builds and wakes it; start-up runs in the first frame, so a test can change
// the controller's designer values in between.
class Quiz : public ::testing::Test {
protected:
    // Declared first, so it is capturing before the runtime is built and is still there when the
    // runtime is destroyed.
    LogCapture log;
    // Mutable because const helpers such as at() need the world, which they reach through this
    // object.
    mutable Runtime rt;
    SceneFileSource scenes{kRoot};
    // The fixture and the runtime own the same service objects. Tests read the recordings here,
    // and these run on when a test loads the scene again.
    std::shared_ptr<CountingPrefs> prefs = std::make_shared<CountingPrefs>();
    std::shared_ptr<RecordingAds> ads = std::make_shared<RecordingAds>();
    std::shared_ptr<RecordingAudioOut> audio = std::make_shared<RecordingAudioOut>();
    std::shared_ptr<RecordingShare> share = std::make_shared<RecordingShare>();
    std::shared_ptr<FakeHttp> http = std::make_shared<FakeHttp>();
    // Points into the scene loaded last. Each load() sets it anew, so object pointers taken before
    // a second load must not be used after it.
    BrainGameController* ctl = nullptr;

    Quiz() {
        rt.use<Resources>().setRoot(kRoot);
        rt.setService<Prefs>(prefs);
        rt.setService<Ads>(ads);
        rt.setService<AudioOut>(audio);
        rt.setService<Share>(share);
        rt.setService<Http>(http);
        installInput(rt);
        // A fixed seed makes the shuffles of a test come out the same in each run.
        rt.use<Random>().seed(5);
        rt.world().setSceneSource(&scenes);
    }

    // A failed ASSERT leaves just this helper, not the calling test. Calling load() again replaces
    // the scene but keeps the services, the log and the clock as they are.
    void load(const std::string& scene = "Quiz") {
        ASSERT_TRUE(rt.world().loadSceneNow(scene));
        ctl = rt.world().findComponent<BrainGameController>();
        ASSERT_NE(ctl, nullptr);
        // The other scene names its own clips, and its test checks those names, so they must not
        // be overwritten here.
        if (scene != "Quiz") return;
        ctl->soundTimeUp = clip("timeup");
        ctl->soundGameOver = clip("gameover");
        ctl->soundVictory = clip("victory");
    }

    void frames(int n, float dt = kDt) {
        for (int i = 0; i < n; ++i) rt.frame(dt);
    }

    // Start-up, then the fixed step the start-game routine waits for: the first question is asked.
    void startAndAsk() {
        frames(2);
        ASSERT_TRUE(ctl->askingQuestion);
    }

    // The name is what plays() counts by, so clips that a test wants to tell apart need different
    // names.
    static std::shared_ptr<AudioClip> clip(const std::string& name) {
        auto c = std::make_shared<AudioClip>();
        c->name = name;
        c->length = 0.2f;
        return c;
    }

    // Counts from the start of the test or from the last clearing of the events, across scene
    // loads. A loop that expects one play in each round has to clear them itself.
    int plays(const std::string& clipName) const {
        int n = 0;
        for (auto& e : audio->eventsOf(RecordingAudioOut::Call::Play)) n += e.clip == clipName;
        return n;
    }

    // By path from a root object, inactive objects included.
    SceneObject* at(const std::string& path) const {
        // "Canvas/Bonus/Text" splits into the root "Canvas" and the child path "Bonus/Text".
        // Without a slash the position is npos, and substr(0, npos) gives the whole name. The
        // first root of that name decides, even when it lacks the child.
        size_t slash = path.find('/');
        std::string root = path.substr(0, slash);
        for (SceneObject* r : rt.world().roots())
            if (r->name() == root) return slash == std::string::npos ? r : r->findChild(path.substr(slash + 1));
        return nullptr;
    }
    std::string textAt(const std::string& path) const {
        SceneObject* o = at(path);
        Text* t = o ? o->get<Text>() : nullptr;
        // The marker keeps a missing object or label apart from a label that is there but empty,
        // which many tests expect.
        return t ? t->text : "<no label>";
    }
    // Reads the object's own flag, not those of its parents, so a child of a hidden panel can
    // count as shown. A path that leads nowhere counts as not shown.
    bool shown(const std::string& path) const {
        SceneObject* o = at(path);
        return o && o->activeSelf();
    }
    // Goes by the name that copies of "Tab" carry, which leaves out the template and the label.
    // The copies come back in child order, and that is the order in which they were made.
    std::vector<SceneObject*> tabCopies() const {
        std::vector<SceneObject*> out;
        for (SceneObject* c : at("Canvas/ProgressObject")->children())
            if (c->name() == "Tab(Clone)") out.push_back(c);
        return out;
    }

    // Counts since the last log.clear(), across all loads of the test.
    int errors() const { return log.count(LogLevel::Error); }
};

// ---- the scene's side ----

// A scene that sets every designer field and binds every operation a scene can call: each must be
// registered under its own name, or the load reports it.
TEST_F(Quiz, EveryDesignerFieldAndOperationCanBeSetFromAScene) {
    // This scene brings its own values, and start-up changes some of them. The field checks
    // therefore come before the first frame.
    load("QuizFields");
    for (auto& l : log.lines()) EXPECT_NE(l.level, LogLevel::Error) << l.message;
    World& w = rt.world();
    const BrainGameController& c = *ctl;

    ASSERT_EQ(c.players.size(), 2u);
    EXPECT_EQ(c.players[0].name, "小明");
    EXPECT_EQ(c.players[0].nameText.get(), w.find("Canvas/Name"));
    EXPECT_EQ(c.players[0].scoreText.get(), w.find("Canvas/Score"));
    EXPECT_EQ(&c.players[0].livesBar->object(), w.find("Canvas/Lives"));
    EXPECT_FLOAT_EQ(c.players[0].color.b, 0.6f);
    EXPECT_EQ(c.players[1].name, "小華");
    EXPECT_FLOAT_EQ(c.lives, 5);
    EXPECT_EQ(c.numberOfPlayers, 3);
    EXPECT_EQ(c.questionObject.get(), w.find("Canvas/Question"));
    ASSERT_EQ(c.answerObjects.size(), 2u);
    EXPECT_EQ(c.answerObjects[1].get(), w.find("Canvas/A1"));
    EXPECT_FALSE(c.randomizeAnswers);
    ASSERT_EQ(c.questions->size(), 1u);
    const Question& q = c.questions->front();
    EXPECT_EQ(q.question, "狗");
    ASSERT_TRUE(q.image && q.audio);
    EXPECT_EQ(q.image->name, "狗");
    EXPECT_EQ(q.followup, "gǒu");
    EXPECT_FLOAT_EQ(q.bonus, 150);
    EXPECT_FLOAT_EQ(q.time, 20);
    ASSERT_EQ(q.answers.size(), 2u);
    EXPECT_TRUE(q.answers[0].isCorrect && q.answers[0].audio);
    EXPECT_EQ(q.answers[1].answer, "cat");
    EXPECT_EQ(c.firstQuestion, 2);
    EXPECT_FALSE(c.randomizeQuestions);
    EXPECT_FALSE(c.sortQuestions);
    EXPECT_EQ(c.questionsPerGroup, 3);
    EXPECT_EQ(c.questionLimit, 7);
    EXPECT_EQ(c.maximumMistakes, 4);
    EXPECT_FLOAT_EQ(c.bonusLoss, 0.25f);
    EXPECT_FLOAT_EQ(c.imageCloseupZoom, 4);
    EXPECT_EQ(c.xmlWebAddress, "https://bank.test/quiz.xml");
    EXPECT_FLOAT_EQ(c.xmlLoadTimeout, 9);
    EXPECT_EQ(c.xmlLoadErrorCanvas.get(), w.find("Canvas/XmlError"));
    EXPECT_EQ(c.bonusObject.get(), w.find("Canvas/Bonus"));
    EXPECT_EQ(c.startCanvas.get(), at("Canvas/Start"));
    EXPECT_EQ(c.gameOverCanvas.get(), w.find("Canvas/GameOver"));
    EXPECT_EQ(c.victoryCanvas.get(), w.find("Canvas/Victory"));
    EXPECT_EQ(c.largerImageCanvas.get(), w.find("Canvas/Larger"));
    EXPECT_EQ(c.mainMenuLevelName, "Home");
    // Pointers to members let one loop check fields of the same type. A failure doesn't say which
    // field it was, only that one of this group is not set.
    for (auto clip : {&BrainGameController::animationShow, &BrainGameController::animationHide,
                      &BrainGameController::animationCorrect, &BrainGameController::animationWrong,
                      &BrainGameController::animationQuestion})
        EXPECT_TRUE(c.*clip && (c.*clip)->length > 0);
    for (auto clip : {&BrainGameController::soundQuestion, &BrainGameController::soundCorrect,
                      &BrainGameController::soundWrong, &BrainGameController::soundTimeUp,
                      &BrainGameController::soundGameOver, &BrainGameController::soundVictory,
                      &BrainGameController::soundPronounce})
        EXPECT_TRUE(c.*clip && (c.*clip)->name == "click");
    EXPECT_EQ(c.soundSourceTag, "Speaker");
    EXPECT_EQ(c.interstitialAdUnitId, "unit-9");

    frames(1);
    EXPECT_EQ(ctl->soundSource.get(), w.find("GameController"));
    // The width of one life: a bar 90 wide shared by 5 lives gives 18.
    EXPECT_FLOAT_EQ(ctl->livesBarWidth, 90.0f / 5);
    EXPECT_TRUE(shown("Canvas/Start"));

    at("Canvas/Ops/Players")->get<Button>()->click();
    EXPECT_EQ(ctl->numberOfPlayers, 2);
    // The designer's group size of 3 is multiplied by the 2 players now taking part. The result
    // for the earlier player count is not multiplied again.
    EXPECT_EQ(ctl->questionsPerGroup, 6);
    at("Canvas/Ops/Questions")->get<Button>()->click();
    EXPECT_EQ(texts(*ctl->questions), (std::vector<std::string>{"貓", "鳥"}));
    // Sorting is off in this scene, so the whole list forms one group, and its size follows the
    // two new questions.
    EXPECT_EQ(ctl->questionsPerGroup, 2);
    at("Canvas/Ops/Bank")->get<Button>()->click();
    EXPECT_EQ(texts(*ctl->questions), (std::vector<std::string>{"魚"}));
    EXPECT_EQ(ctl->questionsFromWeb(), ctl->questions);
    at("Canvas/Ops/Start")->get<Button>()->click();
    frames(1);
    EXPECT_TRUE(http->requestedUrls().empty());  // the web bank is there already
    EXPECT_EQ(ctl->currentQuestion, 1);
    // Switched on by hand, so that the click can be seen to switch it off.
    ctl->timerRunning = true;
    at("Canvas/Ops/Result")->get<Button>()->click();
    EXPECT_FALSE(ctl->timerRunning);
    frames(1);
    EXPECT_EQ(share->shares.size(), 1u);
    for (auto& l : log.lines()) EXPECT_NE(l.level, LogLevel::Error) << l.message;
}

// ---- start-up and the start-game routine ----

TEST_F(Quiz, StartUpClearsThePanelAndAsksAfterTheNextFixedStep) {
    load();
    // Stored after the load but before the first frame, which is when the controller reads it.
    prefs->setFloat("QuizHighScore", 250);
    frames(1);

    ASSERT_EQ(ads->interstitials.size(), 1u);
    const auto& ad = ads->interstitials.begin()->second;
    EXPECT_EQ(ad.adUnitId, "unit-quiz");
    EXPECT_EQ(ad.loads, 1);
    ASSERT_EQ(ad.lastRequest.extras.size(), 1u);
    EXPECT_EQ(ad.lastRequest.extras[0], (std::pair<std::string, std::string>{"max_ad_content_rating", "T"}));
    EXPECT_FALSE(rt.use<Input>().multiTouchEnabled);
    EXPECT_EQ(ctl->eventSystem, &rt.use<UiSelection>());
    EXPECT_FLOAT_EQ(ctl->highScore, 250);

    for (const char* panel : {"Canvas/GameOver", "Canvas/Victory", "Canvas/XmlError"}) EXPECT_FALSE(shown(panel)) << panel;
    EXPECT_EQ(textAt("Canvas/Bonus/Text"), "");
    EXPECT_EQ(textAt("Canvas/Question/Text"), "");
    for (const char* child : {"ButtonContinue", "ButtonShare", "Image", "Video"})
        EXPECT_FALSE(shown(std::string("Canvas/Question/") + child)) << child;
    // The question is a button too, and it has to stay disabled until there is something to press
    // it for.
    EXPECT_FALSE(at("Canvas/Question")->get<Button>()->enabled());
    EXPECT_EQ(ctl->imageObject.get(), at("Canvas/Question/Image"));
    EXPECT_EQ(ctl->videoObject.get(), at("Canvas/Question/Video"));
    EXPECT_EQ(ctl->textObject.get(), at("Canvas/Question/Text"));
    for (const char* a : {"A0", "A1", "A2", "A3"}) {
        EXPECT_FALSE(shown(std::string("Canvas/Answers/") + a)) << a;
        EXPECT_EQ(textAt(std::string("Canvas/Answers/") + a + "/Text"), "") << a;
    }
    EXPECT_EQ(ctl->timerIcon.get(), at("Canvas/TimerIcon"));
    EXPECT_EQ(&ctl->timerBar->object(), at("Canvas/TimerIcon/Bar"));
    EXPECT_EQ(&ctl->timerText->object(), at("Canvas/TimerIcon/Text"));
    EXPECT_EQ(ctl->playersObject.get(), at("Canvas/PlayersObject"));
    EXPECT_EQ(ctl->soundSource.get(), at("GameController"));  // the quiz plays on its own object

    // The routine is under way but waits for a fixed step after this frame's.
    EXPECT_FALSE(ctl->askingQuestion);
    EXPECT_EQ(ctl->currentQuestion, -1);
    frames(1);
    EXPECT_TRUE(ctl->askingQuestion);
    EXPECT_EQ(ctl->currentQuestion, 0);
    EXPECT_EQ(errors(), 0);
}

TEST_F(Quiz, ADownloadThatStallsEndsOnTheErrorPanel) {
    inEnglish(rt);  // the rules' English texts
    load();
    ctl->xmlWebAddress = "https://bank.test/quiz.xml";
    ctl->xmlLoadTimeout = 2;
    http->hang(ctl->xmlWebAddress);
    http->setClock([this] { return rt.clock().unscaledTime(); });
    frames(1);
    ASSERT_EQ(http->requestedStallLimits().size(), 1u);
    EXPECT_DOUBLE_EQ(http->requestedStallLimits()[0], 2);
    frames(14);  // 1.875 s
    EXPECT_FALSE(shown("Canvas/XmlError"));
    frames(3);
    EXPECT_TRUE(shown("Canvas/XmlError"));
    EXPECT_EQ(textAt("Canvas/XmlError/Text"), "題庫：Question list can't be found");
    EXPECT_FALSE(ctl->askingQuestion);
}

TEST_F(Quiz, StartPanelWaitsForTheStartGameRequest) {
    load();
    // With a start panel set, start-up shows it and doesn't begin the game by itself. This has to
    // be set before the first frame.
    ctl->startCanvas.reset(at("Canvas/Start"));
    frames(10);
    EXPECT_TRUE(shown("Canvas/Start"));
    EXPECT_FALSE(ctl->askingQuestion);

    at("Loader")->get<BrainLoadLevel>()->StartGame();
    // One frame is enough here, because start-up is long over and just the wait for a fixed step
    // remains.
    frames(1);
    EXPECT_TRUE(ctl->askingQuestion);
    EXPECT_EQ(ctl->currentQuestion, 0);
}

TEST_F(Quiz, FirstQuestionCountsFromOne) {
    for (int first : {1, 3}) {
        SCOPED_TRACE(first);
        load();
        // Without sorting, the index stays the place in the scene's list: 1 leads to index 0, the
        // question "一", and 3 to index 2, the question "三".
        ctl->sortQuestions = false;
        ctl->firstQuestion = first;
        startAndAsk();
        EXPECT_EQ(ctl->currentQuestion, first - 1);
        EXPECT_EQ((*ctl->questions)[static_cast<size_t>(ctl->currentQuestion)].question, first == 1 ? "一" : "三");
    }
}

TEST_F(Quiz, LimitIsClampedToTheListAndBuildsOneTabPerQuestion) {
    struct Case {
        int limit, expected;
    };
    // With 20 questions, 25 comes down to 20, -3 goes up to 0 and 3 stays. The label and the
    // number of tabs both follow the clamped value, not the one the designer set.
    for (const Case c : {Case{25, 20}, Case{-3, 0}, Case{3, 3}}) {
        SCOPED_TRACE(c.limit);
        load();
        std::vector<Question> twenty;
        for (int i = 0; i < 20; ++i) twenty.push_back(question("題" + std::to_string(i), 100));
        ctl->questions = listOf(twenty);
        ctl->questionLimit = c.limit;
        // One frame is enough, because the strip is built during start-up, before any question is
        // asked.
        frames(1);

        EXPECT_EQ(ctl->questionLimit, c.expected);
        EXPECT_EQ(textAt("Canvas/ProgressObject/Text"), "0/" + std::to_string(c.expected));
        EXPECT_EQ(ctl->progressObject.get(), at("Canvas/ProgressObject"));
        EXPECT_EQ(ctl->progressTabObject.get(), at("Canvas/ProgressObject/Tab"));
        EXPECT_FALSE(shown("Canvas/ProgressObject/Tab"));
        EXPECT_FLOAT_EQ(ctl->progressTabSize, 40);

        const auto tabs = tabCopies();
        ASSERT_EQ(static_cast<int>(tabs.size()), c.expected);
        SceneObject* strip = at("Canvas/ProgressObject");
        for (size_t i = 0; i < tabs.size(); ++i) {
            EXPECT_EQ(tabs[i]->findChild("Text")->get<Text>()->text, std::to_string(i + 1));
            EXPECT_TRUE(tabs[i]->activeSelf());
            // After the template and the label, in order: the answering code finds tab k at child k.
            EXPECT_EQ(strip->child(i + 2), tabs[i]);
        }
    }
}

TEST_F(Quiz, AWebQuizWithoutDesignerQuestionsHasNoLimit) {
    load();
    ctl->questions = listOf({});
    ctl->questionLimit = 10;
    ctl->xmlWebAddress = "https://bank.test/quiz.xml";
    // Holds the answer back for some polls, so the first frame ends with the list still empty. The
    // limit of 10 is then clamped to 0 questions.
    http->setDelayPolls(5);
    frames(1);
    EXPECT_EQ(ctl->questionLimit, 0);
    EXPECT_TRUE(tabCopies().empty());
}

TEST_F(Quiz, ASecondGameCopiesTheHiddenTemplateAgainAndKeepsTheEarlierTabs) {
    load();
    ctl->questionLimit = 2;
    startAndAsk();
    sendRequest(ctl->object(), "StartGame");
    frames(2);
    const auto tabs = tabCopies();
    ASSERT_EQ(tabs.size(), 4u);
    EXPECT_TRUE(tabs[0]->activeSelf() && tabs[1]->activeSelf());
    // The first game hid the template after copying it, and a copy takes over that state. The
    // second pair of tabs is therefore inactive, though its labels are numbered from 1 again.
    EXPECT_FALSE(tabs[2]->activeSelf() || tabs[3]->activeSelf());
    EXPECT_EQ(tabs[3]->findChild("Text")->get<Text>()->text, "2");
    // The new game starts from the top of the list again.
    EXPECT_EQ(ctl->currentQuestion, 0);
}

TEST_F(Quiz, StripScrollsOneTabWidthPerAskedQuestion) {
    load();
    ctl->questionLimit = 3;
    startAndAsk();
    SceneObject* strip = at("Canvas/ProgressObject");
    // The first question counts under the limit; a factor of 1.25 lands at once.
    EXPECT_FLOAT_EQ(strip->transform().anchoredPosition().x, 40 * (0.5f - 1));

    // The target for count n is 40 * (0.5 - n): -20 for the first question and -60 for the second.
    // Half the way from -20 is -40.
    ctl->questionLimitCount = 2;
    const Vec2 before = strip->transform().anchoredPosition();
    rt.frame(0.05f);  // factor 0.5: half the way
    EXPECT_FLOAT_EQ(strip->transform().anchoredPosition().x, (before.x + 40 * (0.5f - 2)) / 2);
    EXPECT_FLOAT_EQ(strip->transform().anchoredPosition().y, before.y);
}

// ---- the question list ----

TEST_F(Quiz, QuestionListIsSortedByBonusOrKeptAsOneGroup) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        bool sort;
        std::vector<float> in;
        std::vector<float> out;
        int group;  // questionsPerGroup afterwards
    };
    // Equal bonuses can't be told apart here, since just the numbers are compared. The unsorted
    // case has 12 questions, so its group size becomes 12 in place of the 2 set before the call.
    const std::vector<Case> cases = {
        {"sorted, the group size kept", true, {300, 100, 200, 100}, {100, 100, 200, 300}, 2},
        {"not sorted: one group of all", false, {5, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5, 8}, {5, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5, 8}, 12},
        {"not a number sorts first", true, {200, nan, 100}, {nan, 100, 200}, 2},
    };
    load();
    frames(1);
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Question> qs;
        for (float b : c.in) qs.push_back(question("q", b));
        QuestionList holder = listOf(qs);  // a category holding the same list
        ctl->SetQuestions(holder);
        // Set again in each round, because SetQuestionList() may write the group size: the
        // unsorted case would otherwise leave its 12 to the case after it.
        ctl->randomizeQuestions = false;
        ctl->sortQuestions = c.sort;
        ctl->questionsPerGroup = 2;
        ctl->SetQuestionList();
        // The list is sorted in place, so a category that holds it sees the new order as well.
        EXPECT_EQ(ctl->questions, holder);
        const auto got = bonuses(*holder);
        ASSERT_EQ(got.size(), c.out.size());
        // NaN is not equal even to itself, so a plain comparison would fail at the place where it
        // is expected.
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_TRUE(got[i] == c.out[i] || (std::isnan(got[i]) && std::isnan(c.out[i]))) << i;
        EXPECT_EQ(ctl->questionsPerGroup, c.group);
    }
}

TEST_F(Quiz, ShufflesAreTheSharedGeneratorsInPlace) {
    load();
    frames(1);
    std::vector<Question> qs;
    for (int i = 0; i < 8; ++i) qs.push_back(question(std::to_string(i), 100));
    std::set<std::vector<std::string>> orders;
    for (uint64_t seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(seed);
        // Two copies of one list, shuffled from the same seed, once by the controller and once by
        // the generator. One extra draw, or another way of swapping, would make the two orders
        // differ.
        std::vector<Question> mine = qs, theirs = qs;
        rt.use<Random>().seed(seed);
        std::vector<Question>& back = ctl->ShuffleQuestions(mine);
        EXPECT_EQ(&back, &mine);
        rt.use<Random>().seed(seed);
        rt.use<Random>().shuffle(theirs);
        EXPECT_EQ(texts(mine), texts(theirs));
        orders.insert(texts(mine));

        std::vector<Answer> answers = qs[0].answers, expected = qs[0].answers;
        // A third answer allows six orders instead of two, so agreement by chance is less likely.
        answers.push_back({"三", nullptr, false});
        expected.push_back({"三", nullptr, false});
        rt.use<Random>().seed(seed);
        EXPECT_EQ(&ctl->ShuffleAnswers(answers), &answers);
        rt.use<Random>().seed(seed);
        rt.use<Random>().shuffle(expected);
        for (size_t i = 0; i < answers.size(); ++i) EXPECT_EQ(answers[i].answer, expected[i].answer);
    }
    // Guards against a shuffle that does nothing: both copies would agree then too, but there
    // would be a single order for all six seeds.
    EXPECT_GT(orders.size(), 1u);
}

TEST_F(Quiz, SetQuestionsByRequestSharesTheList) {
    load();
    frames(1);
    QuestionList category = listOf({question("甲", 300), question("乙", 100)});
    // The result is the number of receivers. std::any matches by exact type, so the argument has
    // to be a QuestionList and not just something that converts to one.
    EXPECT_EQ(sendRequest(ctl->object(), "SetQuestions", std::any(category)), 1);
    EXPECT_EQ(ctl->questions, category);
    ctl->randomizeQuestions = false;
    ctl->SetQuestionList();
    EXPECT_EQ(texts(*category), (std::vector<std::string>{"乙", "甲"}));

    // A request without a list keeps the one in use.
    EXPECT_EQ(sendRequest(ctl->object(), "SetQuestions", std::any(QuestionList())), 1);
    EXPECT_EQ(ctl->questions, category);
    EXPECT_EQ(errors(), 1);
}

// ---- the web bank ----

TEST_F(Quiz, DownloadErrorsAreShownOnTheErrorPanelAndNoQuestionIsAsked) {
    inEnglish(rt);  // the rules' English texts
    struct Case {
        std::string error;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {"HTTP 404", "Question list can't be found (404)"},
        {"HTTP 404 from Host Not Found proxy", "Question list can't be found (404)"},
        {"Host Not Found: bank.test", "Internet connection problem"},
        {"Connection Failed", "Question list can't be found"},
        {"connection failed", "connection failed"},  // the tests are case-sensitive
        {"HTTP 503", "HTTP 503"},
        {"Failed: the response is larger than 8388608 bytes", "Question list is too large (over 8 MB)"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.error);
        log.clear();
        load();
        ctl->xmlWebAddress = "https://bank.test/quiz.xml";
        http->fail(ctl->xmlWebAddress, c.error);
        frames(6);
        EXPECT_TRUE(shown("Canvas/XmlError"));
        EXPECT_EQ(textAt("Canvas/XmlError/Text"), "題庫：" + c.shown);
        EXPECT_TRUE(log.contains(c.error));
        EXPECT_FALSE(ctl->askingQuestion);
        EXPECT_EQ(ctl->currentQuestion, -1);
    }
}

// A download that brings nothing to play ends on the error panel too, with the first problem as
// `ziyou check` names it, instead of an empty question card.
TEST_F(Quiz, ADownloadWithNothingToPlayShowsWhyOnTheErrorPanel) {
    const std::string record = "<record><Question>狗</Question><Time>9</Time><Answers><Answer a=\"True\" s=\"\">dog</Answer></Answers></record>";
    std::string utf16 = "\xff\xfe";
    for (char c : "<bank>" + record + "</bank>") utf16 += std::string{c, '\0'};
    struct Case {
        std::string name, body, shown;
    };
    const std::vector<Case> cases = {
        {"a web page", "<!DOCTYPE html>\n<html><head><meta charset=utf-8></head><body>Not here</body></html>",
         "題庫讀不懂：line 2: not well-formed XML"},
        {"no record", "<html><body>\n<p>Moved</p></body></html>", "題庫讀不懂：no \"record\" element"},
        {"a bad number", "<bank>\n" + record + "\n<record><Bonus>很多</Bonus></record></bank>",
         "題庫讀不懂：line 3: Bonus '很多' is not a whole number"},
        {"NULs", std::string("<bank>\0\0\0</bank>", 16), "題庫讀不懂：line 1: "},
        {"UTF-16", utf16, "題庫讀不懂：line 1: "},
        {"a cut body", "<bank>\n" + record + "\n<record><Question>貓", "題庫讀不懂：line 3: not well-formed XML"},
        // A long reason, cut to what the panel holds.
        {"an entity", "<bank>\n&nbsp;" + record + "</bank>",
         "題庫讀不懂：line 2: not well-formed XML: column 1: the entity &nbsp; is not one XML defines …"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        http->respond("https://bank.test/" + c.name, c.body);
        load();
        ctl->xmlWebAddress = "https://bank.test/" + c.name;
        frames(6);
        EXPECT_TRUE(shown("Canvas/XmlError"));
        EXPECT_EQ(textAt("Canvas/XmlError/Text").rfind("題庫：" + c.shown, 0), 0u) << textAt("Canvas/XmlError/Text");
        EXPECT_LE(bankTextChars(textAt("Canvas/XmlError/Text")), 3 + 6 + 81u);
        EXPECT_FALSE(ctl->askingQuestion);
        EXPECT_EQ(ctl->currentQuestion, -1);
    }
}

TEST_F(Quiz, WebBankIsDownloadedAgainWhileEmptyThenOnceForTheRun) {
    const std::string address = "https://bank.test/quiz.xml";
    const std::string bank =
        "<bank><record><Question>狗</Question><Bonus>100</Bonus><Time>9</Time>"
        "<Answers><Answer a=\"True\" s=\"\">dog</Answer><Answer a=\"False\" s=\"\">cat</Answer></Answers>"
        "</record></bank>";
    struct Game {
        const char* served;  // null: the address is not asked again
        size_t downloads;    // in the run so far
        size_t questions;
    };
    // Four scene loads in one run. The two empty banks each lead to another request; the third
    // request brings a question, and the fourth game asks for nothing more. The recorder is shared
    // by the loads, so the download numbers add up to 3.
    const Game games[] = {{"<bank/>", 1, 0}, {"<bank/>", 2, 0}, {bank.c_str(), 3, 1}, {nullptr, 3, 1}};
    QuestionList first;
    for (const Game& g : games) {
        SCOPED_TRACE(g.downloads);
        if (g.served) http->respond(address, g.served);
        load();
        ctl->xmlWebAddress = address;
        frames(4);
        EXPECT_EQ(http->requestedUrls().size(), g.downloads);
        // Even an empty download replaces the scene's own questions, which is why the first two
        // games have none to ask.
        EXPECT_EQ(ctl->questions, ctl->questionsFromWeb());
        ASSERT_EQ(ctl->questions->size(), g.questions);
        if (g.questions == 0) continue;
        EXPECT_TRUE(ctl->askingQuestion);
        EXPECT_EQ(ctl->questions->front().question, "狗");
        // Every later scene plays the very list the first download made.
        if (!first) first = ctl->questions;
        EXPECT_EQ(ctl->questions, first);
    }
}

// Whether the resolver says for certain that a name does not exist (rather than not answering).
bool resolverDeniesName(const char* host) {
    addrinfo* found = nullptr;
    // getaddrinfo allocates its result list, so it is freed whenever there is one. Other codes,
    // such as EAI_AGAIN for a resolver that gives no answer for now, don't count as a denial.
    const int rc = getaddrinfo(host, "80", nullptr, &found);
    if (found) freeaddrinfo(found);
    return rc == EAI_NONAME;
}

class QuizDownload : public Quiz {
protected:
    // Serves one path with a bank of one question. Being a fixture member, the server runs for the
    // length of each test, also in those that just ask it for a path it doesn't have.
    LoopbackServer server{{{"/bank.xml", LoopbackServer::ok("<bank><record><Question>貓</Question>"
                                                              "<Time>30</Time><Answers><Answer a=\"True\" s=\"\">cat</Answer>"
                                                              "</Answers></record></bank>")}}};

    void useRealDownloads() {
        CurlHttp::Options o;
        // Without a proxy, the requests go straight to the loopback address, whatever the
        // machine's settings are.
        o.useProxy = false;
        // Takes the place of the fake in the runtime, so the fixture's http object records nothing
        // from here on. This must come before the scene asks for its bank.
        rt.setService<Http>(std::make_shared<CurlHttp>(o));
    }

    // Frames until a question is asked or the error panel shows, within a generous bound.
    void runDownload(const std::string& address) {
        load();
        ctl->xmlWebAddress = address;
        frames(1);  // start-up hides the error panel
        const auto until = std::chrono::steady_clock::now() + 15s;
        // The transfer runs in real time, while rt.frame() moves game time only, so the bound is
        // taken from the steady clock. A question or the error panel ends the loop early; if
        // neither comes, the checks in the test fail.
        while (ctl->currentQuestion < 0 && !shown("Canvas/XmlError") && std::chrono::steady_clock::now() < until) {
            rt.frame(kDt);
            std::this_thread::sleep_for(2ms);
        }
        // A few frames more, so a question that was wrongly asked after the error panel opened
        // would still be noticed.
        frames(3);
    }
};

TEST_F(QuizDownload, ABankFromALocalServerIsAsked) {
    useRealDownloads();
    runDownload(server.url("/bank.xml"));
    EXPECT_FALSE(shown("Canvas/XmlError"));
    ASSERT_TRUE(ctl->askingQuestion);
    EXPECT_EQ((*ctl->questions)[static_cast<size_t>(ctl->currentQuestion)].question, "貓");
}

TEST_F(QuizDownload, FailedDownloadsShowTheirPanelTextAndAskNothing) {
    inEnglish(rt);  // the rules' English texts
    useRealDownloads();
    RefusingPort refusing;
    struct Case {
        std::string address;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {server.url("/missing.xml"), "Question list can't be found (404)"},
        {"http://127.0.0.1:" + std::to_string(refusing.port()) + "/bank.xml", "Question list can't be found"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.address);
        runDownload(c.address);
        EXPECT_TRUE(shown("Canvas/XmlError"));
        EXPECT_EQ(textAt("Canvas/XmlError/Text"), "題庫：" + c.shown);
        EXPECT_FALSE(ctl->askingQuestion);
        EXPECT_EQ(ctl->currentQuestion, -1);
        EXPECT_TRUE(ctl->questionsFromWeb()->empty());
    }
}

TEST_F(QuizDownload, AnUnknownHostIsAConnectionProblem) {
    inEnglish(rt);  // the rules' English texts
    const char* host = "no-such-bank.invalid";
    const std::string address = std::string("http://") + host + "/bank.xml";
    // Without a resolver that answers, the name cannot be told from a dead network.
    if (!resolverDeniesName(host)) GTEST_SKIP() << "the resolver does not answer for " << host;
    useRealDownloads();
    {
        auto probe = rt.service<Http>()->get(address);
        const auto until = std::chrono::steady_clock::now() + 15s;
        while (!probe->done() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(2ms);
        if (probe->error().find("Host Not Found") == std::string::npos)
            GTEST_SKIP() << "the download backend reports an unknown host as '" << probe->error() << "'";
    }
    runDownload(address);
    EXPECT_TRUE(shown("Canvas/XmlError"));
    EXPECT_EQ(textAt("Canvas/XmlError/Text"), "題庫：Internet connection problem");
    EXPECT_FALSE(ctl->askingQuestion);
}

// ---- players ----

TEST_F(Quiz, SliderSetsUpThePlayersTakingPart) {
    inEnglish(rt);  // the rules' English texts
    load();
    ctl->numberOfPlayers = 4;
    ctl->startCanvas.reset(at("Canvas/Start"));
    frames(1);
    EXPECT_EQ(ctl->questionsPerGroup, 8);
    at("Canvas/Start/NumberOfPlayers")->get<Slider>()->setValue(2);

    EXPECT_EQ(ctl->numberOfPlayers, 2);
    EXPECT_EQ(ctl->questionsPerGroup, 4);
    EXPECT_EQ(textAt("Canvas/Start/NumberOfPlayers/HandleSlideArea/Handle/Text"), "2 PLAYERS");
    EXPECT_EQ(ctl->currentPlayer, 0);
    const char* names[] = {"Ann", "Ben", "Cai", "Dee"};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const std::string panel = "Canvas/PlayersObject/P" + std::to_string(i);
        const Player& p = ctl->players[static_cast<size_t>(i)];
        EXPECT_EQ(shown(panel), i < 2);
        EXPECT_FLOAT_EQ(p.score, i < 2 ? 0 : -1);
        EXPECT_FLOAT_EQ(p.lives, 3);
        EXPECT_EQ(textAt(panel + "/Name"), names[i]);
        EXPECT_EQ(textAt(panel + "/Score"), "0");
    }
    EXPECT_EQ(at("Canvas/PlayersObject/P1/Name")->get<Text>()->color.g, 1);

    struct Case {
        float slider;
        int players;
    };
    for (const Case c : {Case{2.5f, 2}, Case{3.5f, 4}, Case{1.5f, 2}}) {
        SCOPED_TRACE(c.slider);
        ctl->SetNumberOfPlayers(c.slider);
        EXPECT_EQ(ctl->numberOfPlayers, c.players);
        EXPECT_EQ(ctl->questionsPerGroup, 2 * c.players);
    }
}

TEST_F(Quiz, PlayerCountIsCappedAtTheSlotsButTheGroupCountsTheRequest) {
    load();
    // Two slots for four requested players: the count drops to 2, but the group size is taken from
    // the request, 2 * 4 = 8.
    ctl->numberOfPlayers = 4;
    ctl->players.resize(2);
    frames(1);
    EXPECT_EQ(ctl->numberOfPlayers, 2);
    EXPECT_EQ(ctl->questionsPerGroup, 8);
    EXPECT_TRUE(shown("Canvas/PlayersObject/P1"));
}

TEST_F(Quiz, WithoutPlayersSetUpOnlyLogsItsError) {
    load();
    ctl->players.clear();
    startAndAsk();
    EXPECT_TRUE(log.contains("You cannot play the game without setting up at least one player in the Player Options list"));
    EXPECT_EQ(errors(), 1);
    frames(79);  // the question times out with nobody to lose a life
    EXPECT_FALSE(ctl->timerRunning);
    EXPECT_FALSE(ctl->isGameOver);
}

TEST_F(Quiz, LivesBarStandsForAllLivesAndEasesToWhatIsLeft) {
    load();
    frames(1);
    Transform& bar = at("Canvas/PlayersObject/P0/Lives")->transform();
    EXPECT_FLOAT_EQ(ctl->livesBarWidth, 100);
    frames(5);
    EXPECT_FLOAT_EQ(bar.size().x, 300);

    // The bar is 300 wide for 3 lives, so 2 lives are worth 200. The step factor is 0.5 for 0.0625
    // s, which leads halfway from 300 to 250; a normal frame doubles the factor to 1 and lands at
    // once.
    ctl->players[0].lives = 2;
    rt.frame(0.0625f);  // factor 0.5
    EXPECT_FLOAT_EQ(bar.size().x, 250);
    EXPECT_FLOAT_EQ(bar.size().y, 20);
    frames(3);
    EXPECT_FLOAT_EQ(bar.size().x, 200);
}

TEST_F(Quiz, NoLivesLeavesTheBarAsLaidOutAndEndsTheGame) {
    load();
    ctl->lives = 0;
    frames(1);
    // With 0 lives there is no division that could give a width per life, so this value doesn't
    // come from the bar, which stays 300 wide.
    EXPECT_FLOAT_EQ(ctl->livesBarWidth, 128);
    frames(12);  // 1.5 s
    Transform& bar = at("Canvas/PlayersObject/P0/Lives")->transform();
    EXPECT_FLOAT_EQ(bar.size().x, 300);
    EXPECT_TRUE(shown("Canvas/GameOver"));
    EXPECT_EQ(textAt("Canvas/GameOver/TextTitle"), "遊戲結束");
}

TEST_F(Quiz, ScoreCountsUpInWholeNumbersAndRoundsAFractionUp) {
    for (float earned : {100.0f, 37.5f}) {
        SCOPED_TRACE(earned);
        load();
        frames(1);
        // Sets the total that has been earned; the label then catches up with it over the next
        // frames.
        ctl->players[0].scoreCount = earned;
        std::vector<std::string> seen;
        for (int i = 0; i < 40; ++i) {
            rt.frame(0.03f);
            const std::string label = textAt("Canvas/PlayersObject/P0/Score");
            // Keeps a label only when it differs from the last one, so the comparison below can
            // ask for a strict rise.
            if (seen.empty() || seen.back() != label) seen.push_back(label);
        }
        EXPECT_GT(seen.size(), 3u);  // counts, not jumps
        for (size_t i = 0; i < seen.size(); ++i) {
            const long long v = std::stoll(seen[i]);
            // Turning the text into a number and back has to give the same text, which rules out
            // fractions, signs and leading zeros.
            EXPECT_EQ(seen[i], std::to_string(v));
            if (i > 0) {
                EXPECT_GT(v, std::stoll(seen[i - 1]));
            }
        }
        // For 37.5 the label ends at "38": the fraction is rounded up, not to the nearest even
        // number as in the timer.
        EXPECT_EQ(seen.back(), formatInt(ceilToInt(earned)));
    }
}

TEST_F(Quiz, PlayerRowBringsTheCurrentNameUnderTheBonusDisplay) {
    load();
    ctl->numberOfPlayers = 2;
    frames(3);
    SceneObject* row = at("Canvas/PlayersObject");
    EXPECT_FLOAT_EQ(row->transform().anchoredPosition().x, -100);
    EXPECT_FLOAT_EQ(at("Canvas/PlayersObject/P0/Name")->transform().position().x,
                    at("Canvas/Bonus")->transform().position().x);

    ctl->currentPlayer = 1;
    // The second name is 200 further along, so the row's target moves from -100 to -300. Half of
    // that way is -200, and the height is not touched.
    rt.frame(0.05f);  // factor 0.5
    EXPECT_FLOAT_EQ(row->transform().anchoredPosition().x, -200);
    EXPECT_FLOAT_EQ(row->transform().anchoredPosition().y, 300);
    frames(3);
    EXPECT_FLOAT_EQ(row->transform().anchoredPosition().x, -300);

    // Without the bonus display there is nothing to line up with: one error, and the row stays.
    ctl->bonusObject.reset();
    ctl->currentPlayer = 0;
    // Several frames without the display, yet one error in the log: it must not be repeated each
    // frame.
    frames(5);
    EXPECT_FLOAT_EQ(row->transform().anchoredPosition().x, -300);
    EXPECT_EQ(errors(), 1);
}

// ---- the timer ----

TEST_F(Quiz, TimerLabelRoundsHalvesToEvenAndIsEmptyWhenStopped) {
    load();
    ctl->timerRunning = false;
    frames(1);
    struct Case {
        float left;
        bool running;
        const char* label;
    };
    for (const Case c : {Case{2.5f, true, "2"}, Case{3.5f, true, "4"}, Case{3.4f, true, "3"}, Case{3.5f, false, ""}}) {
        SCOPED_TRACE(c.left);
        ctl->timeLeft = c.left;
        ctl->timerRunning = c.running;
        // Called directly, so the label is written from the values set above without a frame
        // changing them first. Halves go to the even number: 2.5 shows "2" and 3.5 shows "4".
        ctl->UpdateTime();
        EXPECT_EQ(ctl->timerText->text, c.label);
    }
}

TEST_F(Quiz, TimeUpCostsOneLifeOnceAndEndsTheQuestion) {
    load();
    startAndAsk();
    // The frame that asks the question already takes its own 0.125 s off the clock.
    EXPECT_FLOAT_EQ(ctl->timeLeft, 10 - kDt);
    Image* bar = ctl->timerBar.get();
    EXPECT_FLOAT_EQ(bar->fillAmount(), (10 - kDt) / 10);

    frames(79);  // 10 s of the question's time in all
    EXPECT_FALSE(ctl->timerRunning);
    EXPECT_FALSE(ctl->askingQuestion);
    // Frames go on after the time is up, so the handling must switch the timer off. Otherwise each
    // further frame would take another life and play the sound again.
    EXPECT_FLOAT_EQ(ctl->players[0].lives, 2);
    EXPECT_EQ(plays("timeup"), 1);
    EXPECT_TRUE(at("Canvas/TimerIcon")->get<Animation>()->isPlaying());
    frames(7);  // while the reset waits before the next question
    EXPECT_FLOAT_EQ(ctl->players[0].lives, 2);
    EXPECT_EQ(plays("timeup"), 1);
    EXPECT_FLOAT_EQ(bar->fillAmount(), 1);  // refilled while stopped
    EXPECT_FALSE(ctl->isGameOver);
}

// A question whose time runs out before any press was not known; after a wrong press it was
// already stored as such.
TEST_F(Quiz, TimeUpIsStoredAsAWrongAnswerUnlessAPressCameFirst) {
    load();
    startAndAsk();
    frames(79);
    LearningRecords stored = rt.use<Prefs>().loadLearning();
    ASSERT_EQ(stored.reviews.size(), 1u);
    EXPECT_FALSE(stored.reviews[0].right);
    EXPECT_EQ(stored.items[0].mode, "questions");
    EXPECT_EQ(stored.items[0].front, (*ctl->questions)[static_cast<size_t>(ctl->currentQuestion)].question);

    load();
    ctl->maximumMistakes = 2;
    startAndAsk();
    const Question& asked = (*ctl->questions)[static_cast<size_t>(ctl->currentQuestion)];
    int32_t wrong = asked.answers.size() > 1 && asked.answers[0].isCorrect ? 1 : 0;
    ctl->ChooseAnswer(wrong);
    frames(79);
    EXPECT_FALSE(ctl->askingQuestion);
    stored = rt.use<Prefs>().loadLearning();
    ASSERT_EQ(stored.reviews.size(), 2u) << "the wrong press, not the time-up after it";
    EXPECT_FALSE(stored.reviews[1].right);
}

TEST_F(Quiz, LastLifeLostToTheClockOpensTheGameOverPanelLater) {
    load();
    // Set before the first frame, because start-up hands this number of lives to the players.
    ctl->lives = 1;
    ctl->questions = listOf({question("快", 100, 1)});
    startAndAsk();
    frames(8);
    EXPECT_TRUE(ctl->isGameOver);
    // The game counts as over at once, while the panel waits for its delay. The test needs both
    // states, so it looks before and after the 1.5 s.
    EXPECT_FALSE(shown("Canvas/GameOver"));
    frames(12);  // 1.5 s
    EXPECT_TRUE(shown("Canvas/GameOver"));
    EXPECT_EQ(plays("gameover"), 1);
    // No interstitial before six right answers; the loaded one stays for later.
    EXPECT_EQ(ads->interstitials.begin()->second.shows, 0);
}

TEST_F(Quiz, AQuestionWithoutTimeShowsAnEmptyBarAndTimesOutAtOnce) {
    load();
    ctl->questions = listOf({question("零", 100, 0)});
    frames(2);
    EXPECT_EQ(ctl->currentQuestion, 0);
    EXPECT_FALSE(ctl->timerRunning);
    EXPECT_FLOAT_EQ(ctl->players[0].lives, 2);
    // The bar shows time left divided by the question's time, and 0 / 0 would be NaN. A question
    // without time needs a case of its own.
    EXPECT_FALSE(std::isnan(ctl->timerBar->fillAmount()));

    // What the bar shows while such a question runs.
    ctl->timerRunning = true;
    ctl->UpdateTime();
    EXPECT_FLOAT_EQ(ctl->timerBar->fillAmount(), 0);
}

TEST_F(Quiz, TimerStandsStillWhilePausedAndWithoutATimerIcon) {
    load();
    startAndAsk();
    rt.clock().setTimeScale(0);
    const float left = ctl->timeLeft;
    // With a time scale of 0 the frames still run, but they take nothing off the clock.
    frames(100);
    EXPECT_FLOAT_EQ(ctl->timeLeft, left);
    EXPECT_TRUE(ctl->timerRunning);

    // The clock belongs to the runtime and outlives the scene, so the second load would stand
    // still without this.
    rt.clock().setTimeScale(1);
    load();
    at("Canvas/TimerIcon")->setActive(false);
    ctl->questions = listOf({question("慢", 100, 1)});
    startAndAsk();
    frames(40);
    // After 5 s the question's one second is long used up, but without an active timer icon the
    // end of time has no effect: the timer still counts as running and no life is lost.
    EXPECT_LE(ctl->timeLeft, 0);
    EXPECT_TRUE(ctl->timerRunning);
    EXPECT_FLOAT_EQ(ctl->players[0].lives, 3);
}

// ---- keys and pointer ----

TEST_F(Quiz, KeysSelectTheFirstAnswerAndThePointerTakesOver) {
    load();
    startAndAsk();
    Input& in = rt.use<Input>();
    UiSelection& selection = rt.use<UiSelection>();
    in.setAxis("Horizontal", 1);
    frames(1);
    EXPECT_TRUE(ctl->keyboardControls);
    EXPECT_EQ(selection.selected(), at("Canvas/Answers/A0"));

    in.setAxis("Horizontal", 0);
    in.setAxis("Mouse X", 4);
    frames(1);
    EXPECT_FALSE(ctl->keyboardControls);

    // A scene that designates where navigation starts keeps its own choice.
    selection.select(nullptr);
    selection.firstSelected.reset(at("Canvas/Answers/A2"));
    in.setAxis("Vertical", -1);
    frames(1);
    EXPECT_TRUE(ctl->keyboardControls);
    EXPECT_EQ(selection.selected(), nullptr);

    // Both kinds in one frame: the pointer wins.
    in.setAxis("Vertical", 0);
    frames(1);
    ctl->keyboardControls = false;
    in.setAxis("Horizontal", 1);
    in.pressMouse(0);
    frames(1);
    EXPECT_FALSE(ctl->keyboardControls);
}

// ---- endings ----

class QuizEndings : public Quiz {
protected:
    // Players with these displayed scores take part; the victory routine runs at once.
    void victoryWith(const std::vector<float>& scores) {
        // Scores are set after the first frame, since start-up puts them to 0. The number of
        // players has to be set before it, so that start-up prepares the right slots.
        load();
        ctl->numberOfPlayers = static_cast<int>(scores.size());
        frames(1);
        for (size_t i = 0; i < scores.size(); ++i) ctl->players[i].score = scores[i];
        ctl->startRoutine(ctl->Victory(0));
        frames(1);
    }
    bool winnerIcon(int row) const { return shown("Canvas/Victory/ScoreTexts/Players/R" + std::to_string(row) + "/WinnerIcon"); }
    std::string rowText(int row, const char* child = nullptr) const {
        std::string path = "Canvas/Victory/ScoreTexts/Players/R" + std::to_string(row);
        return textAt(child ? path + "/" + child : path);
    }
};

TEST_F(QuizEndings, RankingNamesTheWinnerOrTheDraw) {
    inEnglish(rt);  // the rules' English texts
    struct Case {
        const char* name;
        std::vector<float> scores;  // of Ann, Ben, Cai, Dee in slot order
        std::vector<std::string> ranking;
        std::vector<bool> icons;
        std::string result;
    };
    const std::vector<Case> cases = {
        {"one winner", {20, 30}, {"Ben", "Ann"}, {true, false}, "Ben wins with 30 points!"},
        {"a draw of two", {30, 30, 10}, {"Ann", "Ben", "Cai"}, {true, true, false},
         "It's a draw between Ben, and Ann, each with 30 points!"},
        {"a draw of three", {12.5f, 12.5f, 1, 12.5f}, {"Ann", "Ben", "Dee", "Cai"}, {true, true, true, false},
         "It's a draw between Dee, Ben, and Ann, each with 12.5 points!"},
        {"two at nothing", {0, 0}, {"Ann", "Ben"}, {false, false}, "It's a draw between Ben, and Ann, each with 0 points!"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        victoryWith(c.scores);
        EXPECT_EQ(textAt("Canvas/Victory/TextTitle"), "Results");  // 成績 in Chinese
        EXPECT_EQ(textAt("Canvas/Victory/TextResult"), c.result);
        for (size_t k = 0; k < c.ranking.size(); ++k) {
            SCOPED_TRACE(k);
            const int row = static_cast<int>(k);
            EXPECT_EQ(ctl->players[k].name, c.ranking[k]);
            EXPECT_EQ(rowText(row), c.ranking[k]);
            EXPECT_EQ(rowText(row, "Score"), formatNumber(ctl->players[k].score));
            EXPECT_EQ(winnerIcon(row), c.icons[k]);
            EXPECT_TRUE(shown("Canvas/Victory/ScoreTexts/Players/R" + std::to_string(row)));
        }
        for (size_t k = 0; k < c.ranking.size(); ++k) {
            const Color want = ctl->players[k].color;
            const Color got = at("Canvas/Victory/ScoreTexts/Players/R" + std::to_string(k))->get<Text>()->color;
            EXPECT_TRUE(got.r == want.r && got.g == want.g && got.b == want.b && got.a == want.a) << k;
        }
        // Rows of slots that do not play are hidden.
        for (size_t k = c.ranking.size(); k < 4; ++k)
            EXPECT_FALSE(shown("Canvas/Victory/ScoreTexts/Players/R" + std::to_string(k))) << k;
        EXPECT_EQ(plays("victory"), 1);
        audio->events.clear();
    }
}

TEST_F(QuizEndings, VictoryShowsScoresAndProgress) {
    struct Case {
        int limit;
        const char* progress;
    };
    // Right answers of the questions asked (none here, the routine is started alone), or of no
    // limit (quiz_play.cpp plays whole games).
    for (const Case c : {Case{10, "7/0"}, Case{0, "7/0"}}) {
        SCOPED_TRACE(c.limit);
        load();
        frames(1);
        ctl->questionLimit = c.limit;
        ctl->correctAnswers = 7;
        ctl->players[0].score = 1000;
        ctl->startRoutine(ctl->Victory(0.5f));
        EXPECT_TRUE(ctl->isGameOver);
        frames(3);
        EXPECT_FALSE(shown("Canvas/Victory"));
        frames(2);
        EXPECT_TRUE(shown("Canvas/Victory"));
        EXPECT_EQ(textAt("Canvas/Victory/ScoreTexts/TextProgress"), c.progress);
        EXPECT_EQ(textAt("Canvas/Victory/ScoreTexts/TextScore"), "分數 1000");
        EXPECT_EQ(textAt("Canvas/Victory/ScoreTexts/TextHighScore"), "最高得分 1000");
        EXPECT_FLOAT_EQ(prefs->getFloat("QuizHighScore", 0), 1000);
    }
}

TEST_F(QuizEndings, VictoryPanelWithoutARankingListKeepsItsTitle) {
    load();
    frames(1);
    // Takes the list out of the panel, so the victory routine doesn't find it. The title then
    // stays the general one instead of "成績", the one used with a ranking.
    at("Canvas/Victory/ScoreTexts/Players")->setParent(nullptr);
    at("Canvas/Victory/ScoreTexts/TextHighScore")->setParent(nullptr);
    ctl->players[0].score = 500;
    ctl->startRoutine(ctl->Victory(0));
    frames(1);
    EXPECT_EQ(textAt("Canvas/Victory/TextTitle"), "遊戲結束");
    EXPECT_EQ(textAt("Canvas/Victory/ScoreTexts/TextScore"), "");  // only written with both labels
    // Without its label the high score is not stored either, although 500 would beat it.
    EXPECT_EQ(prefs->writes, 0);
    EXPECT_EQ(errors(), 0);
}

TEST_F(QuizEndings, AVictoryPanelHandedOverAfterStartUpIsTheOneFilled) {
    load();
    frames(1);
    // Changed after start-up, so the title and the labels have to be looked up in the panel when
    // the game ends, not remembered from the first frame.
    ctl->victoryCanvas.reset(at("Canvas/GameOver"));  // as the category wheel hands over its own
    ctl->players[0].score = 500;
    ctl->startRoutine(ctl->Victory(0));
    frames(1);
    EXPECT_TRUE(shown("Canvas/GameOver"));
    EXPECT_FALSE(shown("Canvas/Victory"));
    EXPECT_EQ(textAt("Canvas/GameOver/TextTitle"), "遊戲結束");
    EXPECT_EQ(textAt("Canvas/GameOver/ScoreTexts/TextScore"), "分數 500");
    EXPECT_EQ(textAt("Canvas/GameOver/ScoreTexts/TextHighScore"), "最高得分 500");
    EXPECT_FLOAT_EQ(prefs->getFloat("QuizHighScore", 0), 500);
}

TEST_F(QuizEndings, HighScoreIsStoredOnlyWhenBeaten) {
    struct Case {
        float stored, score;
        bool writes;
        const char* high;
    };
    for (const Case c : {Case{300, 300, false, "最高得分 300"}, Case{300, 450.5f, true, "最高得分 450.5"},
                         Case{300, 120, false, "最高得分 300"}}) {
        SCOPED_TRACE(c.score);
        load();
        prefs->setFloat("QuizHighScore", c.stored);
        // Storing the starting value was a write as well. The counter goes back to 0 so that it
        // shows what the ending stores; 300 against a stored 300 is no new record and writes
        // nothing.
        prefs->writes = 0;
        frames(1);
        ctl->players[0].score = c.score;
        ctl->startRoutine(ctl->GameOver(0));
        frames(1);
        EXPECT_TRUE(shown("Canvas/GameOver"));
        EXPECT_EQ(textAt("Canvas/GameOver/TextTitle"), "遊戲結束");
        EXPECT_EQ(textAt("Canvas/GameOver/ScoreTexts/TextScore"), "分數 " + formatNumber(c.score));
        EXPECT_EQ(textAt("Canvas/GameOver/ScoreTexts/TextHighScore"), c.high);
        EXPECT_EQ(prefs->writes, c.writes ? 1 : 0);
        EXPECT_FLOAT_EQ(prefs->getFloat("QuizHighScore", 0), std::max(c.stored, c.score));
    }
}

TEST_F(QuizEndings, EndingsStopInputAndTheTimerButTheDisplayGoesOn) {
    load();
    startAndAsk();
    ctl->players[0].scoreCount = 50;
    ctl->startRoutine(ctl->GameOver(1));
    // Read right after the routine starts, with no frame between, so the timer has to stop during
    // the one second before the panel opens.
    const float left = ctl->timeLeft;
    rt.use<Input>().setAxis("Horizontal", 1);
    frames(4);
    EXPECT_FLOAT_EQ(ctl->timeLeft, left);
    EXPECT_FALSE(ctl->keyboardControls);
    // Points earned before the end still reach the label, because counting up goes on when input
    // and the timer have stopped.
    EXPECT_EQ(textAt("Canvas/PlayersObject/P0/Score"), "50");
}

TEST_F(Quiz, SharingCapturesTheDrawnFrame) {
    load();
    frames(1);
    ctl->shareScreenShot();
    EXPECT_TRUE(share->shares.empty());
    const uint64_t frame = rt.clock().frameCount();
    // Time stands still, so the share can complete only if it waits for the frame itself and not
    // for game time to pass.
    rt.clock().setTimeScale(0);
    frames(1);
    ASSERT_EQ(share->captures.size(), 1u);
    EXPECT_EQ(share->captures[0].fileName, "screenshot");
    // The picture belongs to the frame after the call, once it has been drawn, and not to the
    // frame before it.
    EXPECT_EQ(share->captures[0].frame, frame + 1);
    ASSERT_EQ(share->shares.size(), 1u);
    EXPECT_EQ(share->shares[0].fileName, "screenshot");
    EXPECT_EQ(share->shares[0].message, "");
    EXPECT_EQ(share->shares[0].subject, "");
    EXPECT_TRUE(share->shares[0].captured);
}

}  // namespace
}  // namespace zy
