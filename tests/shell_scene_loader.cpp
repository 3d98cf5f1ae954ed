/*
 * Checks the components that leave, restart, fade, quit or pause a scene, using small scenes built
 * in code and recording services. A test builds a scene, runs a frame to start it, calls a loader
 * or sends a key, and then steps time to just before and just after the moment something is due.
 * The loader tests share a source with three target scenes and add the scene they start from
 * themselves. Scene builders hand their objects out through captured pointers, which hold until
 * the scene is replaced.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/core/Registry.h"
#include "platform/core/Runtime.h"
#include "platform/media/AudioPlayer.h"
#include "platform/services/App.h"
#include "platform/services/AudioOut.h"
#include "platform/ui/Input.h"
#include "platform/ui/Image.h"
#include "shell/BackKeys.h"
#include "shell/BrainPause.h"
#include "shell/SceneFade.h"
#include "shell/SceneLoader.h"

namespace zy {
namespace {

// All tests step time by this amount, so waiting times are whole numbers of frames.
constexpr float kFrame = 1 / 60.f;

// Stands for a game controller and for the state a scene builds up.
class ShellProbe : public Component {
public:
    // Counts probes woken in the whole program and is not reset between tests, so compare it with
    // an earlier reading rather than with a fixed number.
    static int& builds() {
        static int n = 0;
        return n;
    }
    int startGames = 0;
    int score = 0;
    void wake() override { ++builds(); }
    void StartGame() { ++startGames; }
};
// Makes StartGame callable by name, which is how a loader can reach a controller whose type it
// does not know.
ZY_REGISTER(ShellProbe, op("StartGame", &ShellProbe::StartGame))

std::shared_ptr<AudioClip> clipNamed(const std::string& name) {
    auto c = std::make_shared<AudioClip>();
    c->name = name;
    c->length = 0.2f;
    return c;
}

// Gives null for an unknown type or one that is not a loader. The check is an EXPECT because the
// fatal kind cannot be used in a function that returns a value.
SceneLoader* addLoader(SceneObject* o, const std::string& type) {
    const TypeInfo* info = Registry::find(type);
    EXPECT_NE(info, nullptr) << type << " is not registered";
    return info ? dynamic_cast<SceneLoader*>(o->add(*info)) : nullptr;
}

// The tag is what sets the speakers apart for a loader, and the volume is what sets them apart in
// the recording.
AudioPlayer* addSpeaker(World& w, const std::string& name, const std::string& tag, float volume) {
    SceneObject* o = w.create(name);
    o->setTag(tag);
    auto* p = o->add<AudioPlayer>();
    p->volume = volume;
    return p;
}

class ShellSceneLoader : public ::testing::Test {
protected:
    // The world keeps a pointer to the fixture's scene source. Each target scene holds a probe, so
    // building one also raises the build count.
    void SetUp() override {
        rt.setService<AudioOut>(out);
        rt.setService<App>(app);
        rt.world().setSceneSource(&scenes);
        for (const char* name : {"Level", "A", "B"})
            scenes.add(name, [](World& w) { w.create("Marker")->add<ShellProbe>(); });
    }

    // Adds a half before cutting to a whole number, so a quotient just under 54 for 0.9 s still
    // gives 54 frames and not 53.
    void run(float seconds) {
        for (int i = 0, n = static_cast<int>(seconds / kFrame + 0.5f); i < n; ++i) rt.frame(kFrame);
    }

    std::vector<RecordingAudioOut::Event> clicks() const { return out->eventsOf(RecordingAudioOut::Call::Play); }

    Runtime rt;
    std::shared_ptr<RecordingAudioOut> out = std::make_shared<RecordingAudioOut>();
    std::shared_ptr<RecordingApp> app = std::make_shared<RecordingApp>();
    FunctionSceneSource scenes;
    std::shared_ptr<AudioClip> click = clipNamed("click");
};

// Volumes tell the two speakers apart in the recorded plays.
constexpr float kSoundVolume = 0.25f, kControllerVolume = 0.75f;

TEST_F(ShellSceneLoader, LoadLevelClicksOnItsSourceAndLoadsAfterTheDelayEvenWhenPaused) {
    struct Case {
        const char* type;
        float expectedClickVolume;
    };
    for (const Case& c : {Case{"DuoLoadLevel", kSoundVolume}, Case{"JumbleLoadLevel", kSoundVolume},
                          Case{"BrainLoadLevel", kControllerVolume}}) {
        SCOPED_TRACE(c.type);
        // The recorder is shared by the cases; plays left from the last one would spoil the count
        // of exactly one click.
        out->events.clear();
        SceneLoader* loader = nullptr;
        scenes.add("Menu", [&](World& w) {
            addSpeaker(w, "Sound", "Sound", kSoundVolume);
            addSpeaker(w, "Controller", "GameController", kControllerVolume);
            loader = addLoader(w.create("Loader"), c.type);
            loader->levelName = "Level";
            loader->soundLoad = click;
        });
        ASSERT_TRUE(rt.world().loadSceneNow("Menu"));
        ASSERT_NE(loader, nullptr);
        rt.frame(kFrame);
        // LoadLevel has to set the scale back to 1 itself, or the next scene would open frozen.
        rt.clock().setTimeScale(0);  // a pause panel is open

        loader->LoadLevel();
        EXPECT_EQ(rt.clock().timeScale(), 1);
        auto played = clicks();
        ASSERT_EQ(played.size(), 1u);
        EXPECT_EQ(played[0].clip, "click");
        EXPECT_FLOAT_EQ(played[0].volume, c.expectedClickVolume);

        // The loader's own delay is left as it is, about one second: after 54 frames nothing has
        // even been requested, and 9 more, 1.05 s in all, are past it.
        run(0.9f);
        EXPECT_EQ(rt.world().activeSceneName(), "Menu");
        EXPECT_FALSE(rt.world().sceneLoadPending());
        run(0.15f);
        EXPECT_EQ(rt.world().activeSceneName(), "Level");
    }
}

// A scene opens from dark and, while a loader waits to leave it, goes back to dark; opening a web
// address leaves the scene as it is.
TEST_F(ShellSceneLoader, TheSceneFadesInAndFadesOutWhileALoaderWaits) {
    SceneLoader* loader = nullptr;
    Image* fade = nullptr;
    // This builder runs again when the scene is loaded a second time below, and then points loader
    // and fade at the new objects.
    scenes.add("Menu", [&](World& w) {
        loader = addLoader(w.create("Loader"), "DuoLoadLevel");
        loader->levelName = "Level";
        loader->urlName = "https://example.org/";
        // With 0.4 s to wait, 0.2 s gives half dark, 0.35 s gives about 0.88, which is over the
        // 0.8 asked for, and 0.45 s is past the load.
        loader->loadDelay = 0.4f;
        SceneObject* f = w.create("SceneFade");
        f->setTag("SceneFade");
        fade = f->add<Image>();
        fade->color = {0, 0, 0, 1};
        f->add<SceneFade>()->fadeIn = 0.2f;
    });
    ASSERT_TRUE(rt.world().loadSceneNow("Menu"));
    rt.frame(kFrame);
    EXPECT_GT(fade->color.a, 0.8f) << "dark as the scene opens";
    run(0.25f);
    EXPECT_FALSE(fade->enabled()) << "gone once faded in";

    loader->LoadURL();
    // Longer than the delay, so the address has been opened by now and the fade had every chance
    // to start wrongly.
    run(0.5f);
    EXPECT_FALSE(fade->enabled()) << "a web address changes no scene";

    loader->LoadLevel();
    run(0.2f);
    EXPECT_TRUE(fade->enabled());
    EXPECT_NEAR(fade->color.a, 0.5f, 0.15f) << "half way through the delay, half dark";
    run(0.15f);
    EXPECT_GT(fade->color.a, 0.8f);
    EXPECT_EQ(rt.world().activeSceneName(), "Menu");
    run(0.1f);
    EXPECT_EQ(rt.world().activeSceneName(), "Level");

    // A load that never happens (refused, say) does not leave the player in the dark.
    ASSERT_TRUE(rt.world().loadSceneNow("Menu"));
    run(0.3f);
    // Starts the fade directly with no load behind it. It is dark after 0.15 s and must have
    // cleared itself by 0.95 s.
    fade->object().get<SceneFade>()->FadeOut(0.1f);
    run(0.15f);
    EXPECT_GT(fade->color.a, 0.8f);
    run(0.8f);
    EXPECT_FALSE(fade->enabled());
}

TEST_F(ShellSceneLoader, OfSeveralRequestsTheFirstToComeDueWins) {
    struct Case {
        const char* what;
        float delayA, delayB, pressBAfter;
    };
    // In the first case A is due at 1.0 s and B, pressed at 0.6 s, at 1.1 s. In the second both
    // are due together and A was pressed first. In the third B is pressed first but waits 1 s
    // against 0.3 s for A. A has to win each time.
    for (const Case& c : {Case{"A due well before B", 1, 0.5f, 0.6f}, Case{"both due in the same frame", 1, 1, 0},
                          Case{"B pressed first but due later", 0.3f, 1, 0}}) {
        SCOPED_TRACE(c.what);
        SceneLoader *a = nullptr, *b = nullptr;
        scenes.add("Menu", [&](World& w) {
            a = addLoader(w.create("LoaderA"), "DuoLoadLevel");
            a->levelName = "A", a->loadDelay = c.delayA;
            b = addLoader(w.create("LoaderB"), "DuoLoadLevel");
            b->levelName = "B", b->loadDelay = c.delayB;
        });
        ASSERT_TRUE(rt.world().loadSceneNow("Menu"));
        rt.frame(kFrame);
        if (c.pressBAfter > 0) {
            a->LoadLevel();
            run(c.pressBAfter);
            b->LoadLevel();
        } else if (c.delayA < c.delayB) {
            b->LoadLevel();
            a->LoadLevel();
        } else {
            a->LoadLevel();
            b->LoadLevel();
        }
        // Runs well past both due times, so a second load that still went through would be seen.
        run(3);
        EXPECT_EQ(rt.world().activeSceneName(), "A");
    }
}

TEST_F(ShellSceneLoader, RestartLevelBuildsTheActiveSceneAfresh) {
    SceneLoader* loader = nullptr;
    scenes.add("Game", [&](World& w) {
        w.create("Controller")->add<ShellProbe>();
        loader = addLoader(w.create("Loader"), "JumbleLoadLevel");
    });
    ASSERT_TRUE(rt.world().loadSceneNow("Game"));
    rt.frame(kFrame);
    // A Ref turns false once its object is gone, so it can be asked after the restart, when a
    // plain pointer would dangle.
    Ref<ShellProbe> before(rt.world().findComponent<ShellProbe>());
    before->score = 42;
    // Read after the first build, so exactly one more means that the scene was rebuilt once and
    // not twice.
    const int builds = ShellProbe::builds();

    loader->RestartLevel();
    run(1.1f);
    EXPECT_EQ(rt.world().activeSceneName(), "Game");
    EXPECT_FALSE(before);
    ShellProbe* after = rt.world().findComponent<ShellProbe>();
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->score, 0);
    EXPECT_EQ(ShellProbe::builds(), builds + 1);
}

TEST_F(ShellSceneLoader, LoadUrlOpensTheAddressAfterTheDelayAndKeepsTheScene) {
    SceneLoader* loader = nullptr;
    scenes.add("Menu", [&](World& w) {
        loader = addLoader(w.create("Loader"), "BrainLoadLevel");
        loader->urlName = "https://example.org/help";
        // Given a level as well, so that a loader mixing up its two tasks would leave the scene
        // and be noticed.
        loader->levelName = "Level";
    });
    ASSERT_TRUE(rt.world().loadSceneNow("Menu"));
    rt.frame(kFrame);
    loader->LoadURL();
    run(0.5f);
    EXPECT_TRUE(app->openedUrls.empty());
    run(0.6f);
    EXPECT_EQ(app->openedUrls, std::vector<std::string>{"https://example.org/help"});
    EXPECT_EQ(rt.world().activeSceneName(), "Menu");

    // The same loader is used again, which shows that opening an address does not use it up.
    loader->LoadLevel();
    run(1.1f);
    EXPECT_EQ(rt.world().activeSceneName(), "Level");
}

TEST_F(ShellSceneLoader, MissingSoundSkipsOnlyTheClick) {
    struct Case {
        const char* what;
        bool withClip, withSource, sourceHasPlayer;
        int errors;
    };
    // A missing clip or a missing sound object is accepted silently. A sound object that has no
    // player is a mistake in the scene and logs one error. The level loads in all three cases.
    for (const Case& c : {Case{"no clip", false, true, true, 0}, Case{"no sound object", true, false, false, 0},
                          Case{"sound object without a player", true, true, false, 1}}) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        out->events.clear();
        SceneLoader* loader = nullptr;
        scenes.add("Menu", [&](World& w) {
            if (c.withSource) {
                SceneObject* s = w.create("Sound");
                s->setTag("Sound");
                if (c.sourceHasPlayer) s->add<AudioPlayer>();
            }
            loader = addLoader(w.create("Loader"), "DuoLoadLevel");
            loader->levelName = "Level";
            if (c.withClip) loader->soundLoad = click;
        });
        ASSERT_TRUE(rt.world().loadSceneNow("Menu"));
        rt.frame(kFrame);
        loader->LoadLevel();
        run(1.1f);
        EXPECT_TRUE(clicks().empty());
        EXPECT_EQ(rt.world().activeSceneName(), "Level");
        EXPECT_EQ(log.count(LogLevel::Error), c.errors);
    }
}

TEST_F(ShellSceneLoader, StartGameReachesTheControllerOnceWhereverTheLoaderSits) {
    struct Case {
        const char* what;
        bool withController, loaderOnController;
        int expected;
    };
    // The loader offers an operation called StartGame too, so when both sit on one object the call
    // must still reach the controller just once. In the last case the object has neither tag nor
    // probe, and the call must pass without effect.
    for (const Case& c : {Case{"separate objects", true, false, 1}, Case{"loader on the controller", true, true, 1},
                          Case{"no controller", false, false, 0}}) {
        SCOPED_TRACE(c.what);
        SceneLoader* loader = nullptr;
        ShellProbe* controller = nullptr;
        rt.world().buildScene("Quiz", [&](World& w) {
            SceneObject* gc = w.create("GameController");
            if (c.withController) {
                gc->setTag("GameController");
                controller = gc->add<ShellProbe>();
            }
            loader = addLoader(c.loaderOnController ? gc : w.create("Loader"), "BrainLoadLevel");
        });
        rt.frame(kFrame);
        loader->StartGame();
        // The pointer stays null in the case without a controller, which then counts as zero
        // calls.
        EXPECT_EQ(controller ? controller->startGames : 0, c.expected);
    }
}

TEST_F(ShellSceneLoader, OnlyTheWordLoaderQuitsAtOnce) {
    for (const char* type : {"DuoLoadLevel", "BrainLoadLevel"})
        EXPECT_EQ(Registry::find(type)->op("ExitApp"), nullptr) << type;
    const OpInfo* exitApp = Registry::find("JumbleLoadLevel")->op("ExitApp");
    ASSERT_NE(exitApp, nullptr);

    out->events.clear();
    SceneLoader* loader = nullptr;
    rt.world().buildScene("Menu", [&](World& w) {
        // The clip and a speaker are both in place, so the silence checked below comes from
        // ExitApp itself and not from a missing sound.
        addSpeaker(w, "Sound", "Sound", 1);
        loader = addLoader(w.create("Loader"), "JumbleLoadLevel");
        loader->soundLoad = click;
    });
    rt.frame(kFrame);
    // Called through the registry entry, as the operation is reached by name. No frame follows, so
    // the quit must happen within the call.
    exitApp->call(*loader, {});
    EXPECT_EQ(app->quits, 1);
    EXPECT_TRUE(clicks().empty());
}

// Unlike the loader fixture this one installs the input, which the back keys read, and needs no
// scene source because its scenes are built in place.
class ShellBackKey : public ::testing::Test {
protected:
    void SetUp() override {
        rt.setService<App>(app);
        installInput(rt);
    }
    Runtime rt;
    std::shared_ptr<RecordingApp> app = std::make_shared<RecordingApp>();
};

TEST_F(ShellBackKey, ReleaseQuitsAndPressAloneDoesNot) {
    for (const char* type : {"backButton", "HandlingBack"}) {
        SCOPED_TRACE(type);
        // Both types are tried in one test with one recorder, so the count starts again for each.
        app->quits = 0;
        rt.world().buildScene("Any", [&](World& w) { w.create("Back")->add(*Registry::find(type)); });
        Input& input = rt.use<Input>();
        rt.frame(kFrame);
        input.pressKey(Input::kEscape);
        rt.frame(kFrame);
        // A second frame with the key held shows that holding it does not quit either.
        rt.frame(kFrame);
        EXPECT_EQ(app->quits, 0);
        input.releaseKey(Input::kEscape);
        rt.frame(kFrame);
        EXPECT_EQ(app->quits, 1);
        // The release counts for one frame; another frame must not quit again.
        rt.frame(kFrame);
        EXPECT_EQ(app->quits, 1);
        input.pressKey('a');
        input.releaseKey('a');
        rt.frame(kFrame);
        EXPECT_EQ(app->quits, 1);
    }
}

class ShellBrainPause : public ::testing::Test {
protected:
    // Sets the option before the first frame, in which the component reads it. The returned
    // pointer belongs to the world.
    BrainPause* build(bool pauseOnStart) {
        BrainPause* p = nullptr;
        rt.world().buildScene("Quiz", [&](World& w) {
            p = w.create("Pause")->add<BrainPause>();
            p->pauseOnStart = pauseOnStart;
        });
        rt.frame(kFrame);
        return p;
    }
    Runtime rt;
};

// Resume must bring back the scale found at the pause and not simply 1, which the second half
// shows with 0.5.
TEST_F(ShellBrainPause, StartsFrozenAndResumeRestoresTheSavedScale) {
    BrainPause* p = build(true);
    EXPECT_EQ(rt.clock().timeScale(), 0);
    p->Resume();
    EXPECT_EQ(rt.clock().timeScale(), 1);

    rt.clock().setTimeScale(0.5f);
    p->Pause();
    EXPECT_EQ(rt.clock().timeScale(), 0);
    p->Resume();
    EXPECT_EQ(rt.clock().timeScale(), 0.5f);
}

// The scene is already frozen when Pause is called again. If that call saved the current scale it
// would save 0, and Resume would leave the game standing still.
TEST_F(ShellBrainPause, PausingTwiceStillResumesMovement) {
    BrainPause* p = build(true);
    p->Pause();
    p->Pause();
    p->Resume();
    EXPECT_EQ(rt.clock().timeScale(), 1);
}

TEST_F(ShellBrainPause, WithoutPauseOnStartTimeRuns) {
    build(false);
    EXPECT_EQ(rt.clock().timeScale(), 1);
}

}  // namespace
}  // namespace zy
