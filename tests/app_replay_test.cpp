/*
 * Checks that a session recorded from desktop events can be replayed as a script to the same end.
 * Session sets up a game with in-memory preferences and a fixed seed, and Player sends it SDL
 * events through SdlInput while a ScriptRecorder observes the Input service. The script then
 * drives a second Session, and the scene dumps, preferences and frame counts of both must agree. A
 * second test takes single events through one script line and back.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/Script.h"
#include "app/ScriptRecorder.h"
#include "platform/backends/sdl/SdlInput.h"
#include "platform/backends/scene/SceneFiles.h"
#include "platform/core/Runtime.h"
#include "platform/services/Ads.h"
#include "platform/services/Prefs.h"
#include "platform/services/Random.h"
#include "platform/services/Resources.h"
#include "platform/services/Speech.h"
#include "platform/ui/Input.h"
#include "platform/ui/Text.h"

namespace zy {
namespace {

// Recording and replay must start from the same seed, or whatever the game draws at random would
// differ between them.
constexpr uint64_t kSeed = 20;
constexpr float kFrame = 1 / 60.f;

// The game as the app sets it up, with an in-memory store, in the picture-matching level menu.
struct Session {
    Runtime rt;
    std::shared_ptr<MemoryPrefs> prefs = std::make_shared<MemoryPrefs>();
    SceneFileSource scenes{ZIYOU_CONTENT_DIR};
    Session() {
        // The services, the input and the seed are in place before the scene loads, so that its
        // components find them from the start.
        rt.setService<Prefs>(prefs);
        rt.setService<Speech>(std::make_shared<RecordingSpeech>());
        rt.setService<Ads>(std::make_shared<RecordingAds>());
        rt.use<Resources>().setRoot(ZIYOU_CONTENT_DIR);
        installInput(rt);
        rt.world().setSceneSource(&scenes);
        rt.use<Random>().seed(kSeed);
        EXPECT_TRUE(rt.world().loadSceneNow("LX_MenuMatching"));
    }
    // Gets the scene as text by running a one-line script on this session's runtime, so two
    // sessions can be compared as strings.
    std::string dump() {
        ScriptRunner runner(rt);
        std::string error;
        EXPECT_TRUE(runner.loadText("dump\n", "dump", &error)) << error;
        std::ostringstream out;
        runner.setOutput(out);
        runner.run();
        return out.str();
    }
};

// A player at a 400 × 700 window: the letterbox makes reference points fractional.
struct Player {
    Session& s;
    SdlInput in{s.rt};
    // The height limits the scale to 700 / 1280 = 0.546875, which leaves a bar of 3.125 pixels at
    // each side. The window pixel (105, 539) thus becomes the point (186.28572, 985.6).
    Letterbox box = Letterbox::fit({720, 1280}, 400, 700);
    int frames = 0;
    explicit Player(Session& session) : s(session) { in.setMapping(box, 1, {400, 700}); }

    // Player's other methods advance the game through here, so frames is the count the replay has
    // to match.
    void run(int n) {
        for (int i = 0; i < n; ++i, ++frames) s.rt.frame(kFrame);
    }
    void send(SDL_Event e) { in.handle(e); }
    // Frames run between press and release, so the game sees the key held; one key takes 4 frames.
    void key(SDL_Keycode k) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = k;
        send(e);
        run(2);
        e.type = SDL_KEYUP;
        send(e);
        run(2);
    }
    // The assertion only leaves this function; the test itself goes on after a missing object.
    void click(SceneObject* o) {
        ASSERT_NE(o, nullptr);
        // From reference points to window pixels, cut to whole numbers below because SDL's mouse
        // events carry integers.
        Vec2 w = box.toOutput(o->transform().worldRect().center());
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = static_cast<int>(w.x);
        e.motion.y = static_cast<int>(w.y);
        send(e);
        // A frame with the pointer already over the object, before the button goes down.
        run(1);
        e = {};
        e.type = SDL_MOUSEBUTTONDOWN;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = static_cast<int>(w.x);
        e.button.y = static_cast<int>(w.y);
        send(e);
        run(3);
        // The release reuses the press event, with its button and position.
        e.type = SDL_MOUSEBUTTONUP;
        send(e);
        run(1);
    }
    void click(const char* path) { click(s.rt.world().find(path)); }
    std::string score() { return s.rt.world().find("Canvas/Hud/ScoreText")->get<Text>()->text; }
};

// Plays a level through the desktop event translation while recording, then replays the recording
// headless with the same seed.
TEST(AppReplay, ARecordedSessionReplaysToTheSameSceneAndPreferences) {
    std::string recorded, dumpAfter;
    std::map<std::string, float, std::less<>> prefsAfter;
    int framesRecorded = 0;
    {
        Session rec;
        // Both taken before the observer is set, so that taking them leaves no trace in the
        // recording.
        const std::string dumpBefore = rec.dump();
        const auto prefsBefore = rec.prefs->values();
        std::ostringstream script;
        ScriptRecorder recorder(script);
        rec.rt.use<Input>().setObserver(&recorder);
        Player p(rec);
        p.run(5);
        p.click("Canvas/SoundToggle");
        p.click("Canvas/Levels/Button1");
        p.run(60);
        ASSERT_EQ(rec.rt.world().activeSceneName(), "LX_GameZhuyin");

        // The keyboard: the cursor shows, Enter presses the selected card.
        p.key(SDLK_RIGHT);
        p.key(SDLK_DOWN);
        p.key(SDLK_RETURN);
        p.run(30);

        // The pointer: the first picture against each word until one is its name.
        std::vector<SceneObject*> words = rec.rt.world().find("Canvas/SecondGroup")->children();
        for (SceneObject* word : words) {
            p.click(rec.rt.world().find("Canvas/FirstGroup")->children().front());
            p.click(word);
            p.run(40);
            if (p.score() != "0") break;
        }
        // The loop can also end with no match; a replay of a session without a score would prove
        // little.
        ASSERT_NE(p.score(), "0") << "the session must score for the replay to show anything";

        // Pausing by Escape and going on by the pause menu.
        p.key(SDLK_ESCAPE);
        p.run(10);
        p.click("Canvas/PausePanel/Buttons/Resume");
        // A key held while the window loses the focus is let go.
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = SDLK_LEFT;
        p.send(e);
        p.run(3);
        e = {};
        // No SDL_KEYUP is sent for the left key, so its release has to come from SdlInput's
        // handling of the lost focus and be recorded like any other.
        e.type = SDL_WINDOWEVENT;
        e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
        p.send(e);
        p.run(20);

        // The recorder finishes before its text is read, and it is detached before the block
        // destroys it, or Input would keep a dangling pointer.
        recorder.finish();
        rec.rt.use<Input>().setObserver(nullptr);
        recorded = script.str();
        dumpAfter = rec.dump();
        prefsAfter = rec.prefs->values();
        framesRecorded = p.frames;
        // Makes sure the session changed something; otherwise a replay that did nothing would pass
        // too.
        EXPECT_NE(dumpAfter, dumpBefore);
        EXPECT_NE(prefsAfter, prefsBefore) << "the sound toggle is stored";
    }

    // A fresh session without a Player: the script feeds the input, with no SDL events or window
    // size involved.
    Session play;
    ScriptRunner runner(play.rt);
    std::string error;
    ASSERT_TRUE(runner.loadText(recorded, "recorded.zys", &error)) << error << "\n" << recorded;
    ScriptResult r = runner.run();
    for (auto& f : r.failures) ADD_FAILURE() << f;
    EXPECT_EQ(r.framesRun, framesRecorded);
    EXPECT_EQ(play.dump(), dumpAfter) << recorded;
    EXPECT_EQ(play.prefs->values(), prefsAfter);
}

// Keeps what a script feeds.
struct Fed : InputObserver {
    std::vector<InputEvent> events;
    void queued(const InputEvent& e) override { events.push_back(e); }
    void polled() override {}
};

TEST(AppReplay, EveryRecordedLineFeedsBackTheEventItWasWrittenFor) {
    using K = InputEvent::Kind;
    // Values such as 0.61037f and 1279.99f show whether the text keeps enough digits, and the
    // quoted name whether quotes survive. PointerDown comes both with a place and without one.
    const InputEvent cases[] = {
        {K::Axis, "Mouse X", 0, -2.5f},
        {K::Axis, "Horizontal", 0, 0.61037f},
        {K::ButtonDown, "Submit"},
        {K::ButtonUp, "Cancel"},
        {K::KeyDown, {}, Input::kEscape},
        {K::KeyUp, {}, 'q'},
        {K::PointerMove, {}, 0, 0, {186.28572f, 985.6f}},
        {K::PointerDown, {}, 0, 0, {0.1f, 1279.99f}, true},
        {K::PointerDown, {}, 0},
        {K::PointerDown, {}, 1},
        {K::PointerUp, {}, 2},
        {K::PointerUp, {}, 0},
        {K::Touches, {}, 2},
        {K::Navigate, {}, 0, 0, {-1, 0}},
        {K::Navigate, {}, 0, 0, {0.5f, -1}},
        {K::Select, "Canvas/A \"B\""},
    };
    Runtime rt;
    // The Select case names this object, quotes included, so the scene has to hold it.
    rt.world().buildScene("T", [](World& w) { w.create("A \"B\"", w.create("Canvas")); });
    for (const InputEvent& e : cases) {
        const std::string line = ScriptRecorder::line(e);
        SCOPED_TRACE(line);
        Fed fed;
        rt.use<Input>().setObserver(&fed);
        ScriptRunner runner(rt);
        std::string error;
        ASSERT_TRUE(runner.loadText(line + "\n", "line", &error)) << error;
        ScriptResult r = runner.run();
        // Detached before fed goes out of scope at the end of the turn.
        rt.use<Input>().setObserver(nullptr);
        EXPECT_TRUE(r.ok) << (r.failures.empty() ? "" : r.failures[0]);
        // Exactly one event, no more and no fewer; the checks below read the first.
        ASSERT_EQ(fed.events.size(), 1u);
        const InputEvent& back = fed.events[0];
        EXPECT_EQ(back.kind, e.kind);
        EXPECT_EQ(back.name, e.name);
        EXPECT_EQ(back.code, e.code);
        EXPECT_EQ(back.value, e.value) << "floats come back exactly";
        EXPECT_EQ(back.point, e.point);
        EXPECT_EQ(back.placed, e.placed);
    }
    EXPECT_EQ(ScriptRecorder::line({K::PointerDown, {}, 7}), "") << "no command presses a seventh button";
}

}  // namespace
}  // namespace zy
