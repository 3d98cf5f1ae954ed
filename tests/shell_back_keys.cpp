#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "app/Script.h"
#include "platform/backends/scene/SceneFiles.h"
#include "platform/backends/sdl/HouseAds.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/services/Ads.h"
#include "platform/services/FakeHttp.h"
#include "platform/services/App.h"
#include "platform/services/Prefs.h"
#include "platform/services/Random.h"
#include "platform/services/Resources.h"
#include "platform/services/Speech.h"
#include "platform/ui/Input.h"
#include "quiz/BrainGameController.h"

namespace zy {
namespace {

// Escape as the keyboard gives it: the named button and the key, pressed in one frame and let go
// in the next. A phone's back key and a gamepad's B come the same way.
const char* kEscape = "press Cancel\nkey-press 27\nframes 1\nrelease Cancel\nkey-release 27\nframes 1\n";

// The shipped scenes, headless, with recording services.
class BackKeys : public ::testing::Test {
protected:
    void SetUp() override {
        rt.setService<Prefs>(std::make_shared<MemoryPrefs>());
        rt.setService<App>(app);
        rt.setService<Speech>(std::make_shared<RecordingSpeech>());
        rt.setService<Ads>(std::make_shared<RecordingAds>());
        rt.setService<Http>(std::make_shared<FakeHttp>());  // offline: every download fails
        rt.use<Resources>().setRoot(ZIYOU_CONTENT_DIR);
        installInput(rt);
        rt.world().setSceneSource(&scenes);
        rt.use<Random>().seed(7);
    }
    void run(const std::string& text) {
        ScriptRunner runner(rt);
        std::string error;
        ASSERT_TRUE(runner.loadText(text, "back.zys", &error)) << error;
        std::ostringstream out;
        runner.setOutput(out);
        for (auto& f : runner.run().failures) ADD_FAILURE() << f;
    }
    // The scene's ending, as the game starts it.
    void startEnding(const char* routine) {
        SceneObject* gc = rt.world().findWithTag("GameController");
        ASSERT_NE(gc, nullptr);
        bool started = false;
        for (const auto& c : gc->components()) started = c->startRoutine(routine, 0.0f) || started;
        ASSERT_TRUE(started) << routine;
    }

