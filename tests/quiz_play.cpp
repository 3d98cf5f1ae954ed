#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/Script.h"
#include "platform/backends/scene/SceneFiles.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/media/Animation.h"
#include "platform/services/Ads.h"
#include "platform/services/AudioOut.h"
#include "platform/services/NumberText.h"
#include "platform/services/Prefs.h"
#include "platform/services/Random.h"
#include "platform/services/Resources.h"
#include "platform/services/Share.h"
#include "platform/services/Speech.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Input.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiSelection.h"
#include "quiz/BrainGameController.h"
#include "quiz/bank/Bank.h"
#include "tests/english.h"

namespace zy {
namespace {

namespace fs = std::filesystem;

const fs::path kRoot = fs::path(ZIYOU_TEST_DATA) / "quiz" / "content";
const fs::path kScripts = fs::path(ZIYOU_TEST_DATA) / ".." / "scripts";
// Sums of 0.125 carry no rounding error, so a deadline such as 1.5 s falls on exactly the twelfth
// frame and tests can check the frame before it.
constexpr float kDt = 0.125f;  // exact in binary; every frame has fixed steps

// Builds answer texts from the question text, so a label tells where it came from: question("甲",
// 100) gives "甲答0", which is right, and "甲答1", which is wrong. Tests rely on the default that
// button 0 is right and the others wrong.
Question question(const std::string& text, float bonus, int correct = 0, int answers = 2) {
    Question q;
    q.question = text;
    q.bonus = bonus;
    q.time = 10;
    for (int i = 0; i < answers; ++i) q.answers.push_back({text + "答" + std::to_string(i), nullptr, i == correct});
    return q;
}

QuestionList listOf(std::vector<Question> qs) { return std::make_shared<std::vector<Question>>(std::move(qs)); }

// The single curve takes scale.y from 1 to 2 over the whole length. The default of 0.2 s is over
// after two frames of 0.125 s, which the tests on clip order count on.
std::shared_ptr<AnimationClip> clip(const std::string& name, float length = 0.2f) {
    auto c = std::make_shared<AnimationClip>();
    c->name = name;
    c->length = length;
    c->curves.push_back({"", "scale.y", {{0, 1}, {length, 2}}});
    return c;
}

std::shared_ptr<AudioClip> sound(const std::string& name) {
    auto c = std::make_shared<AudioClip>();
    c->name = name;
    c->length = 0.2f;
    return c;
}

// The playable quiz of tests/data/quiz (QuizPlay.scene.yaml): answers are pressed through their
// buttons, as a player does. load() builds and wakes the scene; start-up comes with the first frame.
class QuizPlay : public ::testing::Test {
protected:
    // Declared ahead of the runtime, so it is constructed before it and destroyed after it.
    LogCapture log;
    // mutable lets the const lookup helpers below, such as at(), use the runtime as a non-const
    // object.
    mutable Runtime rt;
    SceneFileSource scenes{kRoot};
    // The fixture keeps its own shared pointers to the three recorders whose contents the tests
    // read; the runtime gets the same objects in the constructor.
    std::shared_ptr<RecordingAds> ads = std::make_shared<RecordingAds>();
    std::shared_ptr<RecordingAudioOut> audio = std::make_shared<RecordingAudioOut>();
    std::shared_ptr<RecordingSpeech> speech = std::make_shared<RecordingSpeech>();
    // Belongs to the loaded scene. Each load() looks it up again, so pointers and references taken
    // from an earlier scene must not be used after it.
    BrainGameController* ctl = nullptr;

    // The services are put in place before any scene is loaded, so the controller finds the
    // recorders from the moment it wakes.
    QuizPlay() {
        rt.use<Resources>().setRoot(kRoot);
        rt.setService<Prefs>(std::make_shared<MemoryPrefs>());
        rt.setService<Ads>(ads);
        rt.setService<AudioOut>(audio);
        rt.setService<Speech>(speech);
        rt.setService<Share>(std::make_shared<RecordingShare>());
        installInput(rt);
        // A fixed seed makes the shuffled orders the same on every run.
        rt.use<Random>().seed(7);
        rt.world().setSceneSource(&scenes);
    }

    // Returns void because the ASSERT macros leave the function with a plain return.
    void load(const std::string& scene = "QuizPlay") {
        ASSERT_TRUE(rt.world().loadSceneNow(scene));
        ctl = rt.world().findComponent<BrainGameController>();
        ASSERT_NE(ctl, nullptr);
        ctl->soundGameOver = sound("gameover");
        ctl->soundVictory = sound("victory");
    }
    // Replaces the scene's own questions after the controller woke but before the first frame, so
    // start-up already works with the new list.
    void load(std::vector<Question> qs) {
        load();
        ctl->questions = listOf(std::move(qs));
    }

    void frames(int n, float dt = kDt) {
        for (int i = 0; i < n; ++i) rt.frame(dt);
    }
    // Rounds to the nearest whole frame: 1.375 s gives 11 frames and 1.5 s gives 12.
    void seconds(float s) { frames(static_cast<int>(s / kDt + 0.5f)); }

