/*
 * Tests the controller of a game in which the player swaps letters until they spell a word, by
 * building its whole scene in code and stepping the runtime frame by frame. A test edits `setup`,
 * calls start(), which builds the scene from it and runs one frame, then plays with click(),
 * swap(), solve() and next(). Results are read from the controller's fields, the scene's labels
 * and the services that record calls for speech, sound, ads and sharing. Time moves only when a
 * frame is run, so waits are counted in frames and must be run out before the next step. A test
 * that needs several scenes clears the world, changes `setup` and calls start() again, while the
 * recorders and stored scores carry on.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Binding.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/media/Animation.h"
#include "platform/media/AnimationClip.h"
#include "platform/media/AudioPlayer.h"
#include "platform/services/Ads.h"
#include "platform/services/AudioOut.h"
#include "platform/services/Prefs.h"
#include "platform/services/Random.h"
#include "platform/services/Share.h"
#include "platform/services/Speech.h"
#include "platform/ui/Button.h"
#include "platform/ui/GridLayout.h"
#include "platform/ui/Image.h"
#include "platform/ui/Input.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiSelection.h"
#include "scramble/JumbleGameController.h"
#include "scramble/JumbleWords.h"
#include "scramble/JumbleWordsWithHints.h"

namespace zy {
namespace {

// Counts writes, so "stores nothing" can be told from "stores the same value".
class CountingPrefs : public MemoryPrefs {
public:
    // Only float writes are counted. The base class still stores the value, so a score saved in
    // one game can be read back in the next.
    bool setFloat(std::string_view key, float value) override {
        ++writes;
        return MemoryPrefs::setFloat(key, value);
    }
    int writes = 0;
};

// What a test scene holds; the defaults make a complete scrambled-word scene.
struct SceneSetup {
    // Copied into the scene at each load, so the game's changes to its own list never reach this
    // one and the same setup can be loaded again.
    std::vector<WordWithHints> entries{{"你好", "hello", nullptr}};
    bool plainWords = false;  // a JumbleWords holder instead of JumbleWordsWithHints
    bool showHintAtStart = false;
    // Off by default, so entries of one size come up in list order and tests can name the word
    // they expect.
    bool randomize = false;
    float time = 60;
    int wordsPerLevel = 5;
    bool timerIcon = true;
    bool lettersGrid = true;
    bool letterTemplate = true;
    bool startCanvas = false;
    bool gameOverCanvas = true;
    bool victoryHighLabel = true;
    bool letterClips = true;
};

constexpr float kDt = 0.125f;  // exact in binary, so countdowns land on round values
// kSpawn and kCorrect become the lengths of the LetterSpawn and LetterCorrect clips, which set the
// game's waits. Both are whole multiples of kDt, 2 and 3 frames, and the helpers run one frame
// more to be past them.
constexpr float kSpawn = 0.25f;
constexpr float kCorrect = 0.375f;
const char* kScene = "LX_GameWord";

std::shared_ptr<AnimationClip> makeClip(const std::string& name, float length) {
    auto c = std::make_shared<AnimationClip>();
    c->name = name;
    c->length = length;
    // The curve holds scale.x at 1 from start to end, so a playing clip takes up time and can be
    // asked for by name, but leaves the object's scale as it was.
    c->curves.push_back({"", "scale.x", {{0, 1}, {length, 1}}});
    return c;
}

// Each test gets a new fixture, so recorders and stored scores start empty. Within one test they
// outlive rt.world().clear(), which lets a test compare several games, but also means that play
// counts add up across them.
class Scramble : public ::testing::Test {
protected:
    Runtime rt;
    FunctionSceneSource scenes;
    std::shared_ptr<CountingPrefs> prefs = std::make_shared<CountingPrefs>();
    std::shared_ptr<RecordingAds> ads = std::make_shared<RecordingAds>();
    std::shared_ptr<RecordingSpeech> speech = std::make_shared<RecordingSpeech>();
    std::shared_ptr<RecordingAudioOut> audio = std::make_shared<RecordingAudioOut>();
    std::shared_ptr<RecordingShare> share = std::make_shared<RecordingShare>();
    SceneSetup setup;

    // The pointers from here to imageHint are set by buildScene and belong to the scene last
    // loaded, so they must not be used between rt.world().clear() and the next start(). A part
    // that `setup` leaves out does not have its pointer reset: it stays null in a fresh fixture
    // and otherwise keeps the value from the scene before.
    JumbleGameController* ctl = nullptr;
    JumbleWordsWithHints* holder = nullptr;
    SceneObject *grid = nullptr, *tmpl = nullptr, *gameOver = nullptr, *victory = nullptr, *pause = nullptr;
    SceneObject *startPanel = nullptr, *question = nullptr, *hintButton = nullptr;
    Text *scoreText = nullptr, *timerText = nullptr, *textHint = nullptr, *hintLabel = nullptr;
    Image* imageHint = nullptr;

    std::shared_ptr<AudioClip> clip(const std::string& name) {
        auto c = std::make_shared<AudioClip>();
        c->name = name;
        c->length = 0.2f;
        return c;
    }

    static SceneObject* ui(World& w, const std::string& name, SceneObject* parent, Vec2 size) {
        SceneObject* o = w.create(name, parent);
        o->transform().setHasRect(true);
        o->transform().setSizeDelta(size);
        return o;
    }

    static SceneObject* label(World& w, const std::string& name, SceneObject* parent, Text** out = nullptr) {
        SceneObject* o = ui(w, name, parent, {100, 40});
        Text* t = o->add<Text>();
        // A label that still reads "template" later shows that the game never wrote to it.
        t->text = "template";
        if (out) *out = t;
        return o;
    }

    // The child names matter, because tests read these labels by path, such as
    // "ScoreTexts/TextScore". Without highLabel the panel has a score label but no high score
    // label, the case in which the victory stores nothing.
    static SceneObject* panel(World& w, const std::string& name, bool highLabel) {
        SceneObject* p = w.create(name);
        label(w, "TextTitle", p);
        SceneObject* texts = w.create("ScoreTexts", p);
        label(w, "TextScore", texts);
        if (highLabel) label(w, "TextHighScore", texts);
        return p;
    }

    // Runs inside the scene load, so the references at the end are filled before the first frame.
    // Object names and tags are part of the contract here: a missing "LettersGrid", for one, is
    // reported by name in the error log.
    void buildScene(World& w) {
        SceneObject* gc = w.create("GameController");
        gc->setTag("GameController");
        ctl = gc->add<JumbleGameController>();
        if (setup.plainWords) {
            // Plain words carry no hints, so only the word of each entry is used. `holder` is not
            // set in this branch and must not be read by a test that asks for plain words.
            auto* words = gc->add<JumbleWords>();
            for (auto& e : setup.entries) words->words.push_back(e.word);
        } else {
            holder = gc->add<JumbleWordsWithHints>();
            holder->showHintAtStart = setup.showHintAtStart;
            *holder->wordsWithHints = setup.entries;
        }

        SceneObject* canvas = w.create("Canvas");
        canvas->transform().setHasRect(true);
        canvas->transform().setAnchors({0, 0}, {1, 1});
        canvas->transform().setSizeDelta({0, 0});
        label(w, "ScoreText", canvas, &scoreText);
        label(w, "LevelText", canvas);
        if (setup.timerIcon) {
            SceneObject* icon = ui(w, "TimerIcon", canvas, {80, 80});
            ui(w, "Bar", icon, {80, 10})->add<Image>();
            label(w, "Text", icon, &timerText);
            label(w, "TimeBonusText", canvas);
        }
        ui(w, "Cursor", canvas, {20, 20});
        SceneObject* th = label(w, "TextHint", canvas, &textHint);
        SceneObject* ih = ui(w, "ImageHint", canvas, {200, 200});
        imageHint = ih->add<Image>();
        // Both hint objects get clips of the same names, so a test can ask either one whether
        // "HintIntro" is playing.
        for (SceneObject* h : {th, ih}) {
            auto* a = h->add<Animation>();
            a->playAutomatically = false;
            a->clips = {makeClip("HintIntro", 0.25f), makeClip("HintOutro", 0.25f)};
        }
        hintButton = ui(w, "ButtonHint", canvas, {200, 80});
        hintButton->add<Button>();
        label(w, "Text", hintButton, &hintLabel);

        if (setup.lettersGrid) {
            grid = ui(w, "LettersGrid", canvas, {600, 200});
            grid->add<GridLayout>()->cellSize = {100, 100};
            if (setup.letterTemplate) {
                tmpl = ui(w, "Letter", grid, {100, 100});
                auto* b = tmpl->add<Button>();
                // The letters are clones of this template, so they too begin with the button off.
                // The game turns them on after the spawn wait, and taps before that do nothing.
                b->setEnabled(false);
                // The binding is copied with each clone. passSelf makes it hand over the letter
                // that was tapped, which is how one binding on the template can serve every
                // letter.
                Binding pick;
                pick.target.reset(gc);
                pick.op = "SelectLetter";
                pick.passSelf = true;
                b->onClick.push_back(pick);
                if (setup.letterClips) {
                    auto* a = tmpl->add<Animation>();
                    a->playAutomatically = false;
                    // The first two lengths are the ones tests wait for: kSpawn until letters take
                    // picks, kCorrect until a solved word pauses the game.
                    a->clips = {makeClip("LetterSpawn", kSpawn), makeClip("LetterCorrect", kCorrect),
                                makeClip("LetterSelect", 0.25f), makeClip("LetterIdle", 0.25f)};
                }
                label(w, "Text", tmpl);
            }
        }

        question = ui(w, "QuestionPanel", canvas, {600, 100});
        for (const char* n : {"ButtonVoice", "ButtonShare", "ButtonNext"}) ui(w, n, question, {80, 80})->add<Button>();

        gameOver = panel(w, "GameOver", true);
        victory = panel(w, "Victory", setup.victoryHighLabel);
        pause = w.create("Pause");
        if (setup.startCanvas) {
            startPanel = w.create("Start");
            // Starts hidden, so a test that finds it active knows that the controller opened it.
            startPanel->setActive(false);
        }
        SceneObject* sound = w.create("Sound");
        sound->setTag("Sound");
        sound->add<AudioPlayer>();

        // The panel is built either way and only the reference is withheld, so `gameOver` stays
        // valid for tests even when the controller has no such canvas.
        if (setup.gameOverCanvas) ctl->gameOverCanvas.reset(gameOver);
        ctl->victoryCanvas.reset(victory);
        ctl->pauseCanvas.reset(pause);
        ctl->startCanvas.reset(startPanel);
        ctl->questionObject.reset(question);
        ctl->time = setup.time;
        ctl->wordsPerLevel = setup.wordsPerLevel;
        ctl->randomizeList = setup.randomize;
        ctl->interstitialAdUnitId = "unit-scramble";
        ctl->soundSelect = clip("select");
        ctl->soundSwap = clip("swap");
        ctl->soundCorrect = clip("correct");
        ctl->soundTimeUp = clip("timeup");
        ctl->soundGameOver = clip("gameover");
        ctl->soundVictory = clip("victory");
    }

    // Loads the scene and runs its first frame (start-up, one frame update, the scramble check).
    void start(uint64_t seed = 7) {
        // The recorders go in before the scene loads, because the controller already uses services
        // at start-up: the advertisement, for example, has been requested by the end of the first
        // frame.
        rt.setService<Prefs>(prefs);
        rt.setService<Ads>(ads);
        rt.setService<Speech>(speech);
        rt.setService<AudioOut>(audio);
        rt.setService<Share>(share);
        installInput(rt);
        // Seeded before the load, since the first scramble happens during start-up. The same seed
        // and setup give the same order of letters, which keeps failures repeatable.
        rt.use<Random>().seed(seed);
        // The builder captures the fixture, not a copy of `setup`, so it reads the values that
        // hold at load time. That is also why a reload made by the game itself refills `ctl` and
        // the other pointers.
        scenes.add(kScene, [this](World& w) { buildScene(w); });
        scenes.add("LX_StartMenu", [](World& w) { w.create("Menu"); });
        rt.world().setSceneSource(&scenes);
        // A fatal assertion leaves only the function it stands in. The test goes on after a failed
        // start(), and the same holds for swap() and solve().
        ASSERT_TRUE(rt.world().loadSceneNow(kScene));
        rt.frame(kDt);
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) rt.frame(kDt);
    }
    // Past the spawn wait: the letters take picks.
    void settle() { frames(static_cast<int>(kSpawn / kDt) + 1); }

    Input& input() { return rt.use<Input>(); }

    int plays(const std::string& clipName) const {
        int n = 0;
        // Each match adds 1. The whole recording is searched, so the result is the total since the
        // test began and not since the last call.
        for (auto& e : audio->eventsOf(RecordingAudioOut::Call::Play)) n += e.clip == clipName;
        return n;
    }

    static std::string textOf(SceneObject* o, const char* child) {
        SceneObject* c = o->findChild(child);
        return c && c->get<Text>() ? c->get<Text>()->text : "<none>";
    }

    // The letters in play, in sibling order, which is the order they are read in. The hidden
    // template is left out, and so are the previous question's letters, which wait for destruction
    // until the frame ends. A swap changes the order, so a list fetched earlier keeps the old
    // positions.
    std::vector<SceneObject*> letters() const {
        std::vector<SceneObject*> out;
        for (SceneObject* c : grid->children())
            if (c->activeSelf() && !c->destroyPending()) out.push_back(c);
        return out;
    }
    std::vector<std::string> labels() const {
        std::vector<std::string> out;
        for (SceneObject* l : letters()) out.push_back(textOf(l, "Text"));
        return out;
    }
    std::string reading() const {
        std::string s;
        for (auto& l : labels()) s += l;
        return s;
    }

    static void click(SceneObject* o) { o->get<Button>()->click(); }

    // Taps two letters and runs frames until the swap and its word check are over.
    void swap(SceneObject* a, SceneObject* b) {
        click(a);
        click(b);
        // The swap needs 20 fixed steps of 0.02 s, or 0.4 s, which is about four frames here. The
        // bound of 100 frames turns a swap that never ends into a failure instead of a hang.
        for (int i = 0; i < 100 && ctl->isSwapping; ++i) frames(1);
        ASSERT_FALSE(ctl->isSwapping);
    }

    // Swaps letters into the order of `pieces` (one per letter). A question that begins in its solved
    // order is unsolved first, so that a swap always ends it.
    void solve(const std::vector<std::string>& pieces) {
        // A word check follows only a swap, so letters already in order would never be noticed.
        // For equal characters, such as "謝謝", this first swap already solves the word and the loop
        // below finds nothing left to do.
        if (labels() == pieces && letters().size() > 1) swap(letters()[0], letters()[1]);
        // Places one position after another and never touches those already done. With "三一二" and
        // the target "一二三", the first round swaps 三 and 一 to give "一三二", and the second swaps 三
        // and 二. With repeated characters the nearest match to the right is taken.
        for (size_t i = 0; i < pieces.size(); ++i) {
            std::vector<SceneObject*> ls = letters();
            ASSERT_EQ(ls.size(), pieces.size());
            if (textOf(ls[i], "Text") == pieces[i]) continue;
            size_t j = i + 1;
            while (j < ls.size() && textOf(ls[j], "Text") != pieces[i]) ++j;
            ASSERT_LT(j, ls.size()) << "no letter " << pieces[i];
            swap(ls[i], ls[j]);
        }
    }

    // Waits out the word check's pause-in, then goes on.
    void next() {
        // Waits 0.375 / 0.125 + 1 = 4 frames, so the pause after a solved word has come before the
        // game goes on. The single frame after NextQuestion() lets the old letters be destroyed,
        // and settle() then brings the new ones to the point where they take picks.
        frames(static_cast<int>(kCorrect / kDt) + 1);
        ctl->NextQuestion();
        frames(1);
        settle();
    }

    // Looks at the runtime's clock, while ctl->isPaused is the controller's own flag. Tests check
    // both where the two have to agree.
    bool paused() { return rt.clock().timeScale() == 0; }

    // Runs frames until pred holds (at most `limit`); returns how many ran.
    template <class Pred>
    int runUntil(Pred pred, int limit = 400) {
        int n = 0;
        while (!pred() && n < limit) {
            frames(1);
            ++n;
        }
        EXPECT_TRUE(pred()) << "not reached in " << limit << " frames";
        return n;
    }
};

// Takes its argument by value, so the caller's list keeps its order. Used where the right letters
// are expected but their scrambled order is not fixed.
std::vector<std::string> sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// ---- start-up ----

TEST_F(Scramble, EntryAnalysisFindsSmallestSizeAndLongestLength) {
    struct Case {
        const char* name;
        std::vector<std::string> entries;
        int lettersCount, longest;
    };
    // An entry with spaces has its words as its size, one without has its characters. "今天 天氣 很 好"
    // is 4 words and 9 characters with spaces, so the second case gives a smallest size of 3, from
    // "我 很 好", and a longest of 9. Empty entries are passed over, which leaves the starting values
    // 10000 and 0.
    const Case cases[] = {
        // A sentence of three words counts five characters (spaces included) towards the longest.
        {"mixed", {"一", "你好", "我 愛 你", ""}, 1, 5},
        {"sentences only", {"我 很 好", "今天 天氣 很 好", "我們 去 公園 吧"}, 3, 9},
        {"sentence longer in words than characters", {"一 二 三 四 五 六"}, 6, 11},
        {"all empty", {"", ""}, 10000, 0},
        {"beyond the basic plane counts two units", {"𠮷野家"}, 4, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setup.entries.clear();
        for (auto& e : c.entries) setup.entries.push_back({e, "", nullptr});
        // Drops the scene of the previous case. It does no harm in the first round, when the world
        // is still empty.
        rt.world().clear();
        start();
        EXPECT_EQ(ctl->lettersCount, c.lettersCount);
        EXPECT_EQ(ctl->longestWordLength, c.longest);
    }
}

TEST_F(Scramble, StartUpPreparesLabelsPanelsAndAdvertisement) {
    start();
    EXPECT_EQ(scoreText->text, "0");
    EXPECT_EQ(hintLabel->text, "Hint (-15s)");
    for (SceneObject* p : {gameOver, victory, pause}) EXPECT_FALSE(p->activeSelf()) << p->name();
    EXPECT_FALSE(tmpl->activeSelf());
    ASSERT_EQ(ads->interstitials.size(), 1u);
    auto& ad = ads->interstitials.begin()->second;
    EXPECT_EQ(ad.adUnitId, "unit-scramble");
    EXPECT_EQ(ad.lastRequest.extras, (std::vector<std::pair<std::string, std::string>>{{"max_ad_content_rating", "T"}}));
    // The question panel's buttons wait for a solved question; the bonus label is never shown.
    for (SceneObject* b : question->children()) EXPECT_FALSE(b->activeSelf()) << b->name();
    EXPECT_EQ(rt.world().find("TimeBonusText"), nullptr);
}

TEST_F(Scramble, EmptyListLeavesNoLettersAndAFullTimer) {
    setup.entries.clear();
    start();
    // One second of game time, enough for a running timer to move from 60 to 59.
    frames(8);
    EXPECT_EQ(hintLabel->text, "Hint (-15s)");
    EXPECT_TRUE(letters().empty());
    EXPECT_FALSE(ctl->timeRunning);
    EXPECT_EQ(timerText->text, "60");
}

TEST_F(Scramble, MissingGridOrTemplateLogsOneErrorAndTheRestWorks) {
    for (bool withGrid : {false, true}) {
        SCOPED_TRACE(withGrid ? "grid without template" : "no grid");
        rt.world().clear();
        setup.lettersGrid = withGrid;
        setup.letterTemplate = false;
        // Made anew in each round and before the scene loads, so the count covers this scene's
        // start-up and the eight frames after it, and nothing from the other round.
        LogCapture log;
        start();
        frames(8);
        EXPECT_EQ(log.count(LogLevel::Error), 1);
        EXPECT_TRUE(log.contains(withGrid ? "LettersGrid/Letter" : "LettersGrid"));
        EXPECT_FALSE(ctl->timeRunning);
        EXPECT_EQ(timerText->text, "60");
        EXPECT_EQ(hintLabel->text, "Hint (-15s)");
        // The pause menu does not need the board, so it serves as proof that the controller still
        // handles input after the logged error.
        input().pressButton("Cancel");
        frames(1);
        input().releaseButton("Cancel");
        EXPECT_TRUE(ctl->isPaused);
        EXPECT_TRUE(pause->activeSelf());
        ctl->Unpause();
        frames(1);
    }
}

// The clock never runs while the start panel hides the board: resumed by a binding it still waits,
// and the pause key acts as the panel's start button.
TEST_F(Scramble, StartPanelHoldsTheClockUntilTheGameStarts) {
    setup.startCanvas = true;
    start();
    EXPECT_TRUE(startPanel->activeSelf());
    EXPECT_TRUE(ctl->isPaused);
    frames(8);
    EXPECT_FLOAT_EQ(ctl->timeLeft, 60);
    // Resuming here must not start the countdown. settle() runs 3 frames, so a clock let loose
    // behind the panel would show 59.625 or more below 60.
    ctl->Unpause();
    settle();
    EXPECT_FLOAT_EQ(ctl->timeLeft, 60) << "no clock behind the start panel";
    ctl->Pause(false);
    input().pressButton("Cancel");
    frames(1);
    input().releaseButton("Cancel");
    EXPECT_FALSE(ctl->isPaused);
    EXPECT_FALSE(startPanel->activeSelf());
    EXPECT_FALSE(pause->activeSelf());
    settle();
    EXPECT_LT(ctl->timeLeft, 60);
}

// A solved word waits paused: the pause key opens the menu, and resuming from it leaves the word
// waiting with its clock still, until the player goes on.
TEST_F(Scramble, ASolvedWordKeepsItsClockStillThroughThePauseMenu) {
    setup.entries = {{"你好", "", nullptr}, {"再見", "", nullptr}};
    start();
    settle();
    const std::string first = ctl->currentWord;
    solve(first == "你好" ? std::vector<std::string>{"你", "好"} : std::vector<std::string>{"再", "見"});
    frames(static_cast<int>(kCorrect / kDt) + 1);
    ASSERT_TRUE(paused());
    // Taken after the pause has set in, so that any later change comes from the menu and not from
    // the frames of the wait.
    const float left = ctl->timeLeft;
    input().pressButton("Cancel");
    frames(1);
    input().releaseButton("Cancel");
    EXPECT_TRUE(pause->activeSelf());
    ctl->Unpause();
    // 60 frames would take 7.5 s off the clock if leaving the menu also set the solved word's time
    // running.
    frames(60);
    EXPECT_FALSE(pause->activeSelf());
    EXPECT_TRUE(paused());
    EXPECT_FLOAT_EQ(ctl->timeLeft, left);
    ctl->NextQuestion();
    frames(1);
    settle();
    EXPECT_FALSE(paused());
    EXPECT_LT(ctl->timeLeft, left);
    EXPECT_NE(ctl->currentWord, first);
}

// Going on before the solved word's pause comes must not leave the next word paused.
TEST_F(Scramble, GoingOnAtOnceLeavesTheNextWordRunning) {
    setup.entries = {{"你好", "", nullptr}, {"再見", "", nullptr}};
    start();
    settle();
    const std::string first = ctl->currentWord;
    solve(first == "你好" ? std::vector<std::string>{"你", "好"} : std::vector<std::string>{"再", "見"});
    // One frame is less than the 0.375 s until the pause, so NextQuestion() comes while that pause
    // is still due. The four frames after it reach the moment at which a pause left over from the
    // old word would strike.
    frames(1);
    ctl->NextQuestion();
    frames(static_cast<int>(kCorrect / kDt) + 1);
    settle();
    EXPECT_FALSE(paused());
    EXPECT_FALSE(ctl->isPaused);
}

// ---- question set-up ----

TEST_F(Scramble, LettersPerCharacterOrPerWordAndTheCellSize) {
    struct Case {
        const char* name;
        std::vector<std::string> entries;  // the first one of the smallest size is played
        std::vector<std::string> letters;
        std::string currentWord;
        Vec2 cell;
    };
    // A sentence's cells are as wide as its characters without spaces × 30 / its letters, and 60
    // high: 6 × 30 / 3 = 60, and 2 × 30 / 3 = 20 with the empty letter counted. Words without
    // spaces keep the grid's 100 × 100. In the fifth case the sentence has size 4 and the word
    // size 3, so the word is played, and looking at the sentence first must not have changed the
    // cells.
    const Case cases[] = {
        {"word", {"你好"}, {"你", "好"}, "你好", {100, 100}},
        {"sentence of 2, 2 and 2 characters", {"今天 天氣 很好"}, {"今天", "天氣", "很好"}, "今天天氣很好", {60, 60}},
        // 9 characters × 30 / 7 words: the remainder is dropped.
        {"cell width rounds down", {"一 二 三 四 五 六七 八九"}, {"一", "二", "三", "四", "五", "六七", "八九"}, "一二三四五六七八九", {38, 60}},
        {"two spaces in a row", {"我  愛"}, {"我", "", "愛"}, "我愛", {20, 60}},
        {"a sentence examined first", {"我 很 愛 你", "謝謝你"}, {"你", "謝", "謝"}, "謝謝你", {100, 100}},
        {"no half characters", {"𠮷野家"}, {"𠮷", "野", "家"}, "𠮷野家", {100, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setup.entries.clear();
        for (auto& e : c.entries) setup.entries.push_back({e, "", nullptr});
        rt.world().clear();
        start();
        // Compared in sorted order because the letters are scrambled. currentWord is the answer
        // with its spaces removed.
        EXPECT_EQ(sorted(labels()), sorted(c.letters));
        EXPECT_EQ(ctl->currentWord, c.currentWord);
        EXPECT_EQ(grid->get<GridLayout>()->cellSize, c.cell);
        EXPECT_TRUE(ctl->timeRunning);
        for (SceneObject* l : letters()) {
            EXPECT_EQ(l->name(), "Letter(Clone)");
            EXPECT_FALSE(l->get<Button>()->enabled()) << "picks before the spawn wait";
        }
        settle();
        for (SceneObject* l : letters()) EXPECT_TRUE(l->get<Button>()->enabled());
        // Once the letters take picks, the first of them holds the UI selection, so play can go on
        // from the keyboard or a controller.
        EXPECT_EQ(rt.use<UiSelection>().selected(), letters().empty() ? nullptr : letters().front());
    }
}

// Both entries have size 2, so the sentence comes first by list order and sets 4 × 30 / 2 = 60. A
// word without spaces does not set the cell size itself and inherits whatever the question before
// it left.
TEST_F(Scramble, WordAfterASentenceKeepsTheSentencesCellSize) {
    setup.entries = {{"今天 天氣", "", nullptr}, {"謝謝", "", nullptr}};
    start();
    EXPECT_EQ(grid->get<GridLayout>()->cellSize, (Vec2{60, 60}));
    settle();
    solve({"今天", "天氣"});
    next();
    EXPECT_EQ(ctl->currentWord, "謝謝");
    EXPECT_EQ(grid->get<GridLayout>()->cellSize, (Vec2{60, 60}));
}

// A scramble that spells the answer has its first child moved to the end, so that no question of
// distinct characters begins solved; the check of a later question must not read the previous
// question's letters, which stay until the end of the frame. Equal characters cannot start unsolved,
// and then the first swap solves.
TEST_F(Scramble, NoQuestionOfDistinctCharactersBeginsSolved) {
    setup.entries = {{"再見", "", nullptr}, {"你好", "", nullptr}, {"謝謝", "", nullptr}};
    // Shows that some seeds really reach the case under test. If the scramble leaves 再, template,
    // 見, moving the first child to the end gives template, 見, 再, with the template in front. If
    // the template stood last, it would not end up first, so this counts some of the moves and not
    // all of them.
    int inOrderBeforeTheCheck = 0;
    for (uint64_t seed = 1; seed <= 30; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        rt.world().clear();
        start(seed);
        for (const std::string answer : {"再見", "你好"}) {
            ASSERT_EQ(ctl->currentWord, answer);
            EXPECT_NE(reading(), answer);
            // The scramble cannot leave the template first; only the move after an in-order scramble does.
            inOrderBeforeTheCheck += grid->children().front() == tmpl;
            settle();
            solve(answer == "再見" ? std::vector<std::string>{"再", "見"} : std::vector<std::string>{"你", "好"});
            next();
        }
        ASSERT_EQ(ctl->currentWord, "謝謝");
        EXPECT_EQ(reading(), "謝謝");
        swap(letters()[0], letters()[1]);
        // Three solved words at 100 points each. The third came from swapping two equal letters,
        // so a swap that changes nothing visible is still checked.
        EXPECT_FLOAT_EQ(ctl->score, 300);
    }
    // Without at least one such scramble in the 30 seeds, the checks above would pass without ever
    // using the move.
    EXPECT_GT(inOrderBeforeTheCheck, 0);
}

TEST_F(Scramble, HintsAtStartOrBehindTheHintButton) {
    auto sprite = std::make_shared<Sprite>();
    sprite->name = "狗";
    struct Case {
        const char* name;
        bool atStart;
        WordWithHints entry;
        bool textShown, imageShown;
    };
    const Case cases[] = {
        {"both hints at start", true, {"小狗", "一種動物", sprite}, true, true},
        {"text hint behind the button", false, {"小狗", "一種動物", nullptr}, false, false},
        {"image hint behind the button", false, {"小狗", "", sprite}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setup.entries = {c.entry};
        setup.showHintAtStart = c.atStart;
        rt.world().clear();
        start();
        EXPECT_EQ(textHint->object().activeSelf(), c.textShown);
        EXPECT_EQ(imageHint->object().activeSelf(), c.imageShown);
        EXPECT_TRUE(hintButton->activeSelf());
        if (!c.entry.textHint.empty()) {
            EXPECT_EQ(textHint->text, c.entry.textHint);
            EXPECT_TRUE(textHint->object().get<Animation>()->isPlaying("HintIntro"));
        }
        if (c.entry.imageHint) {
            EXPECT_EQ(imageHint->sprite, sprite);
        }
        // The loss is 1 when hints are open from the start and 0.5 when they wait behind the
        // button, whatever kind of hint the entry has.
        EXPECT_FLOAT_EQ(ctl->hintBonusLoss, c.atStart ? 1.0f : 0.5f);
    }
}

TEST_F(Scramble, HolderListIsSharedAndPlainWordsMakeEntries) {
    setup.entries = {{"你好", "", nullptr}, {"再見", "", nullptr}};
    start();
    // Compares the pointers, so it proves that controller and holder use one list and not two
    // equal ones.
    EXPECT_EQ(ctl->wordsWithHints, holder->wordsWithHints);
    // An entry is used up by emptying its word in the shared list when it is dealt. This is why
    // the plain-word half below checks entry 1: entry 0 is already blank after start().
    EXPECT_EQ((*holder->wordsWithHints)[0].word, "");
    EXPECT_EQ((*holder->wordsWithHints)[1].word, "再見");

    rt.world().clear();
    setup.plainWords = true;
    setup.entries = {{"你 好", "", nullptr}, {"再見", "", nullptr}};
    start();
    ASSERT_EQ(ctl->wordsWithHints->size(), 2u);
    EXPECT_EQ((*ctl->wordsWithHints)[1].word, "再見");
    EXPECT_TRUE((*ctl->wordsWithHints)[1].textHint.empty());
    EXPECT_EQ(ctl->currentWord, "你好");
}

// ---- picks, swaps, word check ----

TEST_F(Scramble, PicksSelectTakeBackAndIgnoreWhileSwapping) {
    setup.entries = {{"一二三", "", nullptr}};
    start();
    auto ls = letters();
    click(ls[0]);  // before the spawn wait the buttons are off
    EXPECT_FALSE(ctl->letterCurrent);
    settle();
    ls = letters();
    const Vec3 before = ls[0]->transform().position();
    // Tapping one letter twice takes the pick back. Both taps play the select sound, and the
    // letter must not start a swap with itself, which the unchanged position two frames later
    // confirms.
    click(ls[0]);
    EXPECT_EQ(ctl->letterCurrent.get(), ls[0]);
    EXPECT_TRUE(ls[0]->get<Animation>()->isPlaying("LetterSelect"));
    click(ls[0]);
    EXPECT_FALSE(ctl->letterCurrent);
    EXPECT_TRUE(ls[0]->get<Animation>()->isPlaying("LetterIdle"));
    EXPECT_EQ(plays("select"), 2);
    EXPECT_EQ(plays("swap"), 0);
    frames(2);
    EXPECT_EQ(ls[0]->transform().position(), before);

    click(ls[0]);
    click(ls[1]);
    EXPECT_TRUE(ctl->isSwapping);
    EXPECT_EQ(plays("swap"), 1);
    EXPECT_EQ(plays("select"), 4);
    // The third tap makes no sound and leaves the first pick in place until the swap is over.
    click(ls[2]);  // a third tap during the swap
    EXPECT_EQ(plays("select"), 4);
    EXPECT_EQ(ctl->letterCurrent.get(), ls[0]);
}

TEST_F(Scramble, SwapMovesOverTwentyFixedStepsThenExchangesSiblings) {
    setup.entries = {{"一二三", "", nullptr}};
    start();
    settle();
    auto ls = letters();
    SceneObject *a = ls[0], *b = ls[2];
    const Vec3 a0 = a->transform().position(), b0 = b->transform().position();
    // Letters on the same spot would make every position check below pass without any movement.
    ASSERT_NE(a0.x, b0.x);
    // Indexes count the hidden template among the siblings, so they can differ from positions in
    // `ls`. They are kept here to be compared crosswise after the swap.
    const int ia = a->siblingIndex(), ib = b->siblingIndex();
    click(a);
    click(b);
    // One fixed step of 0.02 s a frame; each closes a fifth of what is left.
    for (int k = 1; k <= 19; ++k) {
        rt.frame(0.02f);
        // The rest of the way after k steps is 0.8^k: 0.8 after the first, 0.64 after the second
        // and about 0.014 after the nineteenth. Since the letters never quite arrive, the
        // twentieth step ends the swap by exchanging the siblings.
        const float left = std::pow(0.8f, static_cast<float>(k));
        EXPECT_NEAR(a->transform().position().x, b0.x + (a0.x - b0.x) * left, 0.01f) << "step " << k;
        EXPECT_NEAR(b->transform().position().x, a0.x + (b0.x - a0.x) * left, 0.01f) << "step " << k;
        EXPECT_TRUE(ctl->isSwapping);
    }
    rt.frame(0.02f);
    EXPECT_FALSE(ctl->isSwapping);
    EXPECT_FALSE(ctl->letterCurrent);
    EXPECT_EQ(a->siblingIndex(), ib);
    EXPECT_EQ(b->siblingIndex(), ia);
    // The grid settles both into their new cells.
    frames(1);
    EXPECT_EQ(a->transform().position(), b0);
    EXPECT_EQ(b->transform().position(), a0);
}

TEST_F(Scramble, SolvedWordSpeaksScoresAndPausesUntilNextQuestion) {
    setup.entries = {{"一二三", "", nullptr}, {"四五六", "", nullptr}};
    start();
    settle();
    const auto queuedBefore = speech->queued;
    // A wrong order leaves everything as it was but the order.
    auto ls = letters();
    // Picks a swap that cannot solve the word. From "二一三" the first two letters would give the
    // answer, so the outer two are swapped to give "三一二". From "三二一" the outer two would solve it,
    // so the first two are swapped instead.
    if (reading() == "二一三" || reading() == "一三二")
        swap(ls[0], ls[2]);
    else
        swap(ls[0], ls[1]);
    ASSERT_NE(reading(), "一二三");
    EXPECT_FLOAT_EQ(ctl->score, 0);
    EXPECT_EQ(plays("correct"), 0);
    EXPECT_FALSE(question->findChild("ButtonNext")->activeSelf());
    EXPECT_TRUE(letters()[0]->get<Button>()->enabled());
    solve({"一", "二", "三"});
    EXPECT_FLOAT_EQ(ctl->score, 100);
    EXPECT_EQ(speech->queued, std::vector<std::string>{"一二三"});
    // The order matters: speech still running is stopped before the new word is queued, so words
    // do not pile up.
    EXPECT_EQ(speech->calls.back(), "queue 一二三");
    EXPECT_EQ(speech->calls[speech->calls.size() - 2], "stop");
    EXPECT_EQ(plays("correct"), 2);
    for (SceneObject* b : question->children()) EXPECT_TRUE(b->activeSelf()) << b->name();
    EXPECT_FALSE(hintButton->activeSelf());
    for (SceneObject* l : letters()) {
        EXPECT_FALSE(l->get<Button>()->enabled());
        EXPECT_TRUE(l->get<Animation>()->isPlaying("LetterCorrect"));
    }
    // The word is scored and spoken at once, but the game pauses only after the LetterCorrect
    // clip, 0.375 s later, so that the clip can play.
    EXPECT_FALSE(paused());
    frames(static_cast<int>(kCorrect / kDt) + 1);
    EXPECT_TRUE(paused());
    EXPECT_TRUE(ctl->isPaused);

    // The timer stands still; the pause key opens the menu and leaves the word waiting.
    const float left = ctl->timeLeft;
    frames(8);
    EXPECT_FLOAT_EQ(ctl->timeLeft, left);
    click(letters()[0]);
    EXPECT_FALSE(ctl->letterCurrent);
    input().pressButton("Cancel");
    frames(2);
    EXPECT_TRUE(ctl->isPaused);
    EXPECT_TRUE(pause->activeSelf());
    EXPECT_FLOAT_EQ(ctl->timeLeft, left);
    ctl->Unpause();
    EXPECT_TRUE(question->findChild("ButtonNext")->activeSelf());
    EXPECT_EQ(ctl->wordsCount, 1);

    ctl->NextQuestion();
    // Checked without running a frame: NextQuestion() itself ends the pause, hides the question
    // buttons and brings back the hint button.
    EXPECT_FALSE(paused());
    for (SceneObject* b : question->children()) EXPECT_FALSE(b->activeSelf()) << b->name();
    EXPECT_TRUE(hintButton->activeSelf());
    EXPECT_FALSE(tmpl->activeSelf());
    EXPECT_EQ(ctl->wordsCount, 2);
    frames(1);
    EXPECT_EQ(sorted(labels()), sorted({"四", "五", "六"}));
    // Three new letters and the template. childCount() also counts objects waiting for
    // destruction, so this holds only after a frame has removed the old letters.
    EXPECT_EQ(grid->childCount(), 4u);
}

TEST_F(Scramble, EmptyLetterMakesTheSentenceUnsolvable) {
    setup.entries = {{"我  愛", "", nullptr}};
    start();
    settle();
    solve({"我", "", "愛"});
    // Makes sure that a swap, and with it a word check, took place. Otherwise the score of 0 would
    // prove nothing.
    ASSERT_GT(plays("swap"), 0);
    EXPECT_EQ(reading(), "我愛");  // the empty letter reads as nothing here, as a space to the game
    EXPECT_FLOAT_EQ(ctl->score, 0);
    EXPECT_TRUE(speech->queued.empty());
    EXPECT_FALSE(question->findChild("ButtonNext")->activeSelf());
}

TEST_F(Scramble, PronounceAndShareWhilePaused) {
    setup.entries = {{"我 愛 你", "", nullptr}};
    start();
    settle();
    solve({"我", "愛", "你"});
    frames(static_cast<int>(kCorrect / kDt) + 1);
    ASSERT_TRUE(paused());
    // Drops the calls made when the word was solved, so the list below holds only what Pronounce()
    // does.
    speech->calls.clear();
    ctl->Pronounce();
    EXPECT_EQ(speech->calls, (std::vector<std::string>{"stop", "queue 我愛你"}));
    ctl->shareScreenShot();
    // The capture is made during the next frame and not inside the call. It has to work at time
    // scale 0, because the share button is shown while the solved word waits paused.
    EXPECT_TRUE(share->captures.empty());
    frames(1);
    ASSERT_EQ(share->captures.size(), 1u);
    EXPECT_EQ(share->captures[0].fileName, "screenshot");
    ASSERT_EQ(share->shares.size(), 1u);
    EXPECT_EQ(share->shares[0].fileName, "screenshot");
    EXPECT_EQ(share->shares[0].message, "");
    EXPECT_EQ(share->shares[0].subject, "");
    EXPECT_TRUE(question->findChild("ButtonShare")->activeSelf());
}

// ---- levels and endings ----

TEST_F(Scramble, EarlyLevelUpThenVictoryWhenNoEntryOfTheSizeIsLeft) {
    // The sizes are mixed on purpose: the sentence has size 3 and must wait until the
    // two-character entries before and after it have been played.
    setup.entries = {{"你好", "", nullptr}, {"我 愛 你", "", nullptr}, {"再見", "", nullptr},
                    {"學校", "", nullptr}, {"四個字的", "", nullptr}};
    start();
    struct Question {
        std::vector<std::string> pieces;
        int level;
    };
    // List order within a size; three two-character entries end level 1 early (5 per level).
    const Question questions[] = {{{"你", "好"}, 1}, {{"再", "見"}, 1}, {{"學", "校"}, 1},
                                  {{"我", "愛", "你"}, 2}, {{"四", "個", "字", "的"}, 3}};
    for (const Question& q : questions) {
        SCOPED_TRACE(q.pieces.front());
        // The wait for enabled buttons covers the spawn time of each question, however many frames
        // the search and level change before it took.
        runUntil([&] { return ctl->timeRunning && !letters().empty() && letters()[0]->get<Button>()->enabled(); });
        ASSERT_EQ(ctl->currentLevel, q.level);
        ASSERT_EQ(ctl->lettersCount, q.level + 1);
        solve(q.pieces);
        frames(static_cast<int>(kCorrect / kDt) + 1);
        const float before = ctl->timeLeft;
        const int level = ctl->currentLevel;
        ctl->NextQuestion();
        // Only the last two-character entry, questions[2], ends its level. After the first two the
        // next question follows at once, so there is no level change to check.
        if (q.pieces.size() == 2 && &q != &questions[2]) continue;
        // The search finds nothing of this size, waits out the spawn time, then levels up.
        const int ran = runUntil([&] { return ctl->currentLevel == level + 1 || ctl->isGameOver; });
        EXPECT_EQ(ctl->wordsCount, 1);
        if (!ctl->isGameOver) {
            // The bonus is 5 s × the level just finished, so 5 s after level 1 and 10 s after
            // level 2. The clock keeps running during the search, which takes off 0.125 s for each
            // frame waited.
            EXPECT_FLOAT_EQ(ctl->timeLeft, before + ctl->timeBonusPerLevel * static_cast<float>(level) -
                                               kDt * static_cast<float>(ran));
        }
    }
    // Level 4 starts with no entry of five: victory.
    runUntil([&] { return victory->activeSelf(); });
    EXPECT_EQ(ctl->currentLevel, 4);
    EXPECT_FALSE(ctl->timeRunning);
    EXPECT_TRUE(ctl->isGameOver);
    EXPECT_EQ(textOf(victory, "TextTitle"), "完成了") << "500 of the 600 points that open level 2";
    EXPECT_EQ(textOf(victory, "ScoreTexts/TextScore"), "分數 500");
    EXPECT_EQ(textOf(victory, "ScoreTexts/TextHighScore"), "最高得分 500");
    EXPECT_FLOAT_EQ(prefs->getFloat("LX_GameWordHighScore", 0), 500);
    EXPECT_EQ(plays("victory"), 1);
}

// The quota of two words is reached although a third entry of the size remains. The level then
// ends inside NextQuestion(), without the wait that an exhausted size needs, and the leftover
// entry is not dealt.
TEST_F(Scramble, FullLevelEndsAfterWordsPerLevelWithTheLevelBonus) {
    setup.wordsPerLevel = 2;
    setup.entries = {{"一二", "", nullptr}, {"三四", "", nullptr}, {"五六", "", nullptr}, {"七八九", "", nullptr}};
    start();
    settle();
    solve({"一", "二"});
    next();
    solve({"三", "四"});
    frames(static_cast<int>(kCorrect / kDt) + 1);
    const float before = ctl->timeLeft;
    ctl->NextQuestion();
    EXPECT_FLOAT_EQ(ctl->timeLeft, before + 5);  // at once: 5 s × level 1
    frames(1);
    EXPECT_EQ(ctl->currentLevel, 2);
    EXPECT_EQ(ctl->currentWord, "七八九");  // "五六" is left over and never played
}

TEST_F(Scramble, HintCostsFifteenSecondsAndGivesTheAnswer) {
    setup.entries = {{"小狗", "一種動物", nullptr}, {"小貓", "另一種動物", nullptr}};
    start();
    settle();
    ASSERT_FALSE(textHint->object().activeSelf());
    ASSERT_TRUE(hintButton->activeSelf());
    const float before = ctl->timeLeft;
    click(hintButton);
    // The cost is taken inside the click, before any frame is run, so the difference is exactly 15
    // s.
    EXPECT_FLOAT_EQ(ctl->timeLeft, before - 15);
    EXPECT_EQ(textHint->text, "一種動物 = 小狗");
    EXPECT_TRUE(textHint->object().activeSelf());  // bought, so shown
    EXPECT_TRUE(textHint->object().get<Animation>()->isPlaying("HintIntro"));
    EXPECT_FALSE(imageHint->object().activeSelf());  // this entry has no picture
    EXPECT_FALSE(hintButton->activeSelf());
    solve({"小", "狗"});
    EXPECT_FLOAT_EQ(ctl->score, 100) << "a bought hint does not cost points";
    // Solving the word must not bring the button back. It returns with the next question, which
    // has a hint that is not yet bought.
    EXPECT_FALSE(hintButton->activeSelf());
    next();
    EXPECT_TRUE(hintButton->activeSelf());
    EXPECT_FALSE(textHint->object().activeSelf());
    EXPECT_EQ(textHint->text, "另一種動物");
}

TEST_F(Scramble, TimeUpShowsTheAnswerAndTheGameOverPanelTwoSecondsLater) {
    setup.entries = {{"小狗", "一種動物", nullptr}};
    setup.time = 10;
    start();
    // The countdown takes 10 / 0.125 = 80 frames. The check inside the loop shows that the game
    // does not end while time is left.
    while (ctl->timeLeft > 0) {
        EXPECT_FALSE(ctl->isGameOver);
        frames(1);
    }
    EXPECT_TRUE(ctl->isGameOver);
    EXPECT_EQ(textHint->text, "Hint: 小狗");
    EXPECT_EQ(plays("timeup"), 1);
    // Two seconds are 16 frames, so the panel must still be hidden after 15 and open on the next
    // one.
    frames(15);
    EXPECT_FALSE(gameOver->activeSelf());
    frames(1);
    EXPECT_TRUE(gameOver->activeSelf());
    EXPECT_EQ(textOf(gameOver, "TextTitle"), "遊戲結束");
    EXPECT_EQ(textOf(gameOver, "ScoreTexts/TextScore"), "分數 0");
    EXPECT_EQ(plays("timeup"), 1);
    EXPECT_EQ(plays("gameover"), 1);
    // The advertisement loaded at start-up is shown when the panel opens.
    auto& ad = ads->interstitials.begin()->second;
    EXPECT_EQ(ad.shows, 1);
    // Taps are ignored; the confirm key reloads the scene.
    click(letters()[0]);
    EXPECT_FALSE(ctl->letterCurrent);
    input().pressButton("Submit");
    frames(2);
    EXPECT_EQ(rt.world().activeSceneName(), kScene);
    // The reload ran buildScene again, so `ctl` now points to the new controller. The cleared flag
    // shows that a fresh game has begun.
    EXPECT_FALSE(ctl->isGameOver);
}

TEST_F(Scramble, HintAtTwelveSecondsEndsTheGameAtTheNextFrame) {
    setup.entries = {{"小狗", "一種動物", nullptr}};
    setup.time = 12;
    start();
    ASSERT_FLOAT_EQ(ctl->timeLeft, 12);
    click(hintButton);
    // 12 − 15 = −3. The click only lowers the time and does not test for the end. The next frame's
    // update does, and it must accept a value below zero as well as zero.
    EXPECT_FLOAT_EQ(ctl->timeLeft, -3);
    EXPECT_FALSE(ctl->isGameOver);
    frames(1);
    EXPECT_TRUE(ctl->isGameOver);
    EXPECT_EQ(textHint->text, "Hint: 小狗");
}

TEST_F(Scramble, SceneWithoutTimerIconNeverEndsByTime) {
    setup.timerIcon = false;
    setup.time = 1;
    start();
    // 40 frames are 5 s, five times the time limit. The game counts as running, but without the
    // icon nothing counts down.
    frames(40);
    EXPECT_FALSE(ctl->isGameOver);
    EXPECT_TRUE(ctl->timeRunning);
}

TEST_F(Scramble, HighScoreStoredOnlyWhenBeaten) {
    setup.entries = {{"你好", "", nullptr}, {"再見", "", nullptr}};
    setup.time = 3;
    // Plays one game until its time runs out. The world is rebuilt each time but `prefs` is kept,
    // so each run meets the high score of the one before. With 3 s on the clock and the solved
    // word's wait not counted, one word can be solved and the second runs out.
    auto playOnce = [&](bool solveIt) {
        rt.world().clear();
        start();
        settle();
        if (solveIt) {
            solve(ctl->currentWord == "你好" ? std::vector<std::string>{"你", "好"} : std::vector<std::string>{"再", "見"});
            next();
        }
        while (!gameOver->activeSelf()) frames(1);
    };
    playOnce(true);
    EXPECT_EQ(prefs->writes, 1);
    EXPECT_EQ(textOf(gameOver, "ScoreTexts/TextHighScore"), "最高得分 100");
    // Equal to the stored 100, which tells "greater than" apart from "at least": the number of
    // writes must stay at 1.
    playOnce(true);
    EXPECT_EQ(prefs->writes, 1) << "the same score again stores nothing";
    EXPECT_EQ(textOf(gameOver, "ScoreTexts/TextHighScore"), "最高得分 100");
    // The label shows the stored best of 100 even though this game ended with 0.
    playOnce(false);
    EXPECT_EQ(prefs->writes, 1);
    EXPECT_EQ(textOf(gameOver, "ScoreTexts/TextScore"), "分數 0");
    EXPECT_EQ(textOf(gameOver, "ScoreTexts/TextHighScore"), "最高得分 100");
    // After the end the pause key leaves for the main menu.
    input().pressButton("Cancel");
    frames(2);
    EXPECT_EQ(rt.world().activeSceneName(), "LX_StartMenu");
}

TEST_F(Scramble, EndingsWithoutTheirPanelOrLabelStoreNothing) {
    setup.entries = {{"你好", "", nullptr}};
    // Without the high score label the victory still sets its title and plays its sound, but
    // leaves the score label alone and stores nothing, even though 100 points were made.
    setup.victoryHighLabel = false;
    start();
    settle();
    solve({"你", "好"});
    next();
    runUntil([&] { return victory->activeSelf(); });
    EXPECT_EQ(textOf(victory, "TextTitle"), "完成了") << "a score not stored opens nothing";
    EXPECT_EQ(textOf(victory, "ScoreTexts/TextScore"), "template");
    EXPECT_EQ(prefs->writes, 0);
    EXPECT_EQ(plays("victory"), 1);

    rt.world().clear();
    setup.gameOverCanvas = false;
    setup.entries = {{"你好", "", nullptr}, {"再見", "", nullptr}};
    setup.time = 3;
    start();
    settle();
    solve(ctl->currentWord == "你好" ? std::vector<std::string>{"你", "好"} : std::vector<std::string>{"再", "見"});
    next();
    // 200 frames are 25 s, well past the 3 s of play and the 2 s before the panel would open. The
    // game ends, but without its canvas there is no sound and no stored score.
    frames(200);
    EXPECT_TRUE(ctl->isGameOver);
    EXPECT_EQ(prefs->writes, 0);
    EXPECT_EQ(plays("gameover"), 0);
}

}  // namespace
}  // namespace zy
