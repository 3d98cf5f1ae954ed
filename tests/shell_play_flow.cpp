/*
 * Drives whole scenes of the game frame by frame and checks what the player would see and what
 * gets stored. A test usually puts preferences in memory, loads a scene, takes it to the wanted
 * point with a short text script, sets scores or clocks directly on the controller, then reads
 * scene objects, preferences or recorded calls. One Runtime lasts for a whole test, so preferences
 * and services carry over from one scene to the next and loops over cases must clear what an
 * earlier case stored. The pace preference is set before the scene is loaded. Two tests at the end
 * need no script: one reads the notices and licence as text, the other builds a tiny scene in
 * code.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "app/Script.h"
#include "platform/backends/sdl/HouseAds.h"
#include "platform/backends/scene/SceneFiles.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/services/Ads.h"
#include "platform/services/App.h"
#include "platform/services/Prefs.h"
#include "platform/services/Random.h"
#include "platform/services/Resources.h"
#include "platform/services/Speech.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Input.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiSelection.h"
#include "shell/AboutPanel.h"
#include "shell/GameControllerCore.h"
#include "shell/LevelUnlock.h"
#include "quiz/BrainGameController.h"

namespace zy {
namespace {

namespace fs = std::filesystem;
// The test data directory and the scripts directory are siblings, so the path goes up one level
// from the data.
const fs::path kScripts = fs::path(ZIYOU_TEST_DATA) / ".." / "scripts";

// The real content, played headless through scripts, with recording services.
class PlayFlow : public ::testing::Test {
protected:
    void SetUp() override {
        // Prefs and App are also kept as members so tests can seed records and count quit calls;
        // the speech and ads recorders are reached through the runtime alone. A test that wants
        // real ad behaviour replaces the Ads service before it loads its scene.
        rt.setService<Prefs>(prefs);
        rt.setService<App>(app);
        rt.setService<Speech>(std::make_shared<RecordingSpeech>());
        rt.setService<Ads>(std::make_shared<RecordingAds>());
        rt.use<Resources>().setRoot(ZIYOU_CONTENT_DIR);
        installInput(rt);
        // The world gets the address of the member, so the source must stay alive as long as
        // scenes are loaded by name.
        rt.world().setSceneSource(&scenes);
        // A fixed seed makes the shuffles repeat from run to run, so a failure can be reproduced.
        rt.use<Random>().seed(5);
    }
    // Runs a script given as text against the shared runtime. Each call makes a new runner, but
    // the world, the selection and the preferences stay as the previous call left them, which lets
    // a test alternate script steps with direct changes to the controller.
    void run(const std::string& text, const std::string& name = "t.zys") {
        ScriptRunner runner(rt);
        std::string error;
        // An ASSERT in a helper returns from the helper alone: a script that does not load is
        // reported, and the calling test goes on with its next statement.
        ASSERT_TRUE(runner.loadText(text, name, &error)) << error;
        std::ostringstream out;
        runner.setOutput(out);
        // Each failed expectation of the script becomes a gtest failure of its own, so one run can
        // report several.
        for (auto& f : runner.run().failures) ADD_FAILURE() << f;
    }
    void runFile(const std::string& file) {
        ScriptRunner runner(rt);
        std::string error;
        ASSERT_TRUE(runner.loadFile(kScripts / file, &error)) << error;
        std::ostringstream out;
        runner.setOutput(out);
        for (auto& f : runner.run().failures) ADD_FAILURE() << f;
    }
    // Gives null when the scene has no tagged object or that object has no GameControllerCore. The
    // pointer belongs to the loaded scene, so fetch it again after every scene load.
    GameControllerCore* controller() {
        SceneObject* gc = rt.world().findWithTag("GameController");
        return gc ? gc->get<GameControllerCore>() : nullptr;
    }

    Runtime rt;
    SceneFileSource scenes{ZIYOU_CONTENT_DIR};
    std::shared_ptr<MemoryPrefs> prefs = std::make_shared<MemoryPrefs>();
    std::shared_ptr<RecordingApp> app = std::make_shared<RecordingApp>();
};

// One full Escape stroke: the Cancel button and key code 27 go down together, one frame sees them
// pressed, and another sees them released. Without the release a second stroke would not be a new
// press. The text ends in a newline so that more commands can be appended.
const char* kEscape = "press Cancel\nkey-press 27\nframes 1\nrelease Cancel\nkey-release 27\nframes 1\n";

TEST_F(PlayFlow, EscapeGoesOneStepBackAndQuitsOnlyFromTheStartMenusQuestion) {
    ASSERT_TRUE(rt.world().loadSceneNow("LX_StartMenu"));
    runFile("back_keys.zys");
    EXPECT_EQ(app->quits, 0) << "no step back quits the game";

    // Every level menu leads back to the start menu.
    for (const char* menu : {"LX_MenuMatching", "LX_MenuTextText", "LX_WordMenu", "LX_MenuQuiz"}) {
        SCOPED_TRACE(menu);
        ASSERT_TRUE(rt.world().loadSceneNow(menu));
        // The extra frame after the stroke lets the scene change take effect before the scene name
        // is compared.
        run(std::string("frames 1\n") + kEscape + "frames 1\nexpect-scene LX_StartMenu\n");
    }
    EXPECT_EQ(app->quits, 0);
    // The loop above ended on the start menu, so this stroke opens the question and the next one
    // answers it. The count going 0, 0, 1 shows that one stroke never does both.
    run(std::string(kEscape) + "expect-active Canvas/QuitPanel true\n");
    EXPECT_EQ(app->quits, 0) << "the start menu asks first";
    run(kEscape);
    EXPECT_EQ(app->quits, 1) << "escape on the question quits";
}

TEST_F(PlayFlow, AQuizGoesBackFromItsStartPanelAndPausesInPlay) {
    ASSERT_TRUE(rt.world().loadSceneNow("LX_GameQuiz"));
    // Escape has two meanings in the quiz: on the start panel it leaves for the quiz menu, and
    // once play has begun it opens the pause panel, with a second stroke closing it in the same
    // scene.
    run(std::string("frames 2\nexpect-active Canvas/StartPanel true\n") + kEscape +
        "frames 1\nexpect-scene LX_MenuQuiz\n");
    ASSERT_TRUE(rt.world().loadSceneNow("LX_GameQuiz"));
    run(std::string("frames 2\nclick Canvas/StartPanel/Start\nseconds 2\nexpect-active Canvas/PausePanel false\n") + kEscape +
        "expect-active Canvas/PausePanel true\n" + kEscape + "expect-active Canvas/PausePanel false\nexpect-scene LX_GameQuiz\n");
    EXPECT_EQ(app->quits, 0);
}

// The full-screen ad of an ending comes with the result panel under it, the record already stored,
// and its go button leaves the result on screen before the advertised mode opens.
TEST_F(PlayFlow, TheEndingAdCoversAResultThatIsAlreadyThereAndItsGoButtonKeepsIt) {
    LogCapture quiet;
    // The ads read this variable as their clock through a captured reference. Time for them moves
    // when the test adds to it, apart from the frames the scripts run.
    double now = 0;
    auto settings = HouseAdsSettings::load(fs::path(ZIYOU_CONTENT_DIR) / "ads" / "ads.yaml");
    ASSERT_TRUE(settings);
    // Both limits are set to zero before the settings are handed to HouseAds, so an interstitial
    // may come at the first ending and again at the second.
    settings->firstInterstitialAfter = settings->interstitialGap = 0;  // the cap has its own test (sdl_ads.cpp)
    auto house = std::make_shared<HouseAds>(*settings, [&] { return now; });
    house->openScene = [&](const std::string& scene) { rt.world().loadScene(scene); };
    // While a scene load is pending the name is empty, so the ads are not told of a scene that is
    // about to be replaced.
    house->activeScene = [&] { return rt.world().sceneLoadPending() ? std::string() : rt.world().activeSceneName(); };
    house->dropCreativesWithoutScene([&](const std::string& scene) { return scenes.has(scene); });
    // Equal counts mean that dropping the creatives whose scene cannot be found removed none of
    // them.
    ASSERT_EQ(house->settings().creatives.size(), settings->creatives.size()) << "every shipped ad has its scene";
    house->init(settings->appId);
    rt.setService<Ads>(house);

    // The quiz shows its ad with its panel too (quiz_play.cpp).
    for (const char* level : {"LX_Game1", "LX_GameWord"}) {
        SCOPED_TRACE(level);
        ASSERT_TRUE(rt.world().loadSceneNow(level));
        run("frames 1\n");
        now += 1;  // the interstitial has loaded
        const std::string record = std::string(level) + "HighScore";
        GameControllerCore* gc = controller();
        ASSERT_NE(gc, nullptr);
        run(kEscape);  // starts a word game, pauses a matching one
        // The matching game is resumed before its clock is set to zero, so both levels go on to
        // the ending from a running game.
        if (gc->isPaused) gc->Unpause();
        gc->score = 700;
        gc->timeLeft = 0;
        const char* panel = "Canvas/GameOverPanel";
        int frames = 0;
        // Steps one frame at a time and demands that the panel is absent in every frame before the
        // ad, so panel and ad must appear within the same frame. The limit of 600 frames turns an
        // ad that never comes into a failure instead of an endless loop.
        while (!house->overlayShowing() && frames++ < 600) {
            SceneObject* shown = rt.world().find(panel);
            ASSERT_EQ(shown, nullptr) << "the panel came " << frames << " frames before its ad";
            run("frames 1\n");
        }
        ASSERT_TRUE(house->overlayShowing());
        ASSERT_NE(rt.world().find(panel), nullptr) << "the result is under the ad";
        // The record is read while the ad still covers the result, which shows that storing it
        // does not wait for the ad to be closed.
        EXPECT_FLOAT_EQ(prefs->getFloat(record, 0), 700);
        // Noted before the click, since the click takes the overlay away and the creative is
        // needed later to name the expected scene.
        const std::string promoted = house->overlayCreative()->scene;
        house->click(house->overlayCard().center());
        run("frames 1\n");
        EXPECT_FALSE(house->overlayShowing());
        EXPECT_NE(rt.world().find(panel), nullptr) << "the result is the first thing seen";
        EXPECT_EQ(rt.world().activeSceneName(), level);
        // Moves the ad clock by exactly the time the result is kept on screen. The update then
        // asks for the advertised scene, and the following frame carries out the load.
        now += HouseAds::kResultSeconds;
        house->update();
        run("frames 1\n");
        EXPECT_EQ(rt.world().activeSceneName(), promoted);
    }

    // A player who plays the level again before the advertised mode opens stays in the new game.
    ASSERT_TRUE(rt.world().loadSceneNow("LX_Game1"));
    run("frames 1\n");
    now += 1;
    controller()->timeLeft = 0;
    run("seconds 1\n");
    ASSERT_TRUE(house->overlayShowing());
    house->click(house->overlayCard().center());
    // Again is pressed one frame after the ad's go button, while the ad clock has not moved, so
    // the advertised scene is still waiting to be opened.
    run("frames 1\nclick Canvas/GameOverPanel/Buttons/Again\n");
    // Runs 240 frames and adds 1/60 s to the ad clock after each, four seconds in all, with an
    // update every time so that a leftover request would have its chance to open the other scene.
    for (int i = 0; i < 60 * 4; ++i) {
        run("frames 1\n");
        now += 1.0 / 60;
        house->update();  // as the front end does after every frame
    }
    EXPECT_EQ(rt.world().activeSceneName(), "LX_Game1");
    EXPECT_EQ(rt.world().find("Canvas/GameOverPanel"), nullptr) << "a new game, not the old result";
    // An empty name means the request itself was given up, not merely delayed past the end of the
    // loop.
    EXPECT_TRUE(house->pendingScene().empty());
}

// A relaxed pace: the clock at half speed or stopped, wrong pairs free, and records kept apart
// where no level menu reads them.
TEST_F(PlayFlow, ARelaxedPaceSlowsOrStopsTheClockAndKeepsItsRecordsApart) {
    struct Case {
        float pace;
        float secondsGone;  // of 80, after 10 s of play and one wrong pair
        const char* recordKey;
    };
    // Normal pace loses the 10 s played plus 3 s for the wrong pair, 13 in all. Pace 1 loses 10 ×
    // 0.5 = 5 and nothing for the pair. Pace 2 loses nothing. Both relaxed paces share one record
    // key.
    const Case cases[] = {{0, 13, "LX_Game1HighScore"}, {1, 5, "LX_Game1RelaxedHighScore"}, {2, 0, "LX_Game1RelaxedHighScore"}};
    for (const Case& c : cases) {
        SCOPED_TRACE("pace " + std::to_string(c.pace));
        // The preferences outlive the scene, so a record from the previous case would upset the
        // hasKey check and the menu lock below.
        for (const char* key : {"LX_Game1HighScore", "LX_Game1RelaxedHighScore"}) prefs->deleteKey(key);
        prefs->setFloat("PlayPace", c.pace);
        ASSERT_TRUE(rt.world().loadSceneNow("LX_Game1"));
        run("frames 1\n");
        GameControllerCore* gc = controller();
        ASSERT_NE(gc, nullptr);
        // A wrong pair: a card of each group whose words differ.
        SceneObject* first = rt.world().find("Canvas/FirstGroup");
        SceneObject* second = rt.world().find("Canvas/SecondGroup");
        ASSERT_TRUE(first && second);
        SceneObject* picture = first->children().at(0);
        SceneObject* wrongWord = nullptr;
        // A picture's sprite name is the text of its matching word card, so comparing the two
        // tells a wrong pair from a right one whatever the shuffle.
        const std::string pictureName = picture->findChild("Image")->get<Image>()->sprite->name;
        for (SceneObject* w : second->children())
            if (w->activeSelf() && w->findChild("Text")->get<Text>()->text != pictureName) wrongWord = w;
        ASSERT_NE(wrongWord, nullptr);
        run("click Canvas/FirstGroup/Card(Clone)[0]\n");
        // The word card was found as an object rather than by a script path, so it is clicked
        // through its Button.
        wrongWord->get<Button>()->click();
        run("seconds 10\n");
        EXPECT_NEAR(gc->time - gc->timeLeft, c.secondsGone, 0.1f);

        // 2500 is above the 1800 that opens the level after LX_Game1. The fourth button staying
        // locked at a relaxed pace is therefore due to the separate record, not to a low score.
        gc->score = 2500;
        gc->timeLeft = 0;
        run("seconds 1\nexpect-active Canvas/GameOverPanel true\n");
        EXPECT_FLOAT_EQ(prefs->getFloat(c.recordKey, 0), 2500);
        EXPECT_EQ(prefs->hasKey("LX_Game1HighScore"), c.pace == 0) << "a relaxed record is not the level's record";
        ASSERT_TRUE(rt.world().loadSceneNow("LX_MenuMatching"));
        run(std::string("frames 1\nexpect-interactable Canvas/Levels/Button4 ") + (c.pace == 0 ? "true" : "false") + "\n");
    }
}

// An ending panel tells the truth about the level's menu: a score that opens the next level says so
// and offers it, even when the clock ran out; one that falls short says by how much; the next
// button follows the menu's lock, whatever the pace.
TEST_F(PlayFlow, EndingPanelsSayWhatTheScoreDidToTheNextLevel) {
    struct Case {
        const char* name;
        const char* scene;
        bool victory;
        float pace, score;
        float earlierRecord;  // of the same level, from a normal game; 0 for none
        const char* title;
        const char* needed;
        bool next;
    };
    // The bar is 600 for LX_GameWord and 1800 for LX_Game1: 500 points leave 100 missing, 1500
    // leave 300. In the fourth case the score of 100 opens nothing, but the earlier normal record
    // of 650 already did, so Next is offered beside the relaxed message. LX_Game10 has no next
    // level, so neither a shortfall nor Next is shown.
    const Case cases[] = {
        {"time up above the bar", "LX_GameWord", false, 0, 700, 0, "過關", "", true},
        {"time up below it", "LX_GameWord", false, 0, 500, 0, "遊戲結束", "還差 100 分", false},
        {"relaxed time up", "LX_GameWord", false, 2, 700, 0, "遊戲結束", "放鬆模式不開啟新關卡", false},
        {"relaxed, the next level open before", "LX_GameWord", false, 1, 100, 650, "遊戲結束", "放鬆模式不開啟新關卡", true},
        {"a win above the bar", "LX_Game1", true, 0, 2000, 0, "恭喜過關", "", true},
        {"a win below it", "LX_Game1", true, 0, 1500, 0, "完成了", "還差 300 分", false},
        {"a relaxed win", "LX_Game1", true, 1, 2500, 0, "完成了", "放鬆模式不開啟新關卡", false},
        {"the last level opens nothing", "LX_Game10", false, 0, 1000, 0, "遊戲結束", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Records stored by one case would open levels for a later one, so each case starts
        // without them and then adds its own earlier record.
        for (const char* key : {"LX_GameWordHighScore", "LX_Game1HighScore", "LX_Game10HighScore", "LX_Game11HighScore",
                                "LX_GameWord2HighScore"})
            prefs->deleteKey(key);
        if (c.earlierRecord > 0) prefs->setFloat(std::string(c.scene) + "HighScore", c.earlierRecord);
        prefs->setFloat("PlayPace", c.pace);
        ASSERT_TRUE(rt.world().loadSceneNow(c.scene));
        const bool words = std::string(c.scene) == "LX_GameWord";
        // The word game waits behind a start panel that must be clicked; the picture levels are
        // playing after one frame.
        run(words ? "frames 2\nclick Canvas/StartPanel/Box/Start\nframes 1\n" : "frames 1\n");  // starts the word game
        GameControllerCore* gc = controller();
        ASSERT_NE(gc, nullptr);
        gc->score = c.score;
        // A win is started as the controller's own routine, because playing out the whole board is
        // not needed; a loss comes about by the clock reaching zero.
        if (c.victory)
            gc->startRoutine("Victory", 0.0f);
        else
            gc->timeLeft = 0;
        const std::string panel = c.victory ? "Canvas/VictoryPanel" : "Canvas/GameOverPanel";
        // One script checks title, shortfall line and Next button together once the panel is up.
        // An empty text is expected where nothing is missing or there is nothing to open.
        run("wait-active " + panel + " 5\nexpect-text " + panel + "/TextTitle \"" + c.title + "\"\nexpect-text " + panel +
            "/Needed \"" + c.needed + "\"\nexpect-active " + panel + "/Buttons/Next " + (c.next ? "true" : "false") + "\n");
        // Where Next is hidden there is nowhere to go on to, so the case ends here. On a victory
        // panel the keyboard selection must then rest on Again.
        if (!c.next) {
            if (c.victory) run("expect-selected " + panel + "/Buttons/Again\n");  // not the hidden next button
            continue;
        }
        // The button leads where the menu would let the player go.
        run("click " + panel + "/Buttons/Next\nseconds 2\nexpect-scene " + (words ? "LX_GameWord2" : "LX_Game11") + "\n");
        ASSERT_TRUE(rt.world().loadSceneNow(words ? "LX_WordMenu" : "LX_MenuMatching"));
        // The next level's button: the second of the word menu, the fourth of the pictures (after 注音).
        run(std::string("frames 1\nexpect-interactable Canvas/Levels/") + (words ? "Button2" : "Button4") + " true\n");
    }
}

// A relaxed pace says so on every menu and where the clock is; without a timer there is no clock.
TEST_F(PlayFlow, ARelaxedPaceShowsItsBadgeOnMenusAndInPlaceOfTheClock) {
    struct Case {
        float pace;
        const char* badge;  // nullptr: none
        bool stopwatch, clock;
    };
    // The stopwatch column is the Clock object, and the clock column covers both Bar and Text. At
    // pace 1 the badge takes the stopwatch's place while bar and text go on showing time; at pace
    // 2 all three are gone.
    const Case cases[] = {{0, nullptr, true, true}, {1, "放慢", false, true}, {2, "不計時", false, false}};
    auto shown = [](bool on) { return std::string(on ? "true" : "false"); };
    for (const Case& c : cases) {
        SCOPED_TRACE("pace " + std::to_string(c.pace));
        prefs->setFloat("PlayPace", c.pace);
        for (const char* menu : {"LX_StartMenu", "LX_MenuMatching", "LX_MenuTextText", "LX_WordMenu", "LX_MenuQuiz"}) {
            SCOPED_TRACE(menu);
            ASSERT_TRUE(rt.world().loadSceneNow(menu));
            // The badge pointer converts to a bool here: null gives false, and the label is then
            // not asked for.
            run("frames 1\nexpect-active Canvas/PaceBadge " + shown(c.badge) + "\n" +
                (c.badge ? std::string("expect-text Canvas/PaceBadge/Label \"") + c.badge + "\"\n" : ""));
        }
        for (const char* game : {"LX_Game1", "LX_GameTextText", "LX_GameWord", "LX_GameQuiz"}) {
            SCOPED_TRACE(game);
            ASSERT_TRUE(rt.world().loadSceneNow(game));
            const std::string timer = "Canvas/Hud/TimerIcon/";
            run("frames 2\nexpect-active " + timer + "PaceBadge " + shown(c.badge) + "\nexpect-active " + timer + "Clock " +
                shown(c.stopwatch) + "\nexpect-active " + timer + "Bar " + shown(c.clock) + "\nexpect-active " + timer +
                "Text " + shown(c.clock) + "\n" +
                (c.badge ? "expect-text " + timer + "PaceBadge/Label \"" + c.badge + "\"\n" : std::string()));
        }
    }
}

// Every mode keeps a relaxed game's record apart from the level's, whichever ending stores it.
TEST_F(PlayFlow, EveryModeKeepsRelaxedRecordsApart) {
    enum class Ending { Core, QuizLost, QuizWon };
    struct Case {
        const char* scene;
        const char* start;  // the script that gets a game going
        Ending ending;
    };
    // The quiz appears twice because losing and winning are separate routines that each have to
    // store the record. Its scripts wait for the first answer, so a question is up before the
    // ending is forced.
    const Case cases[] = {
        {"LX_Game1", "frames 1\n", Ending::Core},
        {"LX_GameTextText", "frames 1\n", Ending::Core},
        {"LX_GameWord", "frames 2\nclick Canvas/StartPanel/Box/Start\nseconds 1\n", Ending::Core},
        {"LX_GameQuiz", "frames 2\nclick Canvas/StartPanel/Start\nwait-active Canvas/Answers/Answer1 10\n", Ending::QuizLost},
        {"LX_GameQuiz", "frames 2\nclick Canvas/StartPanel/Start\nwait-active Canvas/Answers/Answer1 10\n", Ending::QuizWon},
        {"LX_GameQuizWheel",
         "frames 2\nclick Canvas/StartPanel/Start\nframes 2\nclick Canvas/WheelPanel/Start\n"
         "wait-active Canvas/Answers/Answer1 20\n",
         Ending::QuizLost},
    };
    for (const Case& c : cases) {
        for (float pace : {0.0f, 1.0f, 2.0f}) {
            SCOPED_TRACE(std::string(c.scene) + " ending " + std::to_string(static_cast<int>(c.ending)) + " pace " +
                         std::to_string(pace));
            const std::string normal = std::string(c.scene) + "HighScore", relaxed = std::string(c.scene) + "RelaxedHighScore";
            // Both keys are cleared for every scene and pace, since the checks below ask whether a
            // key exists at all and not just what it holds.
            prefs->deleteKey(normal);
            prefs->deleteKey(relaxed);
            prefs->setFloat("PlayPace", pace);
            ASSERT_TRUE(rt.world().loadSceneNow(c.scene));
            run(c.start);
            SceneObject* gc = rt.world().findWithTag("GameController");
            ASSERT_NE(gc, nullptr);
            if (c.ending == Ending::Core) {
                GameControllerCore* core = gc->get<GameControllerCore>();
                ASSERT_NE(core, nullptr);
                core->score = 2500;
                core->startRoutine(core->GameOver(0));
            } else {
                BrainGameController* quiz = gc->get<BrainGameController>();
                ASSERT_NE(quiz, nullptr);
                ASSERT_FALSE(quiz->players.empty());
                // All players get the same score, so the result does not depend on which of them
                // the record is taken from.
                for (auto& p : quiz->players) p.score = 2500;
                quiz->startRoutine(c.ending == Ending::QuizWon ? quiz->Victory(0) : quiz->GameOver(0));
            }
            run("frames 2\n");
            EXPECT_FLOAT_EQ(prefs->getFloat(pace == 0 ? normal : relaxed, 0), 2500) << "the game's own record";
            // The two key checks mirror each other: at pace 0 just the normal key may exist, at
            // paces 1 and 2 just the relaxed one. A game that wrote both would fail.
            EXPECT_EQ(prefs->hasKey(normal), pace == 0) << "a relaxed record is not the level's record";
            EXPECT_EQ(prefs->hasKey(relaxed), pace != 0) << "a normal game leaves the relaxed record alone";
        }
    }
}

// The same words for the same acts in every mode: playing the level again, going to the mode's
// menu (or, from the featured level, to the start menu, its only menu).
TEST_F(PlayFlow, EveryModeNamesTheSameActsAlike) {
    LogCapture quiet;
    // These three are listed by hand; the rest come from the level ladders, so a level added to a
    // ladder is checked here too.
    std::vector<std::string> games = {"LX_GameVertical", "LX_GameQuiz", "LX_GameQuizWheel"};
    for (const LevelLadder* ladder : {&matchingLadder(), &textTextLadder(), &wordLadder()})
        games.insert(games.end(), ladder->scenes.begin(), ladder->scenes.end());
    for (const std::string& game : games) {
        SCOPED_TRACE(game);
        ASSERT_TRUE(rt.world().loadSceneNow(game));
        const std::string menu = game == "LX_GameVertical" ? "主選單" : "選關";
        std::string script = "frames 1\n";
        // The panels are not opened first: their labels are compared as the scene has them after
        // one frame.
        for (const char* panel : {"PausePanel", "GameOverPanel", "VictoryPanel"}) {
            script += std::string("expect-text Canvas/") + panel + "/Buttons/Again/Label \"再玩一次\"\n";
            script += std::string("expect-text Canvas/") + panel + "/Buttons/MainMenu/Label \"" + menu + "\"\n";
        }
        run(script);
    }
    // The featured level has no next level: its victory leads to the start menu by one button.
    ASSERT_TRUE(rt.world().loadSceneNow("LX_GameVertical"));
    GameControllerCore* gc = controller();
    ASSERT_NE(gc, nullptr);
    gc->score = 3000;
    gc->startRoutine("Victory", 0.0f);
    run("wait-active Canvas/VictoryPanel 5\nexpect-active Canvas/VictoryPanel/Buttons/Next false\n"
        "expect-selected Canvas/VictoryPanel/Buttons/Again\n");
}

// A level menu marks the levels that are passed: their record reached what opens the next one.
TEST_F(PlayFlow, LevelMenusMarkThePassedLevels) {
    // The bar itself counts as passed: 1800 marks LX_Game1 and 1799 leaves LX_Game11 unmarked.
    // Likewise 600 is just enough for LX_GameWord.
    prefs->setFloat("LX_Game1HighScore", 1800);      // passed, just
    prefs->setFloat("LX_Game11HighScore", 1799);     // played, not passed
    prefs->setFloat("LX_Game2RelaxedHighScore", 5000);  // relaxed records pass nothing
    prefs->setFloat("LX_GameWordHighScore", 600);
    ASSERT_TRUE(rt.world().loadSceneNow("LX_MenuMatching"));
    // 動物 and 數字和時間 come after the two 注音 levels.
    run("frames 1\nexpect-active Canvas/Levels/Button3/Passed true\nexpect-active Canvas/Levels/Button4/Passed false\n"
        "expect-active Canvas/Levels/Button5/Passed false\nexpect-active Canvas/Levels/Button1/Passed false\n");
    ASSERT_TRUE(rt.world().loadSceneNow("LX_WordMenu"));
    run("frames 1\nexpect-active Canvas/Levels/Button1/Passed true\nexpect-active Canvas/Levels/Button2/Passed false\n");
}

// The board's arrows stay on the board: Right from the last word card is no way to the sound
// button, which Enter would then press.
TEST_F(PlayFlow, ArrowsFromTheBoardStayOnTheBoard) {
    for (const char* level : {"LX_Game1", "LX_GameTextText"}) {
        SCOPED_TRACE(level);
        ASSERT_TRUE(rt.world().loadSceneNow(level));
        run("frames 2\n");
        SceneObject* words = rt.world().find("Canvas/SecondGroup");
        ASSERT_NE(words, nullptr);
        SceneObject* last = nullptr;
        // Finds the active word card whose centre lies furthest right, the place from which Right
        // has no further card to go to.
        for (SceneObject* c : words->children())
            if (c->activeSelf() && (!last || c->transform().worldRect().center().x > last->transform().worldRect().center().x))
                last = c;
        ASSERT_NE(last, nullptr);
        UiSelection& sel = rt.use<UiSelection>();
        // Each step starts from the card the previous one reached, so the path wanders over the
        // board. Staying on the same card is accepted; what fails is an empty selection or an
        // object outside the two card groups.
        for (const char* dir : {"right", "down", "up", "up", "up", "right"}) {
            SCOPED_TRACE(dir);
            sel.select(last);
            run(std::string("navigate ") + dir + "\nframes 1\n");
            SceneObject* now = sel.selected();
            ASSERT_NE(now, nullptr);
            EXPECT_TRUE(now->parent() == words || now->parent() == rt.world().find("Canvas/FirstGroup")) << now->path();
            last = now;
        }
    }
}

TEST_F(PlayFlow, AQuizQuestionTimerKeepsTheRelaxedPace) {
    for (float pace : {1.0f, 2.0f}) {
        SCOPED_TRACE("pace " + std::to_string(pace));
        prefs->setFloat("PlayPace", pace);
        ASSERT_TRUE(rt.world().loadSceneNow("LX_GameQuiz"));
        run("frames 2\nclick Canvas/StartPanel/Start\n");
        SceneObject* gc = rt.world().findWithTag("GameController");
        ASSERT_NE(gc, nullptr);
        BrainGameController* quiz = gc->get<BrainGameController>();
        ASSERT_NE(quiz, nullptr);
        run("wait-active Canvas/Answers/Answer1 10\n");
        // The timer must already be running, or the unchanged time expected at pace 2 would prove
        // nothing.
        ASSERT_TRUE(quiz->timerRunning);
        const float before = quiz->timeLeft;
        run("seconds 2\n");
        // Two seconds of play take 2 × 0.5 = 1 s from the question at pace 1 and none at pace 2.
        EXPECT_NEAR(before - quiz->timeLeft, pace == 1 ? 1.0f : 0.0f, 0.05f);
    }
}

// The settings panel stores the pace at once and marks the stored one; the about panel pages
// through the notices.
TEST_F(PlayFlow, TheStartMenuPanelsStoreThePaceAndTheAdsSwitchAndPageThroughTheNotices) {
    LogCapture quiet;
    auto settings = HouseAdsSettings::load(fs::path(ZIYOU_CONTENT_DIR) / "ads" / "ads.yaml");
    ASSERT_TRUE(settings);
    double now = 0;
    // Uses the real house ads in place of the recorder, so the switch in the settings can be seen
    // to act on the banner. The clock is again a local variable moved by hand.
    auto house = std::make_shared<HouseAds>(*settings, [&] { return now; });
    connectHouseAds(*house, rt, [](const std::string&, float) {});
    rt.setService<Ads>(house);
    ASSERT_TRUE(rt.world().loadSceneNow("LX_StartMenu"));
    run("frames 1\n");
    now += 1;  // the banner has loaded
    // The scripts' frames are not relied on to drive the ads, so the test calls update itself,
    // here to bring the banner up and later to take it down.
    house->update();
    EXPECT_EQ(house->shownBanners().size(), 1u) << "the start menu's banner";
    // Follows each choice in two places: the stored preference and the marks. Picking an option
    // must move the mark, so the old option is checked to have lost it. The stored numbers are 2
    // for Off in the pace row, 2 for Zhuyin, 3 for Pinyin, 1 for Kai and 0 for ads off.
    run("frames 1\nclick Canvas/Extras/Settings\nframes 1\n"
        "expect-active Canvas/SettingsPanel/Box/Options/Normal/Mark true\n"
        "click Canvas/SettingsPanel/Box/Options/Off\nframes 1\nexpect-pref PlayPace 2\n"
        "expect-active Canvas/SettingsPanel/Box/Options/Normal/Mark false\n"
        "expect-active Canvas/SettingsPanel/Box/Options/Off/Mark true\n"
        // No annotation and the text face until the player picks another.
        "expect-active Canvas/SettingsPanel/Box/Annotation/Off/Mark true\nexpect-active Canvas/SettingsPanel/Box/Face/Hei/Mark true\n"
        "click Canvas/SettingsPanel/Box/Annotation/Zhuyin\nclick Canvas/SettingsPanel/Box/Face/Kai\nframes 1\n"
        "expect-pref Annotation 2\nexpect-pref TextFace 1\nexpect-active Canvas/SettingsPanel/Box/Annotation/Off/Mark false\n"
        "expect-active Canvas/SettingsPanel/Box/Annotation/Zhuyin/Mark true\nexpect-active Canvas/SettingsPanel/Box/Face/Kai/Mark true\n"
        "click Canvas/SettingsPanel/Box/Annotation/Pinyin\nframes 1\nexpect-pref Annotation 3\n"
        "expect-active Canvas/SettingsPanel/Box/Annotation/Zhuyin/Mark false\n"
        "expect-active Canvas/SettingsPanel/Box/HouseAds/On/Mark true\n"
        "click Canvas/SettingsPanel/Box/HouseAds/Off\nframes 1\nexpect-pref HouseAds 0\n"
        "expect-active Canvas/SettingsPanel/Box/HouseAds/On/Mark false\n"
        "expect-active Canvas/SettingsPanel/Box/HouseAds/Off/Mark true\n"
        "click Canvas/SettingsPanel/Box/Close\nframes 1\nexpect-active Canvas/SettingsPanel false\n");
    house->update();
    EXPECT_TRUE(house->shownBanners().empty()) << "a parent turned the game's ads off";
    run("click Canvas/Extras/About\nframes 1\n");
    SceneObject* panel = rt.world().find("Canvas/AboutPanel");
    ASSERT_NE(panel, nullptr);
    AboutPanel* about = panel->get<AboutPanel>();
    ASSERT_NE(about, nullptr);
    // With a single page, the paging checks below could not tell moving from standing still.
    ASSERT_GT(about->pageCount(), 1);
    const std::string first = rt.world().find("Canvas/AboutPanel/Box/Page")->get<Text>()->text;
    EXPECT_NE(first.find("GNU General Public License"), std::string::npos) << first;
    // The label counts from 1 while page() counts from 0, so the first page reads as 1 of the
    // total.
    run("expect-text Canvas/AboutPanel/Box/PageNumber \"1 / " + std::to_string(about->pageCount()) + "\"\n");
    // Two clicks more than there are pages. With 5 pages, 7 clicks from page 0 must end on page 4,
    // and one step back must give 3, which shows that the surplus clicks were not remembered.
    for (int i = 0; i < about->pageCount() + 2; ++i) run("click Canvas/AboutPanel/Box/Buttons/Next\n");
    EXPECT_EQ(about->page(), about->pageCount() - 1) << "the last page stays";
    run("click Canvas/AboutPanel/Box/Buttons/Previous\n");
    EXPECT_EQ(about->page(), about->pageCount() - 2);
}

// Everything the game is built from is named in the notices with its licence, and the licence of
// the game itself is there in full.
TEST(Notices, NameEveryDependencyWithItsLicence) {
    std::ifstream in(fs::path(ZIYOU_CONTENT_DIR) / "about" / "notices.txt");
    ASSERT_TRUE(in);
    std::stringstream text;
    text << in.rdbuf();
    const std::string notices = text.str();
    // The names are plain substrings, so the comma after SDL2 matters: without it the entry for
    // SDL2_ttf would satisfy the search. The two espeak-ng entries are written out for the same
    // reason.
    for (const char* name : {"SDL2,", "SDL2_ttf", "SDL2_image", "SDL2_mixer", "yaml-cpp", "pugixml", "libcurl", "SQLite",
                             "espeak-ng (library)", "espeak-ng-data", "OpenCC", "Noto Sans CJK TC", "Twemoji", "CC-BY 4.0",
                             "content/Sounds", "GoogleTest", "Google Benchmark", "GPL-3.0-or-later", "zlib", "Apache License 2.0",
                             "SIL Open Font License 1.1", "public domain", "MIT", "libchewing", "GNU LGPL"})
        EXPECT_NE(notices.find(name), std::string::npos) << name;

    // The licence file lies one level above the content directory.
    std::ifstream license(fs::path(ZIYOU_CONTENT_DIR) / ".." / "LICENSE");
    ASSERT_TRUE(license);
    std::stringstream gpl;
    gpl << license.rdbuf();
    // Matches the heading with its line break and indentation, so the file must keep the usual
    // layout and plain newlines.
    EXPECT_NE(gpl.str().find("GNU GENERAL PUBLIC LICENSE\n                       Version 3, 29 June 2007"), std::string::npos);
}

TEST(AboutPanelFile, AMissingFileIsOneErrorAndAnEmptyPage) {
    // Declared before the runtime, so it is already capturing when the runtime is made and is
    // destroyed after it.
    LogCapture log;
    Runtime rt;
    rt.use<Resources>().setRoot(ZIYOU_TEST_DATA);
    rt.world().buildScene("T", [](World& w) {
        SceneObject* o = w.create("About");
        AboutPanel* a = o->add<AboutPanel>();
        // The file name is set while the scene is being built, before the first frame runs. The
        // test data directory is the resource root here, and the name is meant not to exist there.
        a->file = "about/none.txt";
    });
    rt.frame(1 / 60.f);
    // Counts everything logged at error level, so a second message from any source would fail this
    // too.
    EXPECT_EQ(log.count(LogLevel::Error), 1);
    EXPECT_TRUE(log.contains("cannot read"));
    AboutPanel* a = rt.world().find("About")->get<AboutPanel>();
    // A file that cannot be read still leaves one page, so page 0 is valid and NextPage has
    // nowhere to go.
    EXPECT_EQ(a->pageCount(), 1);
    a->NextPage();
    EXPECT_EQ(a->page(), 0);
}

}  // namespace
}  // namespace zy