    // Start-up, then the fixed step that the start-game routine waits for: the first question.
    void start() {
        frames(2);
        ASSERT_TRUE(ctl->askingQuestion);
    }
    // The press of answer button i, as a tap on it would (nothing happens when it cannot be pressed).
    void press(int i) { button("Canvas/Answers/A" + std::to_string(i))->click(); }
    // Through the reset to the next question (or an ending).
    void next() {
        // Gives up after 40 frames, or 5 s, so a quiz that is stuck fails in the checks that
        // follow instead of hanging. It runs no frame while a question is still open, so the
        // question must be closed first, by an answer for example.
        for (int i = 0; i < 40 && !ctl->askingQuestion && !ctl->isGameOver; ++i) frames(1);
    }

    // The part before the first slash names a root object and the rest goes to findChild().
    // Without a slash, substr(0, npos) is the whole path and the root itself is returned. An
    // unknown path gives nullptr.
    SceneObject* at(const std::string& path) const {
        const size_t slash = path.find('/');
        for (SceneObject* r : rt.world().roots())
            if (r->name() == path.substr(0, slash))
                return slash == std::string::npos ? r : r->findChild(path.substr(slash + 1));
        return nullptr;
    }
    // A missing object or label gives a marker text, so a wrong path shows up in the failed
    // comparison and not as a null access.
    std::string textAt(const std::string& path) const {
        SceneObject* o = at(path);
        Text* t = o ? o->get<Text>() : nullptr;
        return t ? t->text : "<no label>";
    }
    // Reads the object's own active flag, whatever its parents' state. A path that does not exist
    // also counts as not shown.
    bool shown(const std::string& path) const {
        SceneObject* o = at(path);
        return o && o->activeSelf();
    }
    Button* button(const std::string& path) const { return at(path)->get<Button>(); }
    // Valid only while currentQuestion is an index into the list, so callers check isGameOver
    // first when the list may have run out.
    const Question& asked() const { return (*ctl->questions)[static_cast<size_t>(ctl->currentQuestion)]; }
    // Counts over everything recorded since the last clear, adding 1 for each Play event whose
    // clip name matches.
    int plays(const std::string& clipName) const {
        int n = 0;
        for (auto& e : audio->eventsOf(RecordingAudioOut::Call::Play)) n += e.clip == clipName;
        return n;
    }
    // Looks the record up by the current controller's id. Tests that loop do not clear ads, so
    // their counts per case rely on each loaded controller having a record of its own.
    const RecordingAds::Interstitial& interstitial() const { return ads->interstitials.at(ctl->interstitialId()); }
    // k counts from 1 and only children named "Tab(Clone)" are counted, so the label under the
    // same parent does not shift the numbers. A missing tab gives -1 in every channel, which
    // matches none of the colours compared here.
    Color tabColour(int k) const {
        int seen = 0;
        for (SceneObject* c : at("Canvas/ProgressObject")->children())
            if (c->name() == "Tab(Clone)" && ++seen == k) return c->get<Image>()->color;
        return {-1, -1, -1, -1};
    }
};

bool sameColour(Color a, Color b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }
const Color kGreen{0, 1, 0, 1}, kRed{1, 0, 0, 1}, kWhite{1, 1, 1, 1};

// ---- asking ----

TEST_F(QuizPlay, RightAnswersMoveOnToTheNextBonusGroup) {
    struct Case {
        const char* name;
        std::vector<bool> rightAnswers;  // one per question asked, in order
        // The 200 question stands second in the list but is expected last, so this also checks
        // that questions are asked by rising bonus and not in list order.
        std::vector<float> askedBonuses;  // the bonus of each question asked, the first included
    };
    const std::vector<Case> cases = {
        {"two right: the third 100 is skipped", {true, true, true}, {100, 100, 200}},
        {"a miss does not count", {true, false, true, true}, {100, 100, 100, 200}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        load({question("甲", 100), question("乙", 200), question("丙", 100), question("丁", 100)});
        ctl->questionsPerGroup = 2;
        // With one mistake allowed, a single miss closes the question, so next() can move on after
        // a wrong answer too.
        ctl->maximumMistakes = 1;
        start();
        std::vector<float> bonusesAsked{asked().bonus};
        for (bool right : c.rightAnswers) {
            if (ctl->isGameOver) break;
            press(right ? 0 : 1);
            next();
            // The last answer in each case uses up the list and ends the game, so there is no
            // further question whose bonus could be noted.
            if (!ctl->isGameOver) bonusesAsked.push_back(asked().bonus);
        }
        EXPECT_EQ(bonusesAsked, c.askedBonuses);
        // The 200 group was reached with nothing yet counted in it.
        EXPECT_EQ(ctl->questionCount, 1);
    }
}

TEST_F(QuizPlay, TheAskingAfterTheLimitEndsTheGameOnce) {
    struct Case {
        int limit;
        std::string lastShown, after;
        int interstitialShows;
    };
    // Ten questions worth 100 each: ten right answers reach the 1000 of a single player's victory.
    // The asking that finds the limit passed leaves the counter at what was asked.
    for (const Case& c : {Case{10, "10/10", "10/10", 1}, Case{5, "5/5", "5/5", 0}}) {
        SCOPED_TRACE(c.limit);
        std::vector<Question> ten;
        for (int i = 0; i < 10; ++i) ten.push_back(question("題" + std::to_string(i), 100));
        load(ten);
        ctl->questionsPerGroup = 20;
        ctl->questionLimit = c.limit;
        start();
        for (int i = 1; i < c.limit; ++i) {
            press(0);
            next();
        }
        EXPECT_EQ(textAt("Canvas/ProgressObject/Text"), c.lastShown);
        const std::string lastText = textAt("Canvas/Question/Text");
        press(0);
        next();
        frames(10);

        EXPECT_TRUE(ctl->isGameOver);
        EXPECT_EQ(textAt("Canvas/ProgressObject/Text"), c.after);
        EXPECT_EQ(textAt("Canvas/Question/Text"), lastText);  // nothing more laid out
        EXPECT_EQ(plays("victory") + plays("gameover"), 1);
        EXPECT_EQ(shown("Canvas/Victory"), c.limit == 10);
        EXPECT_EQ(interstitial().shows, c.interstitialShows);
        EXPECT_EQ(interstitial().loads, 1);  // the start-up's: a short game neither shows nor loads one
        // The buttons still on screen belong to no question any more.
        const float earned = ctl->players[0].scoreCount;
        press(0);
        EXPECT_FLOAT_EQ(ctl->players[0].scoreCount, earned);
        audio->events.clear();
    }
}

TEST_F(QuizPlay, TheEndOfTheListIsAVictoryAtAThousandOrWithTwoPlayers) {
    struct Case {
        int players;
        float score;  // the first player's displayed score
        bool victory;
    };
    // 999 and 1000 sit on both sides of the single player's threshold. With two players the end of
    // the list is a victory even at a score of 0.
    for (const Case c : {Case{1, 999, false}, Case{1, 1000, true}, Case{2, 0, true}, Case{2, 999, true}}) {
        SCOPED_TRACE(testing::Message() << c.players << " players, " << c.score);
        load({question("一", 100)});
        ctl->numberOfPlayers = c.players;
        // Set before start(), because the first load is requested during start-up. It fails, so
        // nothing is ready at the end and a second load is expected.
        ads->failLoads = true;
        start();
        // Both score fields are set to the same value, so the displayed score already agrees with
        // the earned one when the ending judges it.
        ctl->players[0].score = ctl->players[0].scoreCount = c.score;
        ctl->SkipQuestion();
        seconds(1.5f);
        EXPECT_TRUE(ctl->isGameOver);
        EXPECT_EQ(shown("Canvas/Victory"), c.victory);
        EXPECT_EQ(shown("Canvas/GameOver"), !c.victory);
        // The end of the list always has its advertisement: loaded again when none is ready.
        EXPECT_EQ(interstitial().loads, 2);
    }
}

TEST_F(QuizPlay, APictureStartsAsACloseUpAndOpensAfterTheAnswer) {
    auto picture = std::make_shared<Sprite>();
    picture->name = "狗";
    Question dog = question("哪一個是狗？", 100);
    dog.image = picture;
    dog.followup = "狗 gǒu";  // the result stays on screen while the picture opens
    load({question("一", 100), dog});
    ctl->imageCloseupZoom = 4;
    start();
    Transform& image = at("Canvas/Question/Image")->transform();
    // The first question has no picture, so the image is hidden and the panel's button, which
    // opens the larger view, is off.
    EXPECT_FALSE(shown("Canvas/Question/Image"));
    EXPECT_FALSE(button("Canvas/Question")->enabled());

    press(0);
    next();
    EXPECT_TRUE(shown("Canvas/Question/Image"));
    EXPECT_FALSE(shown("Canvas/Question/Video"));
    EXPECT_EQ(at("Canvas/Question/Image")->get<Image>()->sprite, picture);
    EXPECT_TRUE(button("Canvas/Question")->enabled());
    // After a full second the offsets must still be at the zoom of 4 on each side: the close-up
    // holds for as long as the question is unanswered.
    frames(8);
    EXPECT_FLOAT_EQ(image.offsetMin().x, -4);
    EXPECT_FLOAT_EQ(image.offsetMin().y, -4);
    EXPECT_FLOAT_EQ(image.offsetMax().x, 4);
    EXPECT_FLOAT_EQ(image.offsetMax().y, 4);

    // The larger view, from the question panel's own button.
    button("Canvas/Question")->click();
    EXPECT_TRUE(shown("Canvas/Larger"));
    EXPECT_FALSE(shown("Canvas/Larger/Video"));
    EXPECT_EQ(at("Canvas/Larger/Image")->get<Image>()->sprite, picture);

    press(0);
    EXPECT_FALSE(shown("Canvas/Larger"));
    EXPECT_FALSE(button("Canvas/Question")->enabled());
    // Two frames, or 0.25 s, catch the picture part of the way: the offset has left 4 but not
    // reached 0, and both sides shrink by the same amount.
    frames(2);
    const float opening = image.offsetMax().x;
    EXPECT_GT(opening, 0);
    EXPECT_LT(opening, 4);
    EXPECT_FLOAT_EQ(image.offsetMin().x, -opening);
    seconds(1);
    // Exact comparison on purpose: the picture must end at 0 itself and not merely near it.
    EXPECT_EQ(image.offsetMin().x, 0);
    EXPECT_EQ(image.offsetMin().y, 0);
    EXPECT_EQ(image.offsetMax().x, 0);
    EXPECT_EQ(image.offsetMax().y, 0);
}

TEST_F(QuizPlay, AnswersFillTheButtonsTheyNeedAndTheKeyboardStartsOnTheFirst) {
    load();  // three answers, then four
    start();
    const char* first[] = {"yī", "èr", "sān"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(shown("Canvas/Answers/A" + std::to_string(i))) << i;
        EXPECT_EQ(textAt("Canvas/Answers/A" + std::to_string(i) + "/Text"), first[i]) << i;
    }
    EXPECT_FALSE(shown("Canvas/Answers/A3"));
    EXPECT_EQ(rt.use<UiSelection>().selected(), nullptr);

    press(2);  // wrong: that button cannot be pressed again on this question
    EXPECT_FALSE(button("Canvas/Answers/A2")->interactable);
    press(0);
    // Switched on between the two questions, so the same test sees no selection at the first
    // asking and the first button selected at the second.
    ctl->keyboardControls = true;
    next();
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(shown("Canvas/Answers/A" + std::to_string(i))) << i;
        // A2 was switched off by the wrong answer above, so this checks that a new question makes
        // the buttons pressable again.
        EXPECT_TRUE(button("Canvas/Answers/A" + std::to_string(i))->interactable) << i;
    }
    EXPECT_EQ(textAt("Canvas/Answers/A3/Text"), "sì");
    EXPECT_EQ(rt.use<UiSelection>().selected(), at("Canvas/Answers/A0"));
}

TEST_F(QuizPlay, ShuffledAnswersAreJudgedInTheOrderTheButtonsShow) {
    load({question("甲", 100, 0, 4), question("乙", 100, 0, 4), question("丙", 100, 0, 4),
          question("丁", 100, 0, 4)});
    ctl->randomizeAnswers = true;
    ctl->questionsPerGroup = 10;
    start();
    std::vector<int> correctButtons;
    for (int k = 0; k < 4; ++k) {
        int right = -1;
        // Finds the right answer in the controller's own list, which shows the shuffle reorders
        // the answers there and not just on the buttons.
        for (int i = 0; i < 4; ++i)
            if (asked().answers[static_cast<size_t>(i)].isCorrect) right = i;
        ASSERT_GE(right, 0);
        // question() made answer 0 the right one, so wherever it was moved its text still ends in
        // "答0".
        EXPECT_EQ(textAt("Canvas/Answers/A" + std::to_string(right) + "/Text"), asked().question + "答0");
        correctButtons.push_back(right);
        const float before = ctl->players[0].scoreCount;
        press(right);
        EXPECT_FLOAT_EQ(ctl->players[0].scoreCount, before + 100);
        next();
    }
    // The shared generator moved the right answer around.
    EXPECT_NE(std::count(correctButtons.begin(), correctButtons.end(), 0), 4);
}

TEST_F(QuizPlay, TheQuestionAnimationHoldsTheLayoutForHalfTheDefaultClip) {
    load();
    ctl->animationQuestion = clip("Swing", 3);  // its own length does not matter
    // Steps of 0.04 s in place of start(), because one frame of 0.125 s would jump past the 0.1 s
    // wait. After the asking begins, two frames make 0.08 s and the text is still empty; the third
    // makes 0.12 s and it appears.
    frames(1, 0.04f);
    frames(1, 0.04f);  // the fixed step: the first asking begins
    EXPECT_TRUE(ctl->askingQuestion);
    EXPECT_TRUE(at("Canvas/Question")->get<Animation>()->isPlaying("Swing"));
    EXPECT_EQ(textAt("Canvas/Question/Text"), "");
    frames(2, 0.04f);
    EXPECT_EQ(textAt("Canvas/Question/Text"), "");
    frames(1, 0.04f);  // 0.1 s: half of the panel's default clip of 0.2 s
    EXPECT_EQ(textAt("Canvas/Question/Text"), "一");
}

TEST_F(QuizPlay, AnswerButtonsPlayTheirClips) {
    load();
    ctl->animationShow = clip("show");
    ctl->animationHide = clip("hide");
    // Lasts 1 s, longer than the check below at 0.625 s, so the right button must start to hide
    // while this clip would still be running.
    ctl->animationCorrect = clip("correct", 1);
    ctl->animationWrong = clip("wrong");
    start();
    auto anim = [&](int i) { return at("Canvas/Answers/A" + std::to_string(i))->get<Animation>(); };
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(anim(i)->isPlaying("show")) << i;

    press(1);
    EXPECT_TRUE(anim(1)->isPlaying("wrong"));
    press(0);
    EXPECT_TRUE(anim(0)->isPlaying("correct"));
    frames(2);
    // The wrong ones hide as soon as they are still; the right one stays selected half a second first.
    EXPECT_TRUE(anim(1)->isPlaying("hide"));
    EXPECT_TRUE(anim(2)->isPlaying("hide"));
    EXPECT_FALSE(anim(0)->isPlaying("hide"));
    EXPECT_EQ(rt.use<UiSelection>().selected(), at("Canvas/Answers/A0"));
    frames(3);
    EXPECT_TRUE(anim(0)->isPlaying("hide"));
    EXPECT_EQ(log.count(LogLevel::Error), 0);
}

// ---- answering ----

TEST_F(QuizPlay, AWrongAnswerHalvesTheBonusAndTheTabTurnsRedThenGreen) {
    load({question("一", 100), question("二", 200), question("三", 300)});
    ctl->questionLimit = 3;
    // No bonus group can reach ten right answers, so all three questions are asked.
    ctl->questionsPerGroup = 10;
    start();
    Animation* bonusClip = at("Canvas/Bonus")->get<Animation>();
    press(0);
    next();
    press(0);
    next();
    EXPECT_EQ(asked().question, "三");
    EXPECT_EQ(textAt("Canvas/Bonus/Text"), "300");
    // A new question runs the bonus clip backwards.
    EXPECT_FLOAT_EQ(bonusClip->state("Pop")->speed, -1);
    EXPECT_TRUE(sameColour(tabColour(3), kWhite));

    press(1);
    EXPECT_EQ(textAt("Canvas/Bonus/Text"), "150");
    EXPECT_TRUE(sameColour(tabColour(3), kRed));
    EXPECT_TRUE(ctl->askingQuestion);  // one player: the question stays open
    // Taken after the miss, so the difference is what the third question alone paid: half of 300.
    const float before = ctl->players[0].scoreCount;
    press(0);
    EXPECT_FLOAT_EQ(ctl->players[0].scoreCount - before, 150);
    EXPECT_TRUE(sameColour(tabColour(3), kGreen));
    EXPECT_TRUE(sameColour(tabColour(1), kGreen));
    EXPECT_EQ(ctl->correctAnswers, 3);
    EXPECT_TRUE(bonusClip->isPlaying("Pop"));
    EXPECT_FLOAT_EQ(bonusClip->state("Pop")->speed, 1);
    // One mistake out of the two allowed costs no life.
    EXPECT_FLOAT_EQ(ctl->players[0].lives, 3);
}

TEST_F(QuizPlay, TwoWrongAnswersCostALifeAndPayNothing) {
    load();
    start();
    press(1);
    EXPECT_EQ(textAt("Canvas/Bonus/Text"), "50");
    press(2);
    EXPECT_EQ(textAt("Canvas/Bonus/Text"), "0");
    EXPECT_FALSE(ctl->askingQuestion);
    EXPECT_FALSE(ctl->timerRunning);
    // The count goes back to zero when the question closes, so the next question starts with its
    // full allowance.
    EXPECT_EQ(ctl->mistakeCount, 0);
    EXPECT_FLOAT_EQ(ctl->players[0].lives, 2);
    EXPECT_FLOAT_EQ(ctl->players[0].scoreCount, 0);
    press(0);  // too late
    EXPECT_FLOAT_EQ(ctl->players[0].scoreCount, 0);
    next();
    EXPECT_EQ(asked().question, "二");
    EXPECT_EQ(textAt("Canvas/Bonus/Text"), "100");
}

TEST_F(QuizPlay, ASkippedQuestionLeavesItsMistakesBehindAndTheLabelShowsTheNextBonus) {
    // "Quiz" is the controller's own fixture: its bonus display has no clip player.
    for (const char* scene : {"QuizPlay", "Quiz"}) {
        SCOPED_TRACE(scene);
        load(scene);
        // Set by hand, because the load() that takes questions opens only the default scene.
        ctl->questions = listOf({question("一", 100, 0, 3), question("二", 120)});
        start();
        EXPECT_EQ(textAt("Canvas/Bonus/Text"), "100");
        ctl->ChooseAnswer(1);
        EXPECT_EQ(textAt("Canvas/Bonus/Text"), "50");
        ctl->SkipQuestion();  // the question stays open while the reset runs
        seconds(1.5f);
        EXPECT_EQ(asked().question, "二");
        EXPECT_EQ(textAt("Canvas/Bonus/Text"), "120");
        ctl->ChooseAnswer(1);  // the first mistake on this question
        // Had the mistake on the skipped question carried over, this would be the second one and
        // would cost a life and close the question.
        EXPECT_FLOAT_EQ(ctl->players[0].lives, 3);
        EXPECT_TRUE(ctl->askingQuestion);
    }
}

TEST_F(QuizPlay, InTurnPlayAWrongAnswerPassesTheTurnAndNoPlayerIsSkipped) {
    struct Case {
        int maximumMistakes;
        float livesAfterMiss;
    };
    // With two players one miss closes the question whatever the allowance. The allowance decides
    // only whether it costs a life: with 2 the player keeps 3 lives, with 1 he is left with 2.
    for (const Case c : {Case{2, 3}, Case{1, 2}}) {
        SCOPED_TRACE(c.maximumMistakes);
        load({question("一", 100), question("二", 100), question("三", 100), question("四", 100)});
        ctl->numberOfPlayers = 2;
        ctl->maximumMistakes = c.maximumMistakes;
        start();
        EXPECT_EQ(ctl->currentPlayer, 0);
        press(1);
        EXPECT_FALSE(ctl->askingQuestion);
        EXPECT_FLOAT_EQ(ctl->players[0].lives, c.livesAfterMiss);
        // The question is spoken when it closes, even after a wrong answer.
        EXPECT_EQ(speech->spoken, (std::vector<std::string>{"一"}));
        next();
        EXPECT_EQ(asked().question, "二");
        EXPECT_EQ(ctl->currentPlayer, 1);
        press(0);
        EXPECT_FLOAT_EQ(ctl->players[1].scoreCount, 100);
        next();
        EXPECT_EQ(asked().question, "三");
        EXPECT_EQ(ctl->currentPlayer, 0);
        speech->spoken.clear();
    }
}

TEST_F(QuizPlay, AFollowUpWaitsForSkipQuestionAndSpeaksTheQuestion) {
    Question dog = question("哪一個是狗？", 100, 1, 3);
    dog.followup = "狗 gǒu，一隻狗";
    load({dog, question("二", 100), question("三", 100)});
    start();
    press(0);
    press(1);
    EXPECT_TRUE(shown("Canvas/Question/Followup"));
    EXPECT_EQ(textAt("Canvas/Question/Followup"), "狗 gǒu，一隻狗");
    for (const char* b : {"ButtonContinue", "ButtonShare", "AudioImage"})
        EXPECT_TRUE(shown(std::string("Canvas/Question/") + b)) << b;
    EXPECT_EQ(rt.use<UiSelection>().selected(), at("Canvas/Answers/A1"));
    EXPECT_FALSE(button("Canvas/Answers/A2")->interactable);
    EXPECT_EQ(speech->spoken, (std::vector<std::string>{"哪一個是狗？"}));

    // Without a follow-up the next question would have come long before this; here the game must
    // wait for the player.
    seconds(5);
    EXPECT_EQ(asked().question, "哪一個是狗？");
    EXPECT_FALSE(ctl->askingQuestion);

    // Speaking again from the panel: the question, never an answer.
    button("Canvas/Question/AudioImage")->click();
    EXPECT_EQ(speech->spoken, (std::vector<std::string>{"哪一個是狗？", "哪一個是狗？"}));
    EXPECT_EQ(speech->queued, (std::vector<std::string>{"哪一個是狗？"}));

    // A double tap on continue asks one question, not two.
    button("Canvas/Question/ButtonContinue")->click();
    button("Canvas/Question/ButtonContinue")->click();
    next();
    EXPECT_EQ(asked().question, "二");
    EXPECT_FALSE(shown("Canvas/Question/AudioImage"));
    // A second reset from the double tap would have moved past this question within these two
    // seconds.
    seconds(2);
    EXPECT_EQ(asked().question, "二");
    EXPECT_TRUE(ctl->askingQuestion);
}

TEST_F(QuizPlay, WithTwoPlayersTheFollowUpIsLeftOutAndPlayGoesOn) {
    Question dog = question("狗", 100);
    dog.followup = "gǒu";
    load({dog, question("二", 100)});
    ctl->numberOfPlayers = 2;
    start();
    press(0);
    EXPECT_FALSE(shown("Canvas/Question/Followup"));
    EXPECT_FALSE(shown("Canvas/Question/ButtonContinue"));
    EXPECT_EQ(speech->spoken, (std::vector<std::string>{"狗"}));
    // Nothing presses continue here, so the next question has to come by itself.
    next();
    EXPECT_EQ(asked().question, "二");
}

TEST_F(QuizPlay, TheLastLifeEndsTheGameWithAnAdvertisementOnlyAfterSixRightAnswers) {
    struct Case {
        int rightAnswers;
        bool adReady;
        int shows, loads;
    };
    for (const Case c : {Case{5, true, 0, 1}, Case{5, false, 0, 2}, Case{6, true, 1, 1}}) {
        SCOPED_TRACE(testing::Message() << c.rightAnswers << (c.adReady ? " ready" : " not ready"));
        std::vector<Question> qs;
        for (int i = 0; i < 8; ++i) qs.push_back(question("題" + std::to_string(i), 100, 0, 3));
        load(qs);
        ctl->lives = 1;
        ctl->questionsPerGroup = 20;
        ads->failLoads = !c.adReady;
        start();
        for (int i = 0; i < c.rightAnswers; ++i) {
            press(0);
            next();
        }
        press(1);
        press(2);
        EXPECT_TRUE(ctl->isGameOver);
        EXPECT_EQ(interstitial().loads, c.loads);
        EXPECT_EQ(interstitial().shows, c.shows) << "shown at once, as at the other endings";
        seconds(1.375f);
        EXPECT_FALSE(shown("Canvas/GameOver"));
        frames(1);  // 1.5 s
        EXPECT_TRUE(shown("Canvas/GameOver"));
        EXPECT_EQ(interstitial().shows, c.shows) << "once";
        EXPECT_EQ(textAt("Canvas/GameOver/ScoreTexts/TextScore"), "分數 " + formatNumber(100.0f * c.rightAnswers));
        seconds(2);
        EXPECT_FALSE(shown("Canvas/Victory"));
        EXPECT_EQ(plays("gameover"), 1);
        audio->events.clear();
    }
}

// Of several players, one who loses the last life sits out and the others play on; when nobody has
// a life left the game ends with every score ranked and the best stored as the record. (It used to
// end for everyone on the first lost life, with the score of whoever was next in turn and no record.)
TEST_F(QuizPlay, SeveralPlayersPlayOnUntilTheLastLifeAndEndRankedWithTheBestAsTheRecord) {
    inEnglish(rt);  // the rules' English texts
    load({question("一", 100), question("二", 100), question("三", 100), question("四", 100), question("五", 100)});
    ctl->numberOfPlayers = 2;
    ctl->lives = 1;
    ctl->maximumMistakes = 1;
    ctl->questionsPerGroup = 20;
    start();
    press(0);  // Ann
    next();
    press(1);  // Ben, on his last life
    EXPECT_FALSE(ctl->isGameOver) << "Ann plays on";
    next();
    EXPECT_EQ(ctl->currentPlayer, 0) << "Ben sits out";
    press(0);  // Ann again
    next();
    EXPECT_EQ(ctl->currentPlayer, 0);
    press(1);  // Ann's last life
    EXPECT_TRUE(ctl->isGameOver);
    seconds(2);
    EXPECT_FALSE(shown("Canvas/GameOver"));
    ASSERT_TRUE(shown("Canvas/Victory"));
    EXPECT_EQ(textAt("Canvas/Victory/TextResult"), "Ann wins with 200 points!");
    EXPECT_EQ(textAt("Canvas/Victory/ScoreTexts/Players/R0"), "Ann");
    EXPECT_EQ(textAt("Canvas/Victory/ScoreTexts/Players/R1"), "Ben");
    EXPECT_FLOAT_EQ(rt.use<Prefs>().getFloat("QuizPlayHighScore", 0), 200) << "the best score is the record";
}

// A victory of several players at the end of the list: the record is the winner's, not that of
// whoever's turn came next (Ann's, 0).
TEST_F(QuizPlay, AVictoryOfSeveralPlayersStoresTheWinnersScore) {
    inEnglish(rt);  // the rules' English texts
    load({question("一", 100), question("二", 300)});
    ctl->numberOfPlayers = 2;
    ctl->questionsPerGroup = 20;
    start();
    press(1);  // Ann misses
    next();
    press(0);  // Ben, 300
    next();
    seconds(2);
    ASSERT_TRUE(shown("Canvas/Victory"));
    EXPECT_EQ(textAt("Canvas/Victory/TextResult"), "Ben wins with 300 points!");
    EXPECT_FLOAT_EQ(rt.use<Prefs>().getFloat("QuizPlayHighScore", 0), 300);
}

// A perfect game that runs out of harder questions before its limit ends complete: the strip keeps
// the tabs of the questions asked and the counter and the end panel say all were answered.
TEST_F(QuizPlay, APerfectGameEndingBeforeItsLimitReadsComplete) {
    std::vector<Question> qs;
    for (float b : {100.0f, 100.0f, 100.0f, 200.0f, 200.0f, 200.0f, 300.0f, 300.0f, 300.0f, 300.0f})
        qs.push_back(question("題" + std::to_string(qs.size()), b));
    load(qs);
    ctl->questionsPerGroup = 2;
    ctl->questionLimit = 10;
    start();
    int asked = 1;
    for (; asked < 20 && !ctl->isGameOver; ++asked) {
        press(0);
        next();
    }
    seconds(1);
    ASSERT_TRUE(ctl->isGameOver);
    EXPECT_EQ(ctl->askedQuestions(), 6) << "two of each bonus";
    EXPECT_EQ(textAt("Canvas/ProgressObject/Text"), "6/6");
    int tabs = 0;
    for (SceneObject* c : at("Canvas/ProgressObject")->children()) tabs += c->name() == "Tab(Clone)" && c->activeSelf();
    EXPECT_EQ(tabs, 6);
    ASSERT_TRUE(shown("Canvas/Victory"));
}

TEST_F(QuizPlay, TheResetAndTheRevealStartByName) {
    load();
    ctl->imageCloseupZoom = 4;
    start();
    // std::any keeps the exact type it is given, so the f suffix matters: 1.0 would be stored as a
    // double.
    EXPECT_TRUE(ctl->startRoutine("RevealImage", std::any(1.0f)));
    EXPECT_TRUE(ctl->startRoutine("ResetQuestion", std::any(0.5f)));
    seconds(1.5f);
    EXPECT_EQ(asked().question, "二");
    EXPECT_EQ(log.count(LogLevel::Error), 0);
}

TEST_F(QuizPlay, AFirstQuestionBelowOneAsksFromTheTop) {
    load();
    ctl->firstQuestion = 0;
    start();
    EXPECT_EQ(ctl->currentQuestion, 0);
    EXPECT_EQ(textAt("Canvas/Question/Text"), "一");
    EXPECT_EQ(log.count(LogLevel::Error), 1);
}

TEST_F(QuizPlay, APlayerWithoutALivesBarNeverLosesThroughLives) {
    std::vector<Question> qs;
    // Bonuses rise from 100 to 400, so each question is a group of its own and the order of asking
    // is fixed even though all are missed.
    for (int i = 0; i < 4; ++i) qs.push_back(question("題" + std::to_string(i), 100.0f * (i + 1), 0, 3));
    load(qs);
    ctl->lives = 1;
    ctl->players[0].livesBar.reset();
    start();
    for (int i = 0; i < 3; ++i) {
        press(1);
        press(2);
        next();
    }
    // One life less three lost questions gives -2: lives are still counted down, but without the
    // bar they do not end the game.
    EXPECT_FLOAT_EQ(ctl->players[0].lives, -2);
    EXPECT_FALSE(ctl->isGameOver);
    EXPECT_TRUE(ctl->askingQuestion);
    EXPECT_EQ(asked().question, "題3");
}

TEST_F(QuizPlay, AnAnswerIndexOutsideTheQuestionIsIgnoredWithOneWarning) {
    load();
    start();
    // The first question has three answers, so 3 is the first index past the end; -1 and 9 lie
    // further out on both sides.
    for (int bad : {3, -1, 9}) {
        SCOPED_TRACE(bad);
        // Cleared for each index, so the counts below belong to this call alone.
        log.clear();
        ctl->ChooseAnswer(bad);
        EXPECT_EQ(log.count(LogLevel::Warning), 1);
        EXPECT_EQ(log.count(LogLevel::Error), 0);
        EXPECT_TRUE(ctl->askingQuestion);
        EXPECT_EQ(ctl->mistakeCount, 0);
        EXPECT_FLOAT_EQ(ctl->bonus, 100);
    }
}

// ---- a whole game from a script ----

// Two players take turns on three questions: Ann misses the first, Ben and Ann get one each, and
// the ranking is a draw.
TEST(QuizPlayScript, TwoPlayersPlayToADraw) {
    LogCapture log;
    Runtime rt;
    inEnglish(rt);  // the rules' English texts
    auto speech = std::make_shared<RecordingSpeech>();
    rt.setService<Prefs>(std::make_shared<MemoryPrefs>());
    rt.setService<Speech>(speech);
    rt.setService<Ads>(std::make_shared<RecordingAds>());
    rt.use<Resources>().setRoot(kRoot);
    installInput(rt);
    SceneFileSource scenes(kRoot);
    rt.world().setSceneSource(&scenes);
    ASSERT_TRUE(rt.world().loadSceneNow("QuizDuel"));

    ScriptRunner runner(rt);
    std::string error;
    ASSERT_TRUE(runner.loadFile(kScripts / "quiz_duel_draw.zys", &error)) << error;
    std::ostringstream out;
    runner.setOutput(out);
    ScriptResult r = runner.run();
    for (auto& f : r.failures) ADD_FAILURE() << f;
    EXPECT_TRUE(r.ok) << out.str();
    EXPECT_EQ(log.count(LogLevel::Error), 0);
}

// The first press on a question says whether it was known; presses after a mistake do not count.
TEST_F(QuizPlay, TheFirstPressOnEachQuestionIsStoredAsItsAnswer) {
    load({question("一", 100), question("二", 200, 1)});
    ctl->questionLimit = 2;
    start();
    press(1);
    press(0);
    next();
    press(1);
    LearningRecords stored = rt.use<Prefs>().loadLearning();
    ASSERT_EQ(stored.reviews.size(), 2u);
    ASSERT_EQ(stored.items.size(), 2u);
    EXPECT_FALSE(stored.reviews[0].right);
    EXPECT_TRUE(stored.reviews[1].right);
    EXPECT_EQ(stored.items[0].mode, "questions");
    EXPECT_EQ(stored.items[0].front, "一");
    EXPECT_EQ(stored.items[0].back, "一答0") << "the item is the question and its right answer";
    EXPECT_EQ(stored.items[1].back, "二答1");
    EXPECT_EQ(stored.items[1].extra, "-二答0\n+二答1\n");
}

}  // namespace
}  // namespace zy