    Runtime rt;
    SceneFileSource scenes{ZIYOU_CONTENT_DIR};
    std::shared_ptr<RecordingApp> app = std::make_shared<RecordingApp>();
};

// Every screen that takes the back key, how a player gets there, and where one Escape lands. After
// the step the game runs on for a second: a second step taken by the same press (its release
// landing on the next screen) shows as the wrong scene or a quit.
#define kToWheel "click Canvas/StartPanel/Start\nframes 1\n"
#define kToTopic kToWheel "click Canvas/WheelPanel/Start\nseconds 4\n"

TEST_F(BackKeys, OneEscapeIsOneStepBackOnEveryScreen) {
    LogCapture quiet;
    struct Row {
        const char* screen;
        const char* scene;
        const char* reach;  // script, run after the scene is loaded
        const char* ending;  // routine started after `reach`, or null
        const char* landsIn;  // the scene after one escape
        const char* shown;  // active after it, or null
        const char* hidden;  // inactive after it, or null
        const char* victoryPanel = nullptr;  // the quiz's victory panel, when another than the scene's
    };
    const Row rows[] = {
        // The start menu asks; its panels close.
        {"start menu", "LX_StartMenu", "", nullptr, "LX_StartMenu", "Canvas/QuitPanel", nullptr},
        {"settings panel", "LX_StartMenu", "click Canvas/Extras/Settings\n", nullptr, "LX_StartMenu", nullptr, "Canvas/SettingsPanel"},
        {"about panel", "LX_StartMenu", "click Canvas/Extras/About\n", nullptr, "LX_StartMenu", nullptr, "Canvas/AboutPanel"},
        // Level menus lead to the start menu.
        {"picture levels", "LX_MenuMatching", "", nullptr, "LX_StartMenu", nullptr, "Canvas/QuitPanel"},
        {"word pair levels", "LX_MenuTextText", "", nullptr, "LX_StartMenu", nullptr, "Canvas/QuitPanel"},
        {"scramble levels", "LX_WordMenu", "", nullptr, "LX_StartMenu", nullptr, "Canvas/QuitPanel"},
        {"quiz menu", "LX_MenuQuiz", "", nullptr, "LX_StartMenu", nullptr, "Canvas/QuitPanel"},
        // 看圖配對: play pauses, the pause menu resumes, the endings lead to the level menu.
        {"picture play", "LX_Game1", "", nullptr, "LX_Game1", "Canvas/PausePanel", nullptr},
        {"picture pause", "LX_Game1", "click Canvas/Hud/PauseButton\n", nullptr, "LX_Game1", "GameController", "Canvas/PausePanel"},
        // Paused again after a resume: the menu's own back key, awake by now, must not close it at once.
        {"picture pause again", "LX_Game1", "click Canvas/Hud/PauseButton\nclick Canvas/PausePanel/Buttons/Resume\nframes 1\n", nullptr,
         "LX_Game1", "Canvas/PausePanel", nullptr},
        {"picture game over", "LX_Game1", "", "GameOver", "LX_MenuMatching", nullptr, nullptr},
        {"picture victory", "LX_Game1", "", "Victory", "LX_MenuMatching", nullptr, nullptr},
        // 文字配對
        {"word pair pause", "LX_GameTextText", "click Canvas/Hud/PauseButton\n", nullptr, "LX_GameTextText", nullptr, "Canvas/PausePanel"},
        {"word pair game over", "LX_GameTextText", "", "GameOver", "LX_MenuTextText", nullptr, nullptr},
        {"word pair victory", "LX_GameTextText", "", "Victory", "LX_MenuTextText", nullptr, nullptr},
        // 精選 came from the start menu and goes back there, and does not quit from it.
        {"featured pause", "LX_GameVertical", "click Canvas/Hud/PauseButton\n", nullptr, "LX_GameVertical", nullptr, "Canvas/PausePanel"},
        {"featured game over", "LX_GameVertical", "", "GameOver", "LX_StartMenu", nullptr, "Canvas/QuitPanel"},
        {"featured victory", "LX_GameVertical", "", "Victory", "LX_StartMenu", nullptr, "Canvas/QuitPanel"},
        // 拼字遊戲: the start panel starts the game.
        {"word start panel", "LX_GameWord", "", nullptr, "LX_GameWord", nullptr, "Canvas/StartPanel"},
        {"word play", "LX_GameWord", "click Canvas/StartPanel/Box/Start\n", nullptr, "LX_GameWord", "Canvas/PausePanel", nullptr},
        {"word pause", "LX_GameWord", "click Canvas/StartPanel/Box/Start\nclick Canvas/Hud/PauseButton\n", nullptr, "LX_GameWord",
         "GameController", "Canvas/PausePanel"},
        {"word game over", "LX_GameWord", "click Canvas/StartPanel/Box/Start\n", "GameOver", "LX_WordMenu", nullptr, nullptr},
        {"word victory", "LX_GameWord", "click Canvas/StartPanel/Box/Start\n", "Victory", "LX_WordMenu", nullptr, nullptr},
        {"sentence game over", "LX_GameWord7", "click Canvas/StartPanel/Box/Start\n", "GameOver", "LX_WordMenu", nullptr, nullptr},
        // 大家來問答
        {"quiz start panel", "LX_GameQuiz", "", nullptr, "LX_MenuQuiz", nullptr, nullptr},
        {"quiz play", "LX_GameQuiz", "click Canvas/StartPanel/Start\nseconds 2\n", nullptr, "LX_GameQuiz", "Canvas/PausePanel", nullptr},
        {"quiz pause", "LX_GameQuiz", "click Canvas/StartPanel/Start\nseconds 2\nclick Canvas/Hud/PauseButton\n", nullptr, "LX_GameQuiz",
         nullptr, "Canvas/PausePanel"},
        {"quiz game over", "LX_GameQuiz", "click Canvas/StartPanel/Start\nseconds 2\n", "GameOver", "LX_MenuQuiz", nullptr, nullptr},
        {"quiz victory", "LX_GameQuiz", "click Canvas/StartPanel/Start\nseconds 2\n", "Victory", "LX_MenuQuiz", nullptr, nullptr},
        // The wheel: its panel, its pause and its endings.
        {"wheel start panel", "LX_GameQuizWheel", "", nullptr, "LX_MenuQuiz", nullptr, nullptr},
        {"wheel panel", "LX_GameQuizWheel", kToWheel, nullptr, "LX_MenuQuiz", nullptr, nullptr},
        {"wheel pause", "LX_GameQuizWheel", kToTopic "click Canvas/Hud/PauseButton\n", nullptr, "LX_GameQuizWheel", nullptr,
         "Canvas/PausePanel"},
        {"wheel topic won", "LX_GameQuizWheel", kToTopic, "Victory", "LX_MenuQuiz", nullptr, nullptr},
        // The last topic's victory shows the wheel's own panel (as the wheel hands it over).
        {"wheel victory", "LX_GameQuizWheel", kToTopic, "Victory", "LX_MenuQuiz", nullptr, nullptr, "Canvas/WheelVictoryPanel"},
        // The teacher's bank offline: the error panel leads to the quiz menu.
        {"web error panel", "LX_GameQuizWeb", "click Canvas/StartPanel/Start\nwait-active Canvas/ErrorPanel 5\n", nullptr, "LX_MenuQuiz",
         nullptr, nullptr},
        {"web game over", "LX_GameQuizWeb", "", "GameOver", "LX_MenuQuiz", nullptr, nullptr},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.screen);
        ASSERT_TRUE(rt.world().loadSceneNow(r.scene));
        run(std::string("frames 2\n") + r.reach);
        if (r.victoryPanel) {
            BrainGameController* quiz = rt.world().findWithTag("GameController")->get<BrainGameController>();
            ASSERT_NE(quiz, nullptr);
            quiz->victoryCanvas = Ref<SceneObject>(rt.world().eachAtPath(r.victoryPanel, World::PathLookup{false, true, false}, [](SceneObject&) { return true; }));
            ASSERT_TRUE(quiz->victoryCanvas);
        }
        if (r.ending) {
            startEnding(r.ending);
            run("seconds 2.5\n");
        }
        run(std::string(kEscape) + "seconds 1\nexpect-scene " + r.landsIn + "\n" +
            (r.shown ? std::string("expect-active ") + r.shown + " true\n" : "") +
            (r.hidden ? std::string("expect-active ") + r.hidden + " false\n" : ""));
        EXPECT_EQ(app->quits, 0) << "one step back never quits, but from the question on the start menu";
        if (app->quits) return;
    }
}

// 精選's game over comes with the house ad over it; once the ad is closed (its close button has the
// keys while it shows), one escape leads to the start menu and no further.
TEST_F(BackKeys, TheFeaturedEndPanelLeadsToTheStartMenuRightAfterItsAd) {
    LogCapture quiet;
    double now = 0;
    auto settings = HouseAdsSettings::load(std::filesystem::path(ZIYOU_CONTENT_DIR) / "ads" / "ads.yaml");
    ASSERT_TRUE(settings);
    settings->firstInterstitialAfter = settings->interstitialGap = 0;  // the cap has its own test (sdl_ads.cpp)
    auto house = std::make_shared<HouseAds>(*settings, [&] { return now; });
    house->openScene = [&](const std::string& scene) { rt.world().loadScene(scene); };
    house->init(settings->appId);
    rt.setService<Ads>(house);
    ASSERT_TRUE(rt.world().loadSceneNow("LX_GameVertical"));
    run("frames 1\n");
    now += 1;  // the interstitial has loaded
    startEnding("GameOver");
    run("frames 2\n");
    ASSERT_TRUE(house->overlayShowing());
    house->closeOverlay();
    run(std::string("frames 1\nexpect-active Canvas/GameOverPanel true\n") + kEscape +
        "seconds 1\nexpect-scene LX_StartMenu\nexpect-active Canvas/QuitPanel false\n");
    EXPECT_EQ(app->quits, 0);
}

// On the start menu the back key asks first; the question's own back key quits, 繼續玩 closes it,
// and where the app has nothing to quit to nothing is asked.
TEST_F(BackKeys, TheStartMenuAsksBeforeTheGameQuits) {
    ASSERT_TRUE(rt.world().loadSceneNow("LX_StartMenu"));
    run(std::string("frames 1\n") + kEscape +
        "expect-active Canvas/QuitPanel true\nexpect-text Canvas/QuitPanel/Box/Title \"要離開遊戲嗎？\"\n"
        "expect-text Canvas/QuitPanel/Box/Buttons/Leave/Label \"離開\"\n"
        "expect-text Canvas/QuitPanel/Box/Buttons/Stay/Label \"繼續玩\"\n"
        "expect-selected Canvas/QuitPanel/Box/Buttons/Stay\n"
        "click Canvas/QuitPanel/Box/Buttons/Stay\nframes 1\nexpect-active Canvas/QuitPanel false\n");
    EXPECT_EQ(app->quits, 0);
    run(kEscape);
    EXPECT_EQ(app->quits, 0) << "asked again";
    run(kEscape);
    EXPECT_EQ(app->quits, 1) << "escape on the question quits";
}

TEST_F(BackKeys, LeavingOnTheQuestionQuits) {
    ASSERT_TRUE(rt.world().loadSceneNow("LX_StartMenu"));
    run(std::string("frames 1\n") + kEscape + "click Canvas/QuitPanel/Box/Buttons/Leave\n");
    EXPECT_EQ(app->quits, 1);
}

TEST_F(BackKeys, ABrowserTabAsksNothingAndStays) {
    app->quittable = false;
    ASSERT_TRUE(rt.world().loadSceneNow("LX_StartMenu"));
    run(std::string("frames 1\n") + kEscape + kEscape + "expect-active Canvas/QuitPanel false\nexpect-scene LX_StartMenu\n");
    EXPECT_EQ(app->quits, 0);
}

}  // namespace
}  // namespace zy
