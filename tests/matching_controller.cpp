/*
 * Builds small matching scenes in code and checks how the controller deals boards, judges picks,
 * counts time and score, pauses and ends a game. A test changes setup, calls start(), which
 * installs recording services, loads the scene and runs one frame, and then clicks cards and steps
 * frames by hand. Results are read from the controller's public fields, the labels and the
 * recorders. Clicks take no game time, so the timing rests on the frame counts. After
 * world().clear() a test calls start() again, and the recorders keep what earlier rounds gave them
 * unless the test empties or replaces them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "matching/DuoGameController.h"
#include "matching/DuoPairsImageText.h"
#include "matching/DuoPairsTextText.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/media/AudioPlayer.h"
#include "platform/media/StateAnimator.h"
#include "platform/services/Ads.h"
#include "platform/services/AudioOut.h"
#include "platform/services/Prefs.h"
#include "platform/services/Random.h"
#include "platform/services/Speech.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Input.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiSelection.h"
#include "shell/Flash.h"

namespace zy {
namespace {

// Counts writes, so "stores nothing" can be told from "stores the same value".
class CountingPrefs : public MemoryPrefs {
public:
    bool setFloat(std::string_view key, float value) override {
        ++writes;
        return MemoryPrefs::setFloat(key, value);
    }
    // Counts the test's own writes too, so a test that stores a record first sets this back to 0.
    int writes = 0;
};

// What a test scene holds; the defaults make a complete matching scene.
struct SceneSetup {
    int sprites = 4;
    int pairsCount = 4;
    int pairsMaximum = 8;  // the controller's default
    std::vector<PairTextText> textPairs;
    bool bothLists = false;  // sprites go to the controller's own field, text pairs to the holder
    float time = 10;
    float bonus = 100;
    bool randomize = true;
    // The countdown runs only when this icon exists; the bar and label under it may be missing.
    bool timerIcon = true;
    bool timerChildren = true;
    // Without this label the victory panel shows its title alone and no record is stored.
    bool victoryHighLabel = true;
    bool cardTemplate = true;
    bool text2Label = true;
    bool feedback = false;  // pop-up templates, a round banner and the victory's time label
};

// Dividing by it gives the frame counts used below: 10 s are 80 frames, 0.5 s are 4 and the 1 s
// banner is 8. Another step would need all of them worked out again.
constexpr float kDt = 0.125f;  // exact in binary, so countdowns land on 0
// The scene's name decides the record's key (LX_Game1HighScore) and the score that opens the next
// level (1800), so the expected texts depend on it.
const char* kScene = "LX_Game1";

class Matching : public ::testing::Test {
protected:
    Runtime rt;
    FunctionSceneSource scenes;
    std::shared_ptr<CountingPrefs> prefs = std::make_shared<CountingPrefs>();
    std::shared_ptr<RecordingAds> ads = std::make_shared<RecordingAds>();
    std::shared_ptr<RecordingSpeech> speech = std::make_shared<RecordingSpeech>();
    std::shared_ptr<RecordingAudioOut> audio = std::make_shared<RecordingAudioOut>();
    SceneSetup setup;

    // These point into the loaded world. A clear or a scene change destroys what they point to,
    // and they are good again once buildScene has run.
    DuoGameController* ctl = nullptr;
    SceneObject *firstGroup = nullptr, *secondGroup = nullptr, *card = nullptr;
    SceneObject *gameOver = nullptr, *victory = nullptr, *pause = nullptr, *cursor = nullptr;
    Text *scoreText = nullptr, *levelText = nullptr, *timerText = nullptr;
    Image* timerBar = nullptr;

    std::shared_ptr<AudioClip> clip(const std::string& name) {
        auto c = std::make_shared<AudioClip>();
        c->name = name;
        c->length = 0.2f;
        return c;
    }

    // The starting text shows later whether the controller wrote to a label or left it alone.
    static SceneObject* label(World& w, const std::string& name, SceneObject* parent, Text** out = nullptr) {
        SceneObject* o = w.create(name, parent);
        Text* t = o->add<Text>();
        t->text = "template";
        if (out) *out = t;
        return o;
    }

    static SceneObject* panel(World& w, const std::string& name, bool highLabel) {
        SceneObject* p = w.create(name);
        label(w, "TextTitle", p);
        SceneObject* texts = w.create("ScoreTexts", p);
        label(w, "TextScore", texts);
        if (highLabel) label(w, "TextHighScore", texts);
        return p;
    }

    // Runs at each load of the scene, also when the game restarts itself, and reads setup at that
    // moment.
    void buildScene(World& w) {
        SceneObject* gc = w.create("GameController");
        gc->setTag("GameController");
        ctl = gc->add<DuoGameController>();
        std::vector<std::shared_ptr<Sprite>> sprites;
        for (int i = 0; i < setup.sprites; ++i) {
            auto s = std::make_shared<Sprite>();
            // The name is the key as well: the partner card shows it as its word.
            s->name = "詞" + std::to_string(i);
            sprites.push_back(s);
        }
        // A holder replaces the controller's list when it wakes; with bothLists the sprites go
        // without one, so that both lists can arrive filled.
        if (setup.bothLists) {
            ctl->pairs = sprites;
        } else if (!sprites.empty()) {
            gc->add<DuoPairsImageText>()->pairs = sprites;
        }
        if (!setup.textPairs.empty()) gc->add<DuoPairsTextText>()->pairsTextText = setup.textPairs;

        SceneObject* canvas = w.create("Canvas");
        firstGroup = w.create("FirstGroup", canvas);
        secondGroup = w.create("SecondGroup", canvas);
        if (setup.cardTemplate) {
            card = w.create("Card", canvas);
            card->add<Image>();
            card->add<Button>();
            auto* anim = card->add<StateAnimator>();
            for (const char* s : {"PairIdle", "PairSelect", "PairCorrect", "PairWrong"}) anim->states.push_back({s, nullptr, ""});
            w.create("Image", card)->add<Image>();
            label(w, "Text", card);
            if (setup.text2Label) label(w, "Text2", card);
            // Not the default of 1, so the check on the cards' scale proves that it comes from the
            // template.
            card->transform().setLocalScale({0.5f, 0.5f, 1});
            card->transform().setPosition({10, 20, 0});
        }
        label(w, "ScoreText", canvas, &scoreText);
        label(w, "LevelText", canvas, &levelText);
        if (setup.timerIcon) {
            SceneObject* icon = w.create("TimerIcon", canvas);
            if (setup.timerChildren) {
                timerBar = w.create("Bar", icon)->add<Image>();
                label(w, "Text", icon, &timerText);
            }
        }
        cursor = w.create("Cursor", canvas);
        gameOver = panel(w, "GameOver", true);
        victory = panel(w, "Victory", setup.victoryHighLabel);
        if (setup.feedback) {
            for (const char* pop : {"ScorePop", "TimePop"}) {
                SceneObject* p = label(w, pop, canvas);
                auto* f = p->add<Flash>();
                // Half a second is 4 frames, so a test that steps 5 sees the pop-up gone; the
                // banner below lasts 8 and hides without being destroyed.
                f->duration = 0.5f;
                f->destroyAtEnd = true;
                f->unscaled = true;
            }
            SceneObject* banner = w.create("RoundBanner", canvas);
            banner->add<Flash>()->duration = 1;
            label(w, "Text", banner);
            label(w, "TimeLeft", victory);
        }
        pause = w.create("Pause");
        SceneObject* sound = w.create("Sound");
        sound->setTag("Sound");
        sound->add<AudioPlayer>();

        ctl->defaultButton.reset(card);
        ctl->firstGroup.reset(firstGroup);
        ctl->secondGroup.reset(secondGroup);
        ctl->gameOverCanvas.reset(gameOver);
        ctl->victoryCanvas.reset(victory);
        ctl->pauseCanvas.reset(pause);
        ctl->time = setup.time;
        ctl->bonusPerLevel = setup.bonus;
        ctl->randomizePairs = setup.randomize;
        ctl->interstitialAdUnitId = "unit-matching";
        ctl->soundSelect = clip("click");
        ctl->soundWrong = clip("wrong");
        ctl->soundTimeUp = clip("timeup");
        ctl->soundLevelUp = clip("levelup");
        ctl->soundGameOver = clip("gameover");
        ctl->soundVictory = clip("victory");
        ctl->pairsCount = setup.pairsCount;
        ctl->pairsMaximum = setup.pairsMaximum;
    }

    // Loads the scene and runs its first frame (start-up and one frame update).
    void start(uint64_t seed = 7) {
        rt.setService<Prefs>(prefs);
        rt.setService<Ads>(ads);
        rt.setService<Speech>(speech);
        rt.setService<AudioOut>(audio);
        installInput(rt);
        rt.use<Random>().seed(seed);
        scenes.add(kScene, [this](World& w) { buildScene(w); });
        scenes.add("LX_StartMenu", [](World& w) { w.create("Menu"); });
        rt.world().setSceneSource(&scenes);
        ASSERT_TRUE(rt.world().loadSceneNow(kScene));
        rt.frame(kDt);
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) rt.frame(kDt);
    }

    Input& input() { return rt.use<Input>(); }

    // Counts from the start of the test, across world().clear(), because the recorder outlives the
    // worlds.
    int plays(const std::string& clipName) const {
        int n = 0;
        for (auto& e : audio->eventsOf(RecordingAudioOut::Call::Play)) n += e.clip == clipName;
        return n;
    }

    static std::string textOf(SceneObject* o, const char* child) {
        SceneObject* c = o->findChild(child);
        return c && c->get<Text>() ? c->get<Text>()->text : "<none>";
    }

    // Empty places are skipped, but matched cards stay in until the board is replaced: a cleared
    // board of 4 pairs still has 8 cards during the level-up wait.
    std::vector<SceneObject*> board() const {
        std::vector<SceneObject*> out;
        for (auto& r : ctl->pairsArray)
            if (r) out.push_back(r.get());
        return out;
    }

    // The first card of a board (image card, or the firstText card) and its partner.
    std::vector<std::pair<SceneObject*, SceneObject*>> boardPairs() const {
        // Matches by key without marking cards as used, so pairs that share a key give each
        // combination: two pairs of 行 would make four entries. One entry per pair needs distinct
        // keys on the board.
        std::vector<std::pair<SceneObject*, SceneObject*>> out;
        std::vector<SceneObject*> cards = board();
        for (SceneObject* a : cards) {
            if (a->parent() != firstGroup) continue;
            for (SceneObject* b : cards) {
                if (b->parent() != secondGroup) continue;
                bool same = ctl->pairsType == "ImageText"
                                ? a->findChild("Image")->get<Image>()->sprite->name == textOf(b, "Text")
                                : textOf(a, "Text2") == textOf(b, "Text2");
                if (same) out.emplace_back(a, b);
            }
        }
        return out;
    }

    static void click(SceneObject* o) { o->get<Button>()->click(); }
    static std::string state(SceneObject* o) { return o->get<StateAnimator>()->currentState(); }

    // Runs no frames, so the whole board is matched within one moment of game time. Cards matched
    // before are clicked again without effect, so it also finishes a half-played board.
    void clearBoard() {
        for (auto [a, b] : boardPairs()) {
            click(a);
            click(b);
        }
    }

    static int activeChildren(SceneObject* group) {
        int n = 0;
        for (SceneObject* c : group->children()) n += c->activeSelf();
        return n;
    }
};

// The third board takes 6 instead of 8 pairs, so that the last is not a leftover of 2.
TEST_F(Matching, TwentyPairsWithDefaultsMakeBoardsOfFourSixSixAndFour) {
    setup.sprites = 20;
    start();
    struct Board {
        size_t places, cards;
        int level;
    };
    // Places follow the size the board could have, cards the pairs really dealt. The last board
    // could take 8 pairs, which makes 16 places, but 4 are left, which makes 8 cards.
    const Board expected[] = {{8, 8, 1}, {12, 12, 2}, {12, 12, 3}, {16, 8, 4}};
    std::set<std::string> seen;
    for (const Board& b : expected) {
        SCOPED_TRACE("level " + std::to_string(b.level));
        EXPECT_EQ(ctl->pairsArray.size(), b.places);
        EXPECT_EQ(board().size(), b.cards);
        EXPECT_EQ(levelText->text, "Level " + std::to_string(b.level));
        EXPECT_EQ(activeChildren(firstGroup), static_cast<int>(b.cards / 2));
        EXPECT_EQ(activeChildren(secondGroup), static_cast<int>(b.cards / 2));
        EXPECT_EQ(ctl->pairsLeft, static_cast<int>(b.cards / 2));
        auto pairs = boardPairs();
        EXPECT_EQ(pairs.size(), b.cards / 2);
        for (auto [image, word] : pairs) {
            // On image boards Text2 holds these two placeholders. They differ, so the match has to
            // come from the sprite's name and the word.
            EXPECT_EQ(textOf(image, "Text2"), "Text1");
            EXPECT_EQ(textOf(word, "Text2"), "Text2");
            EXPECT_FALSE(image->findChild("Text")->get<Text>()->enabled());
            EXPECT_FALSE(word->findChild("Image")->get<Image>()->enabled());
            EXPECT_TRUE(seen.insert(textOf(word, "Text")).second) << "pair placed twice";
            EXPECT_FLOAT_EQ(image->transform().localScale().x, 0.5f);
        }
        clearBoard();
        frames(4);  // the level-up wait
    }
    EXPECT_EQ(seen.size(), 20u);
    EXPECT_FALSE(victory->activeSelf());
    // The panel opens half a second after the level-up wait of the last board, so 1 s after the
    // last pick.
    frames(4);
    EXPECT_TRUE(victory->activeSelf());
    EXPECT_EQ(textOf(victory, "ScoreTexts/TextScore"), "分數 2000");
}

// Board sizes over a whole game: no board after the first is smaller than it unless fewer pairs are
// left in all, and a remainder smaller than the first never ends a game alone when it can join.
TEST(MatchingBoards, NoBoardAfterTheFirstIsSmallerThanItWhileEnoughPairsAreLeft) {
    // Boards grow by 2 up to the maximum. With 18 pairs from 6 up to 8, the first board leaves 12;
    // taking 8 would leave 4, fewer than the first board, so the second takes 6 and leaves 6. With
    // 5 pairs from 4, the single left-over pair joins and the board has 5.
    const struct {
        int pairs, first, maximum;
        std::vector<int> boards;
    } cases[] = {
        {20, 4, 8, {4, 6, 6, 4}},  // not 4, 6, 8, 2
        {18, 6, 8, {6, 6, 6}},     // not 6, 8, 4
        {20, 6, 8, {6, 8, 6}},
        {24, 4, 8, {4, 6, 8, 6}},
        {10, 4, 5, {4, 4, 2}},     // not 4, 2, 4: six left cannot make two boards of four, nor one of five
        {12, 4, 5, {4, 4, 4}},
        {13, 4, 5, {4, 5, 4}},
        {5, 4, 8, {5}},            // one pair left over joins the only board
        {4, 4, 8, {4}},
        {1, 4, 8, {1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.pairs) + " pairs from " + std::to_string(c.first) + " up to " + std::to_string(c.maximum));
        // Each case needs its own runtime, so the fixture is created by hand inside the loop. The
        // using-declarations open its protected members, and TestBody must be defined because it
        // is pure in the base class.
        struct Game : Matching {
            using Matching::boardPairs, Matching::clearBoard, Matching::frames, Matching::setup, Matching::start,
                Matching::victory;
            void TestBody() override {}
        } g;
        g.setup.sprites = c.pairs;
        g.setup.pairsCount = c.first;
        g.setup.pairsMaximum = c.maximum;
        // Long enough that the game ends by its boards and not by the clock.
        g.setup.time = 1000;
        g.start();
        std::vector<int> seen;
        // The longest case has 4 boards; the limit of 8 rounds ends the loop if victory fails to
        // come. The 8 frames in each round cover the level-up wait and, after the last board, the
        // victory panel's delay.
        for (int round = 0; round < 8 && !g.victory->activeSelf(); ++round) {
            seen.push_back(static_cast<int>(g.boardPairs().size()));
            g.clearBoard();
            g.frames(8);
        }
        EXPECT_EQ(seen, c.boards);
        EXPECT_TRUE(g.victory->activeSelf());
    }
}

// What the player is told, with the real amounts: "+100" by the score, "−3 秒" by the timer, the new
// round and its size on a banner, the time left on the victory panel. Pop-ups go away by themselves.
TEST_F(Matching, PopUpsBannerAndTimeLeftTellWhatHappened) {
    setup.feedback = true;
    setup.sprites = 10;  // boards of 4 and 6
    setup.time = 60;
    start();
    World& w = rt.world();
    // Reads the texts of the copies, named ScorePop(Clone) or TimePop(Clone); the template has the
    // bare name and stays out. Copies waiting to be destroyed are left out as well, since for the
    // player they are gone.
    auto pops = [&](const char* name) {
        std::vector<std::string> texts;
        for (SceneObject* o : w.find("Canvas")->children())
            if (o->name() == std::string(name) + "(Clone)" && o->activeSelf() && !o->destroyPending())
                texts.push_back(o->get<Text>()->text);
        return texts;
    };
    // find() passes over inactive objects, so no result means hidden.
    EXPECT_FALSE(w.find("Canvas/ScorePop")) << "the templates are hidden at start-up";
    EXPECT_FALSE(w.find("Canvas/RoundBanner"));

    auto pairs = boardPairs();
    click(pairs[0].first);
    click(pairs[1].second);
    EXPECT_EQ(pops("TimePop"), std::vector<std::string>{"−3 秒"});
    EXPECT_TRUE(pops("ScorePop").empty());
    click(pairs[0].first);
    click(pairs[0].second);
    EXPECT_EQ(pops("ScorePop"), std::vector<std::string>{"+100"});
    frames(5);  // 0.625 s: longer than a pop-up lasts
    EXPECT_TRUE(pops("ScorePop").empty());
    EXPECT_TRUE(pops("TimePop").empty());

    clearBoard();
    // Four frames of level-up wait and one more; the banner comes with the new board.
    frames(5);
    SceneObject* banner = w.find("Canvas/RoundBanner");
    ASSERT_TRUE(banner);
    EXPECT_EQ(textOf(banner, "Text"), "Level 2　6 對");
    frames(9);
    EXPECT_FALSE(banner->activeSelf()) << "the banner hides itself";

    clearBoard();
    frames(10);
    ASSERT_TRUE(victory->activeSelf());
    // The clock no longer runs after the end, so the value read now is the one the panel showed;
    // it has to be rounded the same way, to the nearest second.
    const long shown = std::lround(ctl->timeLeft);
    EXPECT_GT(shown, 40);  // 60 s less a wrong pair and a few seconds of play
    EXPECT_EQ(textOf(victory, "TimeLeft"), "剩餘時間 " + std::to_string(shown) + " 秒");
}

TEST_F(Matching, ImageAndWordMatchInEitherOrder) {
    for (bool imageFirst : {true, false}) {
        SCOPED_TRACE(imageFirst ? "image first" : "word first");
        rt.world().clear();
        start();
        auto [image, word] = boardPairs().front();
        SceneObject* a = imageFirst ? image : word;
        SceneObject* b = imageFirst ? word : image;
        click(a);
        EXPECT_EQ(state(a), "PairSelect");
        click(b);
        EXPECT_EQ(state(a), "PairCorrect");
        EXPECT_EQ(state(b), "PairCorrect");
        EXPECT_FLOAT_EQ(ctl->score, 100);
        EXPECT_EQ(ctl->pairsLeft, 3);
        EXPECT_FALSE(image->get<Button>()->interactable);
        EXPECT_FALSE(word->get<Button>()->interactable);
        // The word is spoken once, whichever card came first.
        EXPECT_EQ(speech->queued, std::vector<std::string>{textOf(word, "Text")});
        EXPECT_TRUE(ctl->firstOfPair);
        click(a);  // retired cards no longer reach the controller
        EXPECT_TRUE(ctl->firstOfPair);
        // The recorder outlives the world, so the next round must start with an empty list.
        speech->queued.clear();
    }
}

TEST_F(Matching, WrongPairCostsThreeSecondsAndSameCardTwiceCostsNothing) {
    start();
    auto pairs = boardPairs();
    const float before = ctl->timeLeft;
    click(pairs[0].first);
    // The second click takes the pick back: the card goes idle again and the next pick is a first
    // one.
    click(pairs[0].first);
    EXPECT_EQ(state(pairs[0].first), "PairIdle");
    EXPECT_FLOAT_EQ(ctl->timeLeft, before);
    EXPECT_TRUE(ctl->firstOfPair);

    click(pairs[0].first);
    click(pairs[1].second);
    EXPECT_EQ(state(pairs[0].first), "PairWrong");
    EXPECT_EQ(state(pairs[1].second), "PairWrong");
    EXPECT_FLOAT_EQ(ctl->timeLeft, before - 3);
    EXPECT_FLOAT_EQ(ctl->score, 0);
    EXPECT_EQ(ctl->pairsLeft, 4);
    EXPECT_EQ(plays("wrong"), 1);
    // Four clicks, two sounds: taking a pick back and picking the second card do not play the
    // select sound.
    EXPECT_EQ(plays("click"), 2);  // the two first picks
    EXPECT_TRUE(pairs[1].second->get<Button>()->interactable);
}

TEST_F(Matching, TextPairsWithTheSameFirstTextMatchAcross) {
    setup.sprites = 0;
    // Two readings of one character. Both cards of a pair carry the first text in Text2, so all
    // four cards here have the same key and any two of them match, even from the same container.
    setup.textPairs = {{"行", "xíng"}, {"行", "háng"}};
    setup.randomize = false;
    start();
    ASSERT_EQ(ctl->pairsType, "TextText");
    SceneObject *xing = nullptr, *hang = nullptr, *firstA = nullptr, *firstB = nullptr;
    for (SceneObject* c : board()) {
        std::string t = textOf(c, "Text");
        if (t == "xíng") xing = c;
        if (t == "háng") hang = c;
        if (t == "行") (firstA ? firstB : firstA) = c;
        EXPECT_EQ(textOf(c, "Text2"), "行");
    }
    ASSERT_TRUE(xing && hang && firstA && firstB);
    click(xing);
    click(hang);  // two second cards: same key, so a pair
    EXPECT_EQ(ctl->pairsLeft, 1);
    // The first text is spoken, although both clicked cards show the second.
    EXPECT_EQ(speech->queued, std::vector<std::string>{"行"});
    click(firstB);
    click(firstA);
    EXPECT_EQ(ctl->pairsLeft, 0);
    EXPECT_FLOAT_EQ(ctl->score, 200);
}

TEST_F(Matching, TextComparisonIsExact) {
    setup.sprites = 0;
    // The keys differ in case or in a trailing space, so a comparison that folds case or trims
    // would find pairs here.
    setup.textPairs = {{"Ab", "1"}, {"ab", "2"}, {"ab ", "3"}};
    start();
    auto pairs = boardPairs();
    ASSERT_EQ(pairs.size(), 3u);
    for (size_t i = 0; i < pairs.size(); ++i) {
        click(pairs[i].first);
        click(pairs[(i + 1) % pairs.size()].second);
    }
    EXPECT_EQ(ctl->pairsLeft, 3);
    // 10 s less the first frame's 0.125 and three mistakes of 3 s: 0.875 s are left, so the clock
    // has not ended the game.
    EXPECT_FLOAT_EQ(ctl->timeLeft, 10 - kDt - 9);
}

TEST_F(Matching, WrongPickBelowZeroShowsNegativeTimerAndEndsAtNextFrame) {
    setup.time = 0.825f;
    start();  // one frame: 0.7 left
    auto pairs = boardPairs();
    click(pairs[0].first);
    click(pairs[1].second);
    EXPECT_NEAR(ctl->timeLeft, -2.3f, 1e-4f);
    // A click takes the time off but does not end the game; the frame update does. The next frame
    // brings the time to -2.425, shown as -2, while the bar stops at empty.
    EXPECT_FALSE(ctl->isGameOver);
    frames(1);
    EXPECT_EQ(timerText->text, "-2");
    EXPECT_FLOAT_EQ(timerBar->fillAmount(), 0);
    EXPECT_TRUE(ctl->isGameOver);
    frames(3);
    EXPECT_FALSE(gameOver->activeSelf());
    frames(1);
    EXPECT_TRUE(gameOver->activeSelf());
}

TEST_F(Matching, TimeUpHappensOnceAndThePanelFollowsHalfASecondLater) {
    start();  // 10 s at 0.125 s a frame: the 80th frame reaches 0
    frames(78);
    EXPECT_FALSE(ctl->isGameOver);
    EXPECT_EQ(timerText->text, "0");  // 0.125 left rounds to 0
    // 0.125 of 10 s: the bar is not rounded, unlike the label.
    EXPECT_NEAR(timerBar->fillAmount(), 0.0125f, 1e-6f);
    frames(1);
    EXPECT_TRUE(ctl->isGameOver);
    EXPECT_EQ(plays("timeup"), 1);
    frames(3);
    EXPECT_FALSE(gameOver->activeSelf());
    frames(1);
    EXPECT_TRUE(gameOver->activeSelf());
    EXPECT_EQ(textOf(gameOver, "TextTitle"), "遊戲結束");
    EXPECT_EQ(textOf(gameOver, "ScoreTexts/TextScore"), "分數 0");
    EXPECT_EQ(textOf(gameOver, "ScoreTexts/TextHighScore"), "最高得分 0");
    // 12.5 s more after the end: the sounds and the ad must not come a second time.
    frames(100);
    EXPECT_EQ(plays("timeup"), 1);
    EXPECT_EQ(plays("gameover"), 1);
    EXPECT_EQ(ads->interstitials.begin()->second.shows, 1);
}

TEST_F(Matching, TimerIconAloneStillEndsTheGameAndNoIconNeverDoes) {
    struct Case {
        bool icon, children, ends;
    };
    for (Case c : {Case{true, true, true}, Case{true, false, true}, Case{false, false, false}}) {
        SCOPED_TRACE(std::string("icon ") + (c.icon ? "yes" : "no") + ", children " + (c.children ? "yes" : "no"));
        rt.world().clear();
        setup.timerIcon = c.icon;
        setup.timerChildren = c.children;
        start();
        frames(200);
        EXPECT_EQ(ctl->isGameOver, c.ends);
        EXPECT_EQ(gameOver->activeSelf(), c.ends);
    }
}

TEST_F(Matching, FourPairsWithDefaultsShowVictoryOneSecondAfterTheLastPick) {
    start();
    clearBoard();
    frames(4);
    // After the level-up wait the board is gone and the game already over; the panel takes another
    // 4 frames.
    EXPECT_TRUE(board().empty());
    EXPECT_EQ(activeChildren(firstGroup), 0);
    EXPECT_TRUE(ctl->isGameOver);
    frames(3);
    EXPECT_FALSE(victory->activeSelf());
    frames(1);
    EXPECT_TRUE(victory->activeSelf());
    EXPECT_EQ(textOf(victory, "TextTitle"), "完成了") << "400 of the 1800 points that open level 2";
    EXPECT_EQ(textOf(victory, "ScoreTexts/TextScore"), "分數 400");
    EXPECT_EQ(textOf(victory, "ScoreTexts/TextHighScore"), "最高得分 400");
    EXPECT_FLOAT_EQ(prefs->getFloat("LX_Game1HighScore", 0), 400);
    EXPECT_EQ(plays("victory"), 1);
    EXPECT_EQ(plays("levelup"), 0);
    EXPECT_EQ(scoreText->text, "400");
}

TEST_F(Matching, TimeRunningOutDuringTheLevelUpWaitShowsBothPanels) {
    // 82 frames of play: start() takes one and the long wait 80, which leaves one frame for after
    // the last pick. Time runs out on that frame, the game-over panel opens 4 frames later, and
    // the victory panel opens 8 frames after the pick (1 + 4 + 3).
    setup.time = 10.25f;
    start();
    auto pairs = boardPairs();
    for (size_t i = 0; i + 1 < pairs.size(); ++i) {
        click(pairs[i].first);
        click(pairs[i].second);
    }
    frames(80);  // 0.125 s left
    click(pairs.back().first);
    click(pairs.back().second);
    frames(1);
    EXPECT_TRUE(ctl->isGameOver);
    EXPECT_EQ(plays("timeup"), 1);
    frames(4);
    EXPECT_TRUE(gameOver->activeSelf());
    EXPECT_FALSE(victory->activeSelf());
    frames(3);
    EXPECT_TRUE(victory->activeSelf());
    EXPECT_TRUE(gameOver->activeSelf());
    EXPECT_EQ(plays("gameover"), 1);
    EXPECT_EQ(plays("victory"), 1);
}

TEST_F(Matching, RecordIsStoredOnlyWhenStrictlyGreater) {
    struct Case {
        bool victoryEnding;
        float stored, expected;
        int writes;
        float meanwhile = 0;  // stored by another window on the same file while this one plays
    };
    // Both endings score 400: four pairs, then time-up or victory.
    const Case cases[] = {{false, 400, 400, 0}, {false, 399.5f, 400, 1}, {false, 1800, 1800, 0},
                          {true, 400, 400, 0},  {true, 300, 400, 1},     {true, 401, 401, 0},
                          {false, 100, 900, 0, 900}, {true, 100, 900, 0, 900}, {true, 100, 400, 1, 200}};
    for (const Case& c : cases) {
        SCOPED_TRACE((c.victoryEnding ? "victory, stored " : "game over, stored ") + std::to_string(c.stored));
        rt.world().clear();
        prefs = std::make_shared<CountingPrefs>();
        prefs->setFloat("LX_Game1HighScore", c.stored);
        prefs->writes = 0;
        setup.sprites = c.victoryEnding ? 4 : 10;  // 10: a second board of 6 is left when time runs out
        start();
        EXPECT_FLOAT_EQ(ctl->highScore, c.stored);
        // The controller read the record at start-up, but at the end the stored value counts: with
        // 100 read, 900 stored since and a score of 400, nothing is written and the panel shows
        // 900.
        if (c.meanwhile > 0) {
            prefs->setFloat("LX_Game1HighScore", c.meanwhile);
            prefs->writes = 0;
        }
        clearBoard();
        frames(100);
        SceneObject* panel = c.victoryEnding ? victory : gameOver;
        ASSERT_TRUE(panel->activeSelf());
        EXPECT_FLOAT_EQ(prefs->getFloat("LX_Game1HighScore", 0), c.expected);
        EXPECT_EQ(prefs->writes, c.writes);
        EXPECT_EQ(textOf(panel, "ScoreTexts/TextHighScore"), "最高得分 " + std::to_string(static_cast<int>(c.expected)));
    }
}

TEST_F(Matching, VictoryPanelWithoutHighScoreLabelShowsTitleOnlyAndStoresNothing) {
    setup.victoryHighLabel = false;
    start();
    clearBoard();
    frames(8);
    EXPECT_TRUE(victory->activeSelf());
    EXPECT_EQ(textOf(victory, "TextTitle"), "完成了") << "a score not stored opens nothing";
    // Still the starting text: the score is not written either when the record's label is missing.
    EXPECT_EQ(textOf(victory, "ScoreTexts/TextScore"), "template");
    EXPECT_EQ(prefs->writes, 0);
}

TEST_F(Matching, PauseDuringTheLevelUpWaitResumesAfterUnpause) {
    setup.sprites = 10;  // boards of 4 and 6
    start();
    const float left = ctl->timeLeft;
    clearBoard();
    frames(2);
    input().pressButton("Cancel");
    frames(1);
    input().releaseButton("Cancel");
    EXPECT_TRUE(ctl->isPaused);
    EXPECT_TRUE(pause->activeSelf());
    EXPECT_FALSE(ctl->object().activeSelf());
    EXPECT_FLOAT_EQ(rt.clock().timeScale(), 0);
    input().pressButton("Cancel");  // the controller is inactive: only the menu resumes
    frames(1);
    input().releaseButton("Cancel");
    // 200 frames with the time scale at 0 move neither the clock nor the level-up wait.
    frames(200);
    EXPECT_TRUE(ctl->isPaused);
    EXPECT_EQ(board().size(), 8u);  // the cleared board, still waiting
    EXPECT_EQ(ctl->currentLevel, 1);

    ctl->Unpause();
    EXPECT_FALSE(pause->activeSelf());
    EXPECT_FLOAT_EQ(rt.clock().timeScale(), 1);
    // The frame that paused took its 0.125 s from the clock but not from the wait. Two frames of
    // the wait had passed before it, so two more are needed to make up the 4.
    frames(1);
    EXPECT_EQ(ctl->currentLevel, 1);
    frames(1);  // the rest of the half second
    EXPECT_EQ(ctl->currentLevel, 2);
    EXPECT_EQ(board().size(), 12u);
    EXPECT_EQ(plays("levelup"), 1);
    EXPECT_NEAR(ctl->timeLeft, left - 5 * kDt, 1e-5f);  // two frames before the pause, its own, two after
    clearBoard();
    frames(8);
    EXPECT_TRUE(victory->activeSelf());
}

TEST_F(Matching, PauseKeyResumesOnlyWhenPausedWithoutTheMenu) {
    start();
    SceneObject* selected = board().front();
    rt.use<UiSelection>().select(selected);
    // false pauses without the menu, so the controller's object stays active and can see the pause
    // key again.
    ctl->Pause(false);
    EXPECT_TRUE(ctl->object().activeSelf());
    EXPECT_FALSE(pause->activeSelf());
    const float left = ctl->timeLeft;
    // Pausing remembered the selection; clearing it here shows that resuming puts it back.
    rt.use<UiSelection>().select(nullptr);
    frames(10);
    EXPECT_FLOAT_EQ(ctl->timeLeft, left);
    input().pressButton("Cancel");
    frames(1);
    EXPECT_FALSE(ctl->isPaused);
    EXPECT_FLOAT_EQ(rt.clock().timeScale(), 1);
    EXPECT_EQ(rt.use<UiSelection>().selected(), selected);
}

TEST_F(Matching, AfterTheEndConfirmRestartsAndPauseGoesToTheMainMenu) {
    struct Case {
        const char* button;
        const char* scene;
    };
    for (Case c : {Case{"Submit", kScene}, Case{"Cancel", "LX_StartMenu"}}) {
        SCOPED_TRACE(c.button);
        rt.world().clear();
        setup.time = 1;
        start();
        // The clock ends after 8 frames, the first of them in start(), and the panel opens 4
        // later; the rest is margin.
        frames(20);
        ASSERT_TRUE(gameOver->activeSelf());
        const float left = ctl->timeLeft;
        input().setAxis("Horizontal", 1);
        input().pressButton(c.button);
        frames(1);
        input().releaseButton(c.button);
        EXPECT_FALSE(cursor->activeSelf());  // the cursor is no longer handled
        EXPECT_FLOAT_EQ(ctl->timeLeft, left);
        EXPECT_FALSE(ctl->isPaused);
        // The button just requests the scene; the next frame loads it.
        EXPECT_EQ(rt.world().pendingSceneName(), c.scene);
        input().setAxis("Horizontal", 0);
        frames(1);
        EXPECT_EQ(rt.world().activeSceneName(), c.scene);
    }
}

TEST_F(Matching, CursorShowsForKeysHidesForPointerAndFollowsTheSelection) {
    start();
    EXPECT_FALSE(cursor->activeSelf());
    SceneObject* target = board().back();
    // The cursor copies the position of the selected object, so something has to be selected
    // before the key input.
    rt.use<UiSelection>().select(target);
    input().setAxis("Vertical", -1);
    frames(1);
    EXPECT_TRUE(cursor->activeSelf());
    EXPECT_FLOAT_EQ(cursor->transform().position().x, target->transform().position().x);
    EXPECT_FLOAT_EQ(cursor->transform().position().y, target->transform().position().y);
    input().pressMouse(0);  // both kinds in one frame: the cursor ends hidden
    frames(1);
    EXPECT_FALSE(cursor->activeSelf());
}

TEST_F(Matching, ScoreLabelCountsUpWithoutOvershootingAndRoundsUp) {
    setup.bonus = 37.5f;
    start();
    auto [a, b] = boardPairs().front();
    click(a);
    click(b);
    // Without the clamp the count would reach 37.5 * 1.25 = 46.875 and pass the real score.
    frames(1);  // factor 1.25, clamped to 1
    EXPECT_FLOAT_EQ(ctl->scoreCount, 37.5f);
    EXPECT_EQ(scoreText->text, "38");
}

TEST_F(Matching, StartUpPreparesTheInterstitialAndHidesPanelsAndCursor) {
    start();
    ASSERT_EQ(ads->interstitials.size(), 1u);
    auto& ad = ads->interstitials.begin()->second;
    EXPECT_EQ(ad.adUnitId, "unit-matching");
    EXPECT_EQ(ad.loads, 1);
    ASSERT_EQ(ad.lastRequest.extras.size(), 1u);
    EXPECT_EQ(ad.lastRequest.extras[0], std::make_pair(std::string("max_ad_content_rating"), std::string("T")));
    // buildScene leaves them all active, so it is the controller that hides them.
    for (SceneObject* o : {gameOver, victory, pause, cursor}) EXPECT_FALSE(o->activeSelf()) << o->name();
    EXPECT_FALSE(card->activeSelf());
    EXPECT_EQ(scoreText->text, "0");
}

TEST_F(Matching, InterstitialReloadsWhenNotLoadedAtTheEnd) {
    ads->failLoads = true;
    setup.time = 1;
    start();
    frames(20);
    auto& ad = ads->interstitials.begin()->second;
    // The load at start-up failed. With nothing to show at the end, the controller asks for
    // another load, which makes 2.
    EXPECT_EQ(ad.shows, 0);
    EXPECT_EQ(ad.loads, 2);
}

TEST_F(Matching, BoardKindFollowsTheFilledLists) {
    struct Case {
        int sprites;
        bool texts;
        const char* kind;
        size_t cards;
    };
    // Sprites win when both lists are filled. Two cards for each pair: 3 sprites give 6 cards, 2
    // text pairs give 4, and with no pairs the kind stays empty.
    for (Case c : {Case{3, true, "ImageText", 6}, Case{0, true, "TextText", 4}, Case{0, false, "", 0}}) {
        SCOPED_TRACE(c.kind);
        rt.world().clear();
        setup.sprites = c.sprites;
        setup.bothLists = true;
        setup.textPairs = c.texts ? std::vector<PairTextText>{{"貓", "māo"}, {"狗", "gǒu"}} : std::vector<PairTextText>{};
        start();
        EXPECT_EQ(ctl->pairsType, c.kind);
        EXPECT_EQ(board().size(), c.cards);
        frames(100);
        EXPECT_TRUE(ctl->isGameOver);  // the timer runs whatever the board
    }
}

TEST_F(Matching, DesignerOrderIsKeptWithoutRandomizeButCardsAreStillMixed) {
    setup.sprites = 8;
    setup.randomize = false;
    bool mixed = false;
    // A fair shuffle of 4 cards leaves the order alone 1 time in 24, so up to five seeds are tried
    // and one mixed order is enough.
    for (uint64_t seed = 1; seed <= 5 && !mixed; ++seed) {
        rt.world().clear();
        start(seed);
        std::vector<std::string> words, order;
        for (auto [image, word] : boardPairs()) words.push_back(textOf(word, "Text"));
        // Pairs come back in the mixed order of the cards; sorted, they show just which words were
        // dealt: the first four of the list.
        std::sort(words.begin(), words.end());
        EXPECT_EQ(words, (std::vector<std::string>{"詞0", "詞1", "詞2", "詞3"}));
        for (SceneObject* c : secondGroup->children()) order.push_back(textOf(c, "Text"));
        mixed = order != std::vector<std::string>{"詞0", "詞1", "詞2", "詞3"};
    }
    EXPECT_TRUE(mixed);
}

TEST_F(Matching, OnePairBuildsOneCardInEachContainer) {
    setup.sprites = 1;
    start();
    EXPECT_EQ(ctl->pairsArray.size(), 8u);
    EXPECT_EQ(activeChildren(firstGroup), 1);
    EXPECT_EQ(activeChildren(secondGroup), 1);
    EXPECT_EQ(boardPairs().size(), 1u);
}

TEST_F(Matching, ShufflesArePermutationsInPlace) {
    start();
    std::vector<PairTextText> list;
    for (int i = 0; i < 30; ++i) list.push_back({std::to_string(i), ""});
    auto& out = ctl->ShuffleTextTextPairs(list);
    EXPECT_EQ(&out, &list);
    std::set<std::string> keys;
    for (auto& p : list) keys.insert(p.firstText);
    // As many different keys as before: nothing lost and nothing doubled.
    EXPECT_EQ(keys.size(), 30u);
    EXPECT_NE(list.front().firstText + list[1].firstText + list[2].firstText, "012");

    std::vector<std::shared_ptr<Sprite>> one{std::make_shared<Sprite>()}, none;
    auto kept = one.front();
    EXPECT_EQ(ctl->ShuffleSpritePairs(one).front(), kept);
    EXPECT_TRUE(ctl->ShuffleSpritePairs(none).empty());
}

TEST_F(Matching, LevelLabelIsWrittenEvenWithoutATemplate) {
    setup.cardTemplate = false;
    start();
    EXPECT_EQ(levelText->text, "Level 1");
    EXPECT_TRUE(board().empty());
    EXPECT_EQ(activeChildren(firstGroup), 0);
}

TEST_F(Matching, PickWithoutACardOrAGoneFirstCardLogsAndChangesNothing) {
    start();
    // Created after start(), so the counts below come from the two bad picks.
    LogCapture log;
    ctl->SelectObject(nullptr);
    EXPECT_EQ(log.count(LogLevel::Error), 1);
    EXPECT_TRUE(ctl->firstOfPair);

    auto pairs = boardPairs();
    click(pairs[0].first);
    // The frame after this completes the removal, so the second click finds its first card gone;
    // the half-made pair is dropped and the next pick is a first one.
    rt.world().destroy(pairs[0].first);
    frames(1);
    click(pairs[0].second);
    EXPECT_EQ(log.count(LogLevel::Error), 2);
    EXPECT_TRUE(ctl->firstOfPair);
    EXPECT_EQ(ctl->pairsLeft, 4);
    EXPECT_FLOAT_EQ(ctl->score, 0);
}

TEST_F(Matching, TemplateWithoutItsLabelsLogsAndStillBuilds) {
    setup.sprites = 1;
    setup.text2Label = false;
    // Stands before start(), because the errors come while the board is built.
    LogCapture log;
    start();
    EXPECT_EQ(board().size(), 2u);
    EXPECT_EQ(log.count(LogLevel::Error), 2);  // one per card
    EXPECT_TRUE(log.contains("Text2"));
}

}  // namespace
}  // namespace zy