namespace zy {
namespace {

// A question about how a word is read says what its bank names instead, or nothing.
TEST_F(QuizPlay, AQuestionSpeaksWhatItsBankNamesInstead) {
    const char* bank = R"(<bank>
      <record><Question>「銀行」怎麼念？</Question><Speak>這個詞怎麼念？</Speak><Bonus>100</Bonus>
        <Answers><Answer correct="True" sound="">yínháng</Answer><Answer correct="False" sound="">yínxíng</Answer></Answers></record>
      <record><Question>「45」用中文怎麼說？</Question><Speak/><Bonus>200</Bonus>
        <Answers><Answer correct="True" sound="">四十五</Answer><Answer correct="False" sound="">五十四</Answer></Answers></record>
      <record><Question>哪一個是狗？</Question><Bonus>300</Bonus>
        <Answers><Answer correct="True" sound="">狗</Answer><Answer correct="False" sound="">貓</Answer></Answers></record>
    </bank>)";
    BankLoad loaded = loadBank(bank, rt.use<Resources>());
    ASSERT_TRUE(loaded.loaded());
    load(*loaded.questions);
    start();
    // The question is spoken once it has been answered.
    EXPECT_EQ(asked().question, "「銀行」怎麼念？");
    press(0);
    EXPECT_EQ(speech->spoken, (std::vector<std::string>{"這個詞怎麼念？"}));
    next();
    EXPECT_EQ(asked().question, "「45」用中文怎麼說？");
    press(0);
    EXPECT_EQ(speech->spoken, (std::vector<std::string>{"這個詞怎麼念？"})) << "an empty Speak says nothing";
    next();
    EXPECT_EQ(asked().question, "哪一個是狗？");
    press(0);
    EXPECT_EQ(speech->spoken, (std::vector<std::string>{"這個詞怎麼念？", "哪一個是狗？"}));
}

}  // namespace
}  // namespace zy
