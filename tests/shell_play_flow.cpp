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
#include "shell/AboutPanel.h"
#include "shell/GameControllerCore.h"
#include "quiz/BrainGameController.h"

namespace zy {
namespace {

namespace fs = std::filesystem;
const fs::path kScripts = fs::path(ZIYOU_TEST_DATA) / ".." / "scripts";

// The real content, played headless through scripts, with recording services.
class PlayFlow : public ::testing::Test {
protected:
    void SetUp() override {
        rt.setService<Prefs>(prefs);
        rt.setService<App>(app);
        rt.setService<Speech>(std::make_shared<RecordingSpeech>());
        rt.setService<Ads>(std::make_shared<RecordingAds>());
        rt.use<Resources>().setRoot(ZIYOU_CONTENT_DIR);
        installInput(rt);
        rt.world().setSceneSource(&scenes);
        rt.use<Random>().seed(5);
    }
    void run(const std::string& text, const std::string& name = "t.zys") {
        ScriptRunner runner(rt);
        std::string error;
        ASSERT_TRUE(runner.loadText(text, name, &error)) << error;
        std::ostringstream out;
        runner.setOutput(out);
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
    GameControllerCore* controller() {
        SceneObject* gc = rt.world().findWithTag("GameController");
        return gc ? gc->get<GameControllerCore>() : nullptr;
    }

    Runtime rt;
    SceneFileSource scenes{ZIYOU_CONTENT_DIR};
    std::shared_ptr<MemoryPrefs> prefs = std::make_shared<MemoryPrefs>();
    std::shared_ptr<RecordingApp> app = std::make_shared<RecordingApp>();
};

const char* kEscape = "press Cancel\nkey-press 27\nframes 1\nrelease Cancel\nkey-release 27\nframes 1\n";

TEST_F(PlayFlow, EscapeGoesOneStepBackAndQuitsOnlyFromTheStartMenusQuestion) {
    ASSERT_TRUE(rt.world().loadSceneNow("LX_StartMenu"));
    runFile("back_keys.zys");
    EXPECT_EQ(app->quits, 0) << "no step back quits the game";

    // Every level menu leads back to the start menu.
    for (const char* menu : {"LX_MenuMatching", "LX_MenuTextText", "LX_WordMenu", "LX_MenuQuiz"}) {
        SCOPED_TRACE(menu);
        ASSERT_TRUE(rt.world().loadSceneNow(menu));
        run(std::string("frames 1\n") + kEscape + "frames 1\nexpect-scene LX_StartMenu\n");
    }
    EXPECT_EQ(app->quits, 0);
    run(std::string(kEscape) + "expect-active Canvas/QuitPanel true\n");
    EXPECT_EQ(app->quits, 0) << "the start menu asks first";
    run(kEscape);
    EXPECT_EQ(app->quits, 1) << "escape on the question quits";
}

TEST_F(PlayFlow, AQuizGoesBackFromItsStartPanelAndPausesInPlay) {
    ASSERT_TRUE(rt.world().loadSceneNow("LX_GameQuiz"));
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
    double now = 0;
    auto settings = HouseAdsSettings::load(fs::path(ZIYOU_CONTENT_DIR) / "ads" / "ads.yaml");
    ASSERT_TRUE(settings);
    auto house = std::make_shared<HouseAds>(*settings, [&] { return now; });
    house->openScene = [&](const std::string& scene) { rt.world().loadScene(scene); };
    house->activeScene = [&] { return rt.world().sceneLoadPending() ? std::string() : rt.world().activeSceneName(); };
    house->dropCreativesWithoutScene([&](const std::string& scene) { return scenes.has(scene); });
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
        if (gc->isPaused) gc->Unpause();
        gc->score = 700;
        gc->timeLeft = 0;
        const char* panel = "Canvas/GameOverPanel";
        int frames = 0;
        while (!house->overlayShowing() && frames++ < 600) {
            SceneObject* shown = rt.world().find(panel);
            ASSERT_EQ(shown, nullptr) << "the panel came " << frames << " frames before its ad";
            run("frames 1\n");
        }
        ASSERT_TRUE(house->overlayShowing());
        ASSERT_NE(rt.world().find(panel), nullptr) << "the result is under the ad";
        EXPECT_FLOAT_EQ(prefs->getFloat(record, 0), 700);
        const std::string promoted = house->overlayCreative()->scene;
        house->click(house->overlayCard().center());
        run("frames 1\n");
        EXPECT_FALSE(house->overlayShowing());
        EXPECT_NE(rt.world().find(panel), nullptr) << "the result is the first thing seen";
        EXPECT_EQ(rt.world().activeSceneName(), level);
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
    run("frames 1\nclick Canvas/GameOverPanel/Buttons/Again\n");
    for (int i = 0; i < 60 * 4; ++i) {
        run("frames 1\n");
        now += 1.0 / 60;
        house->update();  // as the front end does after every frame
    }
    EXPECT_EQ(rt.world().activeSceneName(), "LX_Game1");
    EXPECT_EQ(rt.world().find("Canvas/GameOverPanel"), nullptr) << "a new game, not the old result";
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
    const Case cases[] = {{0, 13, "LX_Game1HighScore"}, {1, 5, "LX_Game1RelaxedHighScore"}, {2, 0, "LX_Game1RelaxedHighScore"}};
    for (const Case& c : cases) {
        SCOPED_TRACE("pace " + std::to_string(c.pace));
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
        const std::string pictureName = picture->findChild("Image")->get<Image>()->sprite->name;
        for (SceneObject* w : second->children())
            if (w->activeSelf() && w->findChild("Text")->get<Text>()->text != pictureName) wrongWord = w;
        ASSERT_NE(wrongWord, nullptr);
        run("click Canvas/FirstGroup/Card(Clone)[0]\n");
        wrongWord->get<Button>()->click();
        run("seconds 10\n");
        EXPECT_NEAR(gc->time - gc->timeLeft, c.secondsGone, 0.1f);

        gc->score = 2500;
        gc->timeLeft = 0;
        run("seconds 1\nexpect-active Canvas/GameOverPanel true\n");
        EXPECT_FLOAT_EQ(prefs->getFloat(c.recordKey, 0), 2500);
        EXPECT_EQ(prefs->hasKey("LX_Game1HighScore"), c.pace == 0) << "a relaxed record is not the level's record";
        ASSERT_TRUE(rt.world().loadSceneNow("LX_MenuMatching"));
        run(std::string("frames 1\nexpect-interactable Canvas/Levels/Button2 ") + (c.pace == 0 ? "true" : "false") + "\n");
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
                for (auto& p : quiz->players) p.score = 2500;
                quiz->startRoutine(c.ending == Ending::QuizWon ? quiz->Victory(0) : quiz->GameOver(0));
            }
            run("frames 2\n");
            EXPECT_FLOAT_EQ(prefs->getFloat(pace == 0 ? normal : relaxed, 0), 2500) << "the game's own record";
            EXPECT_EQ(prefs->hasKey(normal), pace == 0) << "a relaxed record is not the level's record";
            EXPECT_EQ(prefs->hasKey(relaxed), pace != 0) << "a normal game leaves the relaxed record alone";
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
        ASSERT_TRUE(quiz->timerRunning);
        const float before = quiz->timeLeft;
        run("seconds 2\n");
        EXPECT_NEAR(before - quiz->timeLeft, pace == 1 ? 1.0f : 0.0f, 0.05f);
    }
}

// The settings panel stores the pace at once and marks the stored one; the about panel pages
// through the notices.
TEST_F(PlayFlow, TheStartMenuPanelsStoreThePaceAndPageThroughTheNotices) {
    ASSERT_TRUE(rt.world().loadSceneNow("LX_StartMenu"));
    run("frames 1\nclick Canvas/Extras/Settings\nframes 1\n"
        "expect-active Canvas/SettingsPanel/Box/Options/Normal/Mark true\n"
        "click Canvas/SettingsPanel/Box/Options/Off\nframes 1\nexpect-pref PlayPace 2\n"
        "expect-active Canvas/SettingsPanel/Box/Options/Normal/Mark false\n"
        "expect-active Canvas/SettingsPanel/Box/Options/Off/Mark true\n"
        "click Canvas/SettingsPanel/Box/Close\nframes 1\nexpect-active Canvas/SettingsPanel false\n"
        "click Canvas/Extras/About\nframes 1\n");
    SceneObject* panel = rt.world().find("Canvas/AboutPanel");
    ASSERT_NE(panel, nullptr);
    AboutPanel* about = panel->get<AboutPanel>();
    ASSERT_NE(about, nullptr);
    ASSERT_GT(about->pageCount(), 1);
    const std::string first = rt.world().find("Canvas/AboutPanel/Box/Page")->get<Text>()->text;
    EXPECT_NE(first.find("GNU General Public License"), std::string::npos) << first;
    run("expect-text Canvas/AboutPanel/Box/PageNumber \"1 / " + std::to_string(about->pageCount()) + "\"\n");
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
    for (const char* name : {"SDL2,", "SDL2_ttf", "SDL2_image", "SDL2_mixer", "yaml-cpp", "pugixml", "libcurl", "SQLite",
                             "espeak-ng (library)", "espeak-ng-data", "OpenCC", "Noto Sans CJK TC", "Twemoji", "CC-BY 4.0",
                             "content/Sounds", "GoogleTest", "Google Benchmark", "GPL-3.0-or-later", "zlib", "Apache License 2.0",
                             "SIL Open Font License 1.1", "public domain", "MIT", "libchewing", "GNU LGPL"})
        EXPECT_NE(notices.find(name), std::string::npos) << name;

    std::ifstream license(fs::path(ZIYOU_CONTENT_DIR) / ".." / "LICENSE");
    ASSERT_TRUE(license);
    std::stringstream gpl;
    gpl << license.rdbuf();
    EXPECT_NE(gpl.str().find("GNU GENERAL PUBLIC LICENSE\n                       Version 3, 29 June 2007"), std::string::npos);
}

TEST(AboutPanelFile, AMissingFileIsOneErrorAndAnEmptyPage) {
    LogCapture log;
    Runtime rt;
    rt.use<Resources>().setRoot(ZIYOU_TEST_DATA);
    rt.world().buildScene("T", [](World& w) {
        SceneObject* o = w.create("About");
        AboutPanel* a = o->add<AboutPanel>();
        a->file = "about/none.txt";
    });
    rt.frame(1 / 60.f);
    EXPECT_EQ(log.count(LogLevel::Error), 1);
    EXPECT_TRUE(log.contains("cannot read"));
    AboutPanel* a = rt.world().find("About")->get<AboutPanel>();
    EXPECT_EQ(a->pageCount(), 1);
    a->NextPage();
    EXPECT_EQ(a->page(), 0);
}

}  // namespace
}  // namespace zy
