/*
 * Loads the level scenes from the content folder and plays them by machine, to check that their
 * word lists arrive in full and that their unlock scores suit the players they are meant for. A
 * Player puts one scene into its own Runtime, reads the board from the controller, clicks the
 * cards' buttons and steps frames so that game time passes; the record left in its in-memory Prefs
 * is the result. The last test loads a small scene of its own that sets designer fields and fires
 * operations through buttons.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "matching/DuoGameController.h"
#include "platform/backends/scene/SceneCheck.h"
#include "platform/backends/scene/SceneFiles.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/services/Prefs.h"
#include "platform/services/Random.h"
#include "platform/services/Resources.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Input.h"
#include "platform/ui/Text.h"

namespace zy {
namespace {

namespace fs = std::filesystem;
const fs::path kContent = ZIYOU_CONTENT_DIR;
constexpr float kFrame = 1.0f / 60;

// A player of one level scene: finds pairs through the controller's board, taps cards through
// their buttons and lets game time pass between taps.
class Player {
public:
    // Filled by position in the tests, so the order of the members matters: {1.5f, 0, true} is 1.5
    // s a pair, no mistake at the start of a board and one before each pair.
    struct Style {
        float secondsPerPair;  // thinking time for the two taps of a pair
        int wrongPicksPerBoard;  // mistakes at the start of each board
        // The last pair of a board has no later pair to be confused with, so a board of 4 pairs
        // gets at most 3 of these mistakes.
        bool wrongBeforeEveryPair;
        bool guesses = false;  // taps any card of each container, knowing no word
    };

    // Services and the seed go in before the load, since the scene's start-up already uses them;
    // the frame after it lets start-up finish before the controller is looked up. The record's key
    // is the scene name and a suffix, as in LX_Game1HighScore.
    explicit Player(const std::string& scene) : source_(kContent) {
        rt_.setService<Prefs>(prefs_);
        installInput(rt_);
        rt_.use<Random>().seed(11);
        rt_.world().setSceneSource(&source_);
        loaded_ = rt_.world().loadSceneNow(scene);
        rt_.frame(kFrame);
        ctl_ = rt_.world().findComponent<DuoGameController>();
        key_ = scene + "HighScore";
    }

    // False when the scene did not load or holds no controller; controller() and play()
    // dereference the pointer, so ask this first.
    bool ready() const { return loaded_ && ctl_; }
    DuoGameController& controller() { return *ctl_; }

    // Plays until the game ends; returns the stored record.
    float play(Style s) {
        // The guard ends the loop after 10000 rounds, so a game that does not finish cannot hang
        // the test.
        for (int guard = 0; guard < 10000 && !ctl_->isGameOver; ++guard) {
            auto pairs = boardPairs();
            if (pairs.empty()) {
                wait(0.1f);
                continue;
            }
            if (s.guesses) {
                // The two indexes are drawn independently, so with 4 pairs of different keys a
                // guess is right about 1 time in 4. The board is read again after each guess,
                // because matched cards drop out of it.
                std::uniform_int_distribution<size_t> pick(0, pairs.size() - 1);
                tap(pairs[pick(chance_)].first, s);
                tap(pairs[pick(chance_)].second, s);
                continue;
            }
            for (int m = 0; m < s.wrongPicksPerBoard; ++m) wrongPick(pairs, 0, s);
            // The list was read before the clicks. That is enough, as the next board comes half a
            // second after the last pair, but the time can run out midway, hence the check for the
            // end.
            for (size_t i = 0; i < pairs.size() && !ctl_->isGameOver; ++i) {
                if (s.wrongBeforeEveryPair) wrongPick(pairs, i, s);
                tap(pairs[i].first, s);
                tap(pairs[i].second, s);
            }
            wait(0.6f);  // the level-up wait
        }
        // The end panel opens half a second after isGameOver is set; 2 s leaves room for it and
        // for storing the record. With nothing stored the result is 0.
        wait(2);
        return prefs_->getFloat(key_, 0);
    }

private:
    using Pair = std::pair<SceneObject*, SceneObject*>;

    static std::string text(SceneObject* card, const char* child) {
        SceneObject* c = card->findChild(child);
        return c && c->get<Text>() ? c->get<Text>()->text : std::string();
    }

    std::vector<Pair> boardPairs() const {
        std::vector<SceneObject*> cards;
        // Empty places and matched cards are left out: a place may hold no card, and a matched
        // card's button is no longer interactable.
        for (auto& r : ctl_->pairsArray)
            if (r && r->activeInHierarchy() && r->get<Button>()->interactable) cards.push_back(r.get());
        std::vector<Pair> out;
        std::set<SceneObject*> taken;  // pairs may share their key
        for (SceneObject* a : cards) {
            if (a->parent() != ctl_->firstGroup.get()) continue;
            for (SceneObject* b : cards) {
                // Without the taken set, the pairs 行/xíng and 行/háng would both be given the same
                // second card, which is retired after the first match.
                if (b->parent() != ctl_->secondGroup.get() || taken.count(b)) continue;
                // On image boards the sprite's name is the key and the word on the other card must
                // equal it; Text2 is compared for text boards alone.
                bool same = ctl_->pairsType == "ImageText"
                                ? a->findChild("Image")->get<Image>()->sprite->name == text(b, "Text")
                                : text(a, "Text2") == text(b, "Text2");
                if (same) {
                    taken.insert(b);
                    out.emplace_back(a, b);
                    break;
                }
            }
        }
        return out;
    }

    void wait(float seconds) {
        for (float t = 0; t < seconds; t += kFrame) rt_.frame(kFrame);
    }
    void tap(SceneObject* card, const Style& s) {
        // Half the time of a pair passes before each of its two clicks: 1.25 s for a pair of 2.5
        // s.
        wait(s.secondsPerPair / 2);
        card->get<Button>()->click();
    }
    // The first card of pair i with the second card of a later pair of another key, if any.
    void wrongPick(const std::vector<Pair>& pairs, size_t i, const Style& s) {
        for (size_t j = i + 1; j < pairs.size(); ++j) {
            if (text(pairs[i].first, "Text2") == text(pairs[j].second, "Text2")) continue;
            tap(pairs[i].first, s);
            tap(pairs[j].second, s);
            return;
        }
    }

    Runtime rt_;
    SceneFileSource source_;
    std::shared_ptr<MemoryPrefs> prefs_ = std::make_shared<MemoryPrefs>();
    DuoGameController* ctl_ = nullptr;
    bool loaded_ = false;
    std::string key_;
    // Apart from the game's own Random, so the guesses do not change how boards are shuffled.
    std::mt19937 chance_{5};
};

struct Level {
    const char* scene;
    const char* kind;
    size_t pairs;
    float threshold;  // what its menu needs to open the next level
    float goodSecondsPerPair;
};

const Level kLevels[] = {
    {"LX_Game1", "ImageText", 20, 1800, 2.5f},         {"LX_Game2", "ImageText", 21, 1800, 2.5f},
    {"LX_Game3", "ImageText", 20, 1800, 2.5f},         {"LX_Game4", "ImageText", 19, 1800, 2.5f},
    {"LX_Game5", "ImageText", 19, 1800, 2.5f},         {"LX_Game6", "ImageText", 20, 1800, 2.5f},
    {"LX_Game7", "ImageText", 19, 1800, 2.5f},         {"LX_Game8", "ImageText", 19, 1800, 2.5f},
    {"LX_Game9", "ImageText", 21, 1800, 2.5f},         {"LX_Game10", "ImageText", 20, 1800, 2.5f},
    {"LX_Game11", "ImageText", 20, 1800, 2.5f},        {"LX_Game12", "ImageText", 23, 1800, 2.5f},
    {"LX_GameVertical", "ImageText", 19, 1800, 2.5f},  {"LX_GameTextText", "TextText", 24, 2000, 3},
    {"LX_GameTextText2", "TextText", 24, 2000, 3},     {"LX_GameTextText3", "TextText", 16, 2000, 3},
    {"LX_GameTextText4", "TextText", 24, 2000, 3},     {"LX_GameTextText5", "TextText", 24, 2000, 3},
    {"LX_GameTextText6", "TextText", 24, 2000, 3},     {"LX_GameTextText7", "TextText", 24, 2000, 3},
    {"LX_GameTextText8", "TextText", 24, 2000, 3},     {"LX_GameTextText9", "TextText", 24, 2000, 3},
    {"LX_GameTextText10", "TextText", 26, 2000, 3},    {"LX_GameTextText11", "TextText", 24, 2000, 3},
    {"LX_GameZhuyin", "TextText", 24, 1800, 2.5f},     {"LX_GameZhuyin2", "TextText", 26, 1800, 2.5f},
    {"LX_GameTones", "TextText", 24, 2000, 3},
};

TEST(MatchingContent, ScenesAndTemplatesLoadWithoutProblems) {
    LogCapture quiet;
    std::vector<Problem> problems = checkContent(kContent);
    for (const Problem& p : problems) ADD_FAILURE() << formatProblem(p);
}

TEST(MatchingContent, EveryLevelHandsItsWholeListToTheController) {
    for (const Level& l : kLevels) {
        SCOPED_TRACE(l.scene);
        Player p(l.scene);
        ASSERT_TRUE(p.ready());
        DuoGameController& c = p.controller();
        EXPECT_EQ(c.pairsType, l.kind);
        // Image and text pairs have separate lists; the larger size is that of the filled one.
        EXPECT_EQ(std::max(c.pairs.size(), c.pairsTextText.size()), l.pairs);
        for (auto& s : c.pairs) EXPECT_TRUE(s && !s->name.empty());
        EXPECT_EQ(c.pairsArray.size(), static_cast<size_t>(2 * c.pairsCount));
    }
}

// The unlock threshold is for players who know the words, not for fast random tapping.
TEST(MatchingContent, AGoodPlayerReachesTheThresholdAndACarelessOneDoesNot) {
    for (const Level& l : kLevels) {
        SCOPED_TRACE(l.scene);
        Player good(l.scene);
        ASSERT_TRUE(good.ready());
        EXPECT_GE(good.play({l.goodSecondsPerPair, 1, false}), l.threshold);
        // A new player for each style: play() returns the stored record, so a reused one could
        // give back the good player's score.
        Player careless(l.scene);
        EXPECT_LT(careless.play({1.5f, 0, true}), l.threshold);
        Player guesser(l.scene);
        EXPECT_LT(guesser.play({1, 0, false, true}), l.threshold);
    }
}

}  // namespace
}  // namespace zy

namespace zy {
namespace {

// A scene that sets every designer field and binds every operation: each must be registered
// under its own name, or the load reports it.
TEST(MatchingContent, EveryDesignerFieldAndOperationCanBeSetFromAScene) {
    const fs::path root = fs::path(ZIYOU_TEST_DATA) / "matching" / "content";
    LogCapture log;
    Runtime rt;
    rt.use<Resources>().setRoot(root);
    SceneFileSource scenes(root);
    rt.world().setSceneSource(&scenes);
    ASSERT_TRUE(rt.world().loadSceneNow("MatchingFields"));
    EXPECT_EQ(log.count(LogLevel::Error), 0);
    for (auto& l : log.lines()) EXPECT_NE(l.level, LogLevel::Error) << l.message;

    World& w = rt.world();
    auto* c = w.findComponent<DuoGameController>();
    ASSERT_NE(c, nullptr);
    // The holders' lists replaced the controller's own on wake.
    ASSERT_EQ(c->pairs.size(), 2u);
    EXPECT_EQ(c->pairs[0]->name, "貓");
    ASSERT_EQ(c->pairsTextText.size(), 2u);
    EXPECT_EQ(c->pairsTextText[1].firstText, "水");
    EXPECT_EQ(c->pairsTextText[1].secondText, "shuǐ");

    EXPECT_EQ(c->defaultButton.get(), w.find("Canvas/Card"));
    EXPECT_EQ(c->firstGroup.get(), w.find("Canvas/First"));
    EXPECT_EQ(c->secondGroup.get(), w.find("Canvas/Second"));
    EXPECT_EQ(c->pauseCanvas.get(), w.find("Canvas/Pause"));
    EXPECT_EQ(c->gameOverCanvas.get(), w.find("Canvas/Over"));
    EXPECT_EQ(c->victoryCanvas.get(), w.find("Canvas/Win"));
    EXPECT_FALSE(c->randomizePairs);
    EXPECT_FLOAT_EQ(c->bonusPerLevel, 37.5f);
    EXPECT_EQ(c->levelNamePrefix, "回合");
    EXPECT_EQ(c->pairsCount, 3);
    EXPECT_EQ(c->pairsIncrease, 1);
    EXPECT_EQ(c->pairsMaximum, 5);
    EXPECT_FLOAT_EQ(c->time, 42);
    EXPECT_EQ(c->mainMenuLevelName, "Home");
    EXPECT_EQ(c->soundSourceTag, "Speaker");
    EXPECT_EQ(c->confirmButton, "Jump");
    EXPECT_EQ(c->pauseButton, "Stop");
    EXPECT_EQ(c->interstitialAdUnitId, "unit-7");
    // Pointers to members let one check cover the eight sound fields; the null test comes first,
    // so an unset clip fails the check and does not crash.
    for (auto clip : {&DuoGameController::soundSelect, &DuoGameController::soundCorrect, &DuoGameController::soundWrong,
                      &DuoGameController::soundTimeUp, &DuoGameController::soundLevelUp, &DuoGameController::soundGameOver,
                      &DuoGameController::soundVictory, &DuoGameController::soundPronounce})
        EXPECT_TRUE(c->*clip && (c->*clip)->name == "click");

    // A pause without the menu leaves the controller's object active; one with the menu turns it
    // off.
    w.find("Canvas/Ops/PauseQuietly")->get<Button>()->click();
    EXPECT_TRUE(c->isPaused);
    EXPECT_TRUE(c->object().activeSelf());
    w.find("Canvas/Ops/Resume")->get<Button>()->click();
    EXPECT_FALSE(c->isPaused);
    SceneObject* pick = w.find("Canvas/Ops/Pick");
    pick->get<Button>()->click();
    EXPECT_EQ(c->firstObject.get(), pick);
    w.find("Canvas/Ops/Others")->get<Button>()->click();
    EXPECT_EQ(c->pairsLeft, 2);  // UpdateLevel built both sprite pairs
    // The load is just requested: no frame runs after the click, so the controller is still there
    // to be checked.
    EXPECT_EQ(w.pendingSceneName(), "MatchingFields");
    EXPECT_EQ(log.count(LogLevel::Error), 0);
}

}  // namespace
}  // namespace zy
