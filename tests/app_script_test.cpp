/*
 * Feeds short scripts to ScriptRunner and compares its load errors, failures and frame counts with
 * exact expectations. A script is first loaded, which refuses bad lines with their numbers, and
 * then run against a Runtime, where a failed line is recorded and the following lines still run.
 * The AppScript fixture supplies a button that counts its clicks and a hidden cover for the input
 * tests. Stage supplies a fuller scene, with ad calls, a share and speech already made, for the
 * table of expectation commands. Some tests go through runApp or parseOptions instead, to check
 * how the program treats its options.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/Game.h"
#include "app/Options.h"
#include "app/Script.h"
#include "platform/core/Log.h"
#include "platform/core/Registry.h"
#include "platform/core/Runtime.h"
#include "platform/media/AudioPlayer.h"
#include "platform/services/Ads.h"
#include "platform/services/AudioOut.h"
#include "platform/services/Prefs.h"
#include "platform/services/Share.h"
#include "platform/services/Speech.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Input.h"
#include "platform/ui/Text.h"

using namespace zy;

namespace {

// Both anchors sit at the parent's (0, 0) corner and the pivot is the middle, so pos is the centre
// of the rect measured from that corner. The button Go at (100, 100) with size 100 by 60 therefore
// spans 50 to 150 and 70 to 130, which is why a tap at 100 100 hits it.
SceneObject* rectObject(World& w, const std::string& name, SceneObject* parent, Vec2 pos, Vec2 size) {
    SceneObject* o = w.create(name, parent);
    auto& t = o->transform();
    t.setHasRect(true);
    t.setAnchors({0, 0}, {0, 0});
    t.setPivot({0.5f, 0.5f});
    t.setAnchoredPosition(pos);
    t.setSizeDelta(size);
    return o;
}

// Builds a fresh runtime and scene for each test, since gtest makes a new fixture object every
// time. label and cover point into that scene and are not owned here; after a test loads another
// scene they must not be used.
class AppScript : public ::testing::Test {
protected:
    Runtime rt;
    Text* label = nullptr;
    SceneObject* cover = nullptr;
    void SetUp() override {
        // Preferences stay in memory, so the tests neither read nor change a stored file, and the
        // button's listener below has a service to write to.
        rt.setService<Prefs>(std::make_shared<MemoryPrefs>());
        installInput(rt);
        rt.world().buildScene("Test", [&](World& w) {
            SceneObject* canvas = rectObject(w, "Canvas", nullptr, {360, 640}, {720, 1280});
            SceneObject* button = rectObject(w, "Go", canvas, {100, 100}, {100, 60});
            button->add<Image>();
            auto* b = button->add<Button>();
            label = rectObject(w, "Label", canvas, {400, 400}, {200, 60})->add<Text>();
            // The listener parses this text with std::stoi, which throws on an empty string, so
            // the count has to start as a number.
            label->text = "0";
            // Each click is counted twice over, in the label and in the preference Clicks, so
            // scripts can check both expect-text and expect-pref. Two clicks give the text "2" and
            // the value 2.
            b->addListener([this] {
                label->text = std::to_string(std::stoi(label->text) + 1);
                rt.use<Prefs>().setFloat("Clicks", static_cast<float>(std::stoi(label->text)));
            });
            // Created after the button under the same canvas and as large as the canvas, so once
            // active it takes the clicks meant for Go. It starts inactive to leave the other tests
            // undisturbed.
            cover = rectObject(w, "Cover", canvas, {360, 640}, {720, 1280});
            cover->add<Image>();
            cover->setActive(false);
        });
    }
    // Loads and runs a script under the name t.zys, so failures read "t.zys:LINE: …" with the
    // first line as 1. The load is checked with EXPECT because gtest's ASSERT macros return
    // without a value and do not compile in a function that returns one.
    ScriptResult run(const std::string& text) {
        ScriptRunner runner(rt);
        std::string error;
        EXPECT_TRUE(runner.loadText(text, "t.zys", &error)) << error;
        // Receives what the runner prints. The tests judge by the returned result and never read
        // this text.
        std::ostringstream out;
        runner.setOutput(out);
        return runner.run();
    }
};

TEST_F(AppScript, RefusesMalformedScriptsNamingEveryBadLine) {
    ScriptRunner runner(rt);
    std::string error;
    EXPECT_FALSE(runner.loadText("frames 1\nfly away\nclick\nexpect-text A \"open\n# fine\n", "bad.zys", &error));
    EXPECT_NE(error.find("bad.zys:2: unknown command 'fly'"), std::string::npos) << error;
    EXPECT_NE(error.find("bad.zys:3: usage: click"), std::string::npos) << error;
    EXPECT_NE(error.find("bad.zys:4: unclosed quote"), std::string::npos) << error;
}

// A script that is not there, or says nothing, would pass without checking anything: the runner
// refuses it, and so does the game's --script.
TEST_F(AppScript, AMissingOrEmptyScriptFileIsRefused) {
    namespace fs = std::filesystem;
    // The process number in the name keeps test processes running side by side out of each other's
    // folder.
    const fs::path dir = fs::temp_directory_path() / ("ziyou-scripts-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    struct Case {
        const char* name;
        const char* text;  // null: no file
        const char* problem;
    };
    const Case cases[] = {
        {"missing.zys", nullptr, ": cannot read the script"},
        {"empty.zys", "", ": the script has no commands"},
        {"comments.zys", "# only a comment\n\n   \n# and another\n", ": the script has no commands"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = dir / c.name;
        // The first case has no text and writes no file, so the runner meets a path that does not
        // exist.
        if (c.text) std::ofstream(file) << c.text;
        ScriptRunner runner(rt);
        std::string error;
        EXPECT_FALSE(runner.loadFile(file, &error));
        // rfind with position 0 can match only at the start, so the message must begin with the
        // full path of the script followed by the problem.
        EXPECT_EQ(error.rfind(file.string() + c.problem, 0), 0u) << error;

        Options o;
        o.headless = true;
        o.noAds = true;
        o.contentDir = ZIYOU_CONTENT_DIR;
        o.prefsFile = (dir / "prefs.sqlite3").string();
        o.logFile = (dir / "ziyou.log").string();
        o.scriptFile = file.string();
        LogCapture quiet;
        // The same file is now given to the whole program. Exit code 2 stands for a refused script
        // here, so a missing script cannot pass for a successful run, which returns 0.
        EXPECT_EQ(runApp(o), 2) << "the game refuses to run it";
        // The next pass names the same log file and the folder is removed at the end, so the log
        // is closed within each pass.
        Log::closeFile();
    }
    // The counterpart to the refusals: a comment is fine as long as one command follows it.
    ScriptRunner runner(rt);
    std::string error;
    EXPECT_TRUE(runner.loadText("# one command is enough\nframes 1\n", "one.zys", &error)) << error;
    fs::remove_all(dir);
}

// A number that cannot become its frame count, key code or float stops the script at load, with
// its line; the extremes that fit still load.
TEST_F(AppScript, RefusesNumbersOutOfRangeBeforeAnythingRuns) {
    struct Case {
        const char* line;
        const char* problem;  // empty: loads
    };
    // Counts and key codes must fit a signed 32-bit integer, so 2147483647 loads and 2147483648
    // does not. Coordinates and values must fit a float, whose largest value is about 3.4028e38:
    // 3.4e38 loads and 1e39 is refused. An infinity parses as a number and is then out of range,
    // while nan is refused as no number at all. The last cases leave out an optional number or use
    // a word in its place, and must load.
    const Case cases[] = {
        {"frames 1e10", "frames: '1e10' is out of range (0 to 2147483647)"},
        {"frames -1", "frames: '-1' is out of range (0 to 2147483647)"},
        {"frames nan", "frames: 'nan' is not a number"},
        {"frames 2147483648", "frames: '2147483648' is out of range (0 to 2147483647)"},
        {"seconds inf", "seconds: 'inf' is out of range (0 to 35791395 s)"},
        {"seconds 4e7", "seconds: '4e7' is out of range (0 to 35791395 s)"},
        {"wait-active Canvas/Cover 1e30", "wait-active: '1e30' is out of range (0 to 35791395 s)"},
        {"key-press 1e20", "key-press: '1e20' is out of range (0 to 2147483647)"},
        {"key-release -27", "key-release: '-27' is out of range (0 to 2147483647)"},
        {"touches 3e9", "touches: '3e9' is out of range (0 to 2147483647)"},
        {"expect-count Canvas/Go 1e19", "expect-count: '1e19' is out of range (0 to 2147483647)"},
        {"tap 1e39 5", "tap: '1e39' is out of range (a finite number)"},
        {"pointer 5 -inf", "pointer: '-inf' is out of range (a finite number)"},
        {"mouse-down nan 1", "mouse-down: 'nan' is not a number"},
        {"navigate 1 x", "navigate: 'x' is not a number"},
        {"set-pref Best 1e300", "set-pref: '1e300' is out of range (a finite number)"},
        {"expect-pref Best >= inf", "expect-pref: 'inf' is out of range (a finite number)"},
        {"expect-fill Canvas/Go nan", "expect-fill: 'nan' is not a number"},
        {"expect-sound click twice", "expect-sound: 'twice' is not a number"},
        {"expect-ad show -1", "expect-ad: '-1' is out of range (0 to 2147483647)"},
        {"expect-rect Canvas/Go 10 inf", "expect-rect: 'inf' is out of range (a finite number)"},
        {"expect-speech 一 never", ""},
        {"frames 2147483647", ""},
        {"seconds 35791395", ""},
        {"key-press 0", ""},
        {"tap -3.4e38 3.4e38", ""},
        {"wait-active Canvas/Cover", ""},
        {"mouse-down right", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ScriptRunner runner(rt);
        std::string error;
        bool loaded = runner.loadText(std::string("frames 1\n") + c.line + "\n", "n.zys", &error);
        if (*c.problem) {
            EXPECT_FALSE(loaded);
            // The whole text is compared, not a part, so a second message for the same line would
            // fail the test too.
            EXPECT_EQ(error, std::string("n.zys:2: ") + c.problem + "\n");
        } else {
            EXPECT_TRUE(loaded) << error;
        }
    }
}

TEST_F(AppScript, ClicksReachButtonsAndExpectationsReportDifferences) {
    ScriptResult r = run(
        "frames 1\n"
        "click Canvas/Go\n"
        "click Canvas/Go\n"
        "expect-text Canvas/Label \"2\"\n"
        "expect-pref Clicks 2\n"
        "expect-pref Clicks >= 3\n"
        "expect-text Canvas/Label \"7\"\n"
        "expect-active Canvas/Cover false\n");
    EXPECT_FALSE(r.ok);
    ASSERT_EQ(r.failures.size(), 2u);
    EXPECT_EQ(r.failures[0], "t.zys:6: preference 'Clicks' is 2, expected >= 3");
    EXPECT_EQ(r.failures[1], "t.zys:7: text of 'Canvas/Label' is \"2\", expected \"7\"");
    // One frame from "frames 1" and one from each click make 3; the expectations take no frame.
    EXPECT_EQ(r.framesRun, 3);
}

TEST_F(AppScript, AClickOnACoveredButtonIsBlockedAndReported) {
    cover->setActive(true);
    ScriptResult r = run("frames 1\nclick Canvas/Go\nexpect-text Canvas/Label \"0\"\n");
    ASSERT_EQ(r.failures.size(), 1u);
    EXPECT_EQ(r.failures[0], "t.zys:2: click on 'Canvas/Go' landed on 'Canvas/Cover'");
}

// The covering button loads another scene: the report still names it, though it is gone by then
// (under ASan a use after free before the name was taken first).
TEST_F(AppScript, AClickThatLandsOnAButtonLoadingASceneNamesWhatItHit) {
    // The world is given a plain pointer to this local source, while the runtime belongs to the
    // fixture and outlives it. The pointer is therefore cleared at the end of the test.
    FunctionSceneSource scenes;
    scenes.add("Elsewhere", [](World& w) { w.create("Nothing"); });
    rt.world().setSceneSource(&scenes);
    cover->setActive(true);
    cover->add<Button>()->addListener([this] { rt.world().loadScene("Elsewhere"); });
    // The click still takes effect on the cover: its listener loads Elsewhere, so expect-scene
    // passes and only the misdirected click is reported.
    ScriptResult r = run("frames 1\nclick Canvas/Go\nexpect-scene Elsewhere\n");
    ASSERT_EQ(r.failures.size(), 1u);
    EXPECT_EQ(r.failures[0], "t.zys:2: click on 'Canvas/Go' landed on 'Canvas/Cover'");
    rt.world().setSceneSource(nullptr);
}

// Reads the primary button from inside each frame, as game code does.
class MouseProbe : public Component {
public:
    int downFrames = 0, heldFrames = 0;
    void frameUpdate() override {
        Input& in = runtime().use<Input>();
        downFrames += in.mouseButtonDown(0);
        heldFrames += in.mouseButtonHeld(0);
    }
};

TEST_F(AppScript, ClicksAndTapsPressThePrimaryButtonForTheirOneFrame) {
    // Three ways to press at the same place. In the last one mouse-down and mouse-up both come
    // before the frame is run, so press and release fall into one frame, as with click and tap.
    for (const char* command : {"click Canvas/Go", "tap 100 100", "mouse-down 100 100\nmouse-up\nframes 1"}) {
        SCOPED_TRACE(command);
        // The label keeps counting through the loop because the scene is shared by all passes, so
        // each pass compares with the count it started from.
        const std::string before = label->text;
        MouseProbe* probe = rt.world().create("Probe")->add<MouseProbe>();
        // The added frame would reveal a press that lasts too long: the probe would then count a
        // second down frame or a held one.
        ScriptResult r = run(std::string(command) + "\nframes 1\n");
        EXPECT_TRUE(r.ok) << (r.failures.empty() ? "" : r.failures[0]);
        EXPECT_EQ(std::stoi(label->text), std::stoi(before) + 1);
        EXPECT_EQ(probe->downFrames, 1) << "as a real click, which hides the keyboard cursor";
        EXPECT_EQ(probe->heldFrames, 0) << "released within the frame";
        // Each pass has its own probe with counts starting at 0, so the old one is removed.
        rt.world().destroy(&probe->object());
    }
}

TEST_F(AppScript, SubmitPressesTheSelectedButtonLikeEnter) {
    // The first Submit comes while nothing is selected and must press nothing. Only the one after
    // select counts, so the label ends at "1" and not "2".
    ScriptResult r = run("press Submit\nframes 1\nselect Canvas/Go\npress Submit\nframes 1\nexpect-text Canvas/Label \"1\"\n");
    EXPECT_TRUE(r.ok) << (r.failures.empty() ? "" : r.failures[0]);
}

TEST_F(AppScript, WaitActiveTimesOutAndSecondsRoundUp) {
    ScriptResult r = run("wait-active Canvas/Cover 0.5\nseconds 0.1\n");
    ASSERT_EQ(r.failures.size(), 1u);
    EXPECT_NE(r.failures[0].find("did not become active within 0.5 s"), std::string::npos);
    // At 60 frames a second, the wait gives up after 0.5 × 60 = 30 frames and "seconds 0.1" adds
    // 6. A timeout is a failure but does not end the script.
    EXPECT_EQ(r.framesRun, 30 + 6);
}

// Keeps a running number in its label; Pick shows another object's label. Its fields are a number,
// a switch, a word and a list.
struct Tally : Component {
    // The expect-field cases compare with these starting values: step 1.5, rounds 3, loud false.
    // marks is there to show that a list is refused, as it is not one word to compare.
    float step = 1.5f;
    int32_t rounds = 3;
    bool loud = false;
    std::string word = "分數";
    std::vector<float> marks{1, 2};
    // The argument loses its fraction before it is added, and the label must hold a whole number
    // or std::stoi throws. On Stage, 7 and an argument of 2 give "9".
    void Add(float n) {
        Text* t = get<Text>();
        t->text = std::to_string(std::stoi(t->text) + static_cast<int>(n));
    }
    // Takes an object, so a script passes a path as the argument and the runner has to find that
    // object first. The object needs a Text of its own.
    void Pick(SceneObject* o) { get<Text>()->text = o->get<Text>()->text; }
};

}  // namespace

// Scripts reach fields and operations through the names given here, such as Tally.step and
// Tally.Add. The messages expected below list the operations as "Add, Pick", so adding or renaming
// one changes those texts.
ZY_REGISTER(Tally, field("step", &Tally::step), field("rounds", &Tally::rounds), field("loud", &Tally::loud),
            field("word", &Tally::word), field("marks", &Tally::marks), op("Add", &Tally::Add), op("Pick", &Tally::Pick))

namespace {

// What a player would see and hear: a timer bar, a score, three buttons, a board of cards (the
// second hidden), a speaker, an ad shown, a picture shared and a stored best score.
struct Stage {
    Runtime rt;
    Stage() {
        rt.setService<Prefs>(std::make_shared<MemoryPrefs>());
        // Gives expect-pref-absent a stored value to find; its message quotes the 3.
        rt.use<Prefs>().setFloat("Best", 3);
        installInput(rt);
        rt.world().buildScene("Test", [&](World& w) {
            SceneObject* canvas = rectObject(w, "Canvas", nullptr, {360, 640}, {720, 1280});
            auto* timer = rectObject(w, "Timer", canvas, {360, 1200}, {600, 20})->add<Image>();
            // 128 of 255 is 80 in hex, so this red must be reported as #ff000080.
            timer->color = {1, 0, 0, 128 / 255.0f};
            timer->setFillAmount(0.25f);
            SceneObject* score = rectObject(w, "Score", canvas, {360, 1100}, {200, 60});
            auto* text = score->add<Text>();
            text->text = "7";
            // 16, 32 and 48 are 10, 20 and 30 in hex, and full alpha is ff: #102030ff. A script
            // may leave out the alpha, as "#102030" also matches.
            text->color = {16 / 255.0f, 32 / 255.0f, 48 / 255.0f, 1};
            score->add<Tally>();
            rectObject(w, "Go", canvas, {100, 100}, {100, 60})->add<Button>();
            // This button and the next are disabled in different ways, one by interactable and one
            // by the component's own switch. expect-enabled must refuse both and say which of the
            // two it found.
            rectObject(w, "Locked", canvas, {300, 100}, {100, 60})->add<Button>()->interactable = false;
            rectObject(w, "Muted", canvas, {500, 100}, {100, 60})->add<Button>()->setEnabled(false);
            SceneObject* board = rectObject(w, "Board", canvas, {360, 640}, {600, 600});
            // Three cards share one name, so scripts pick them by index, counted from 0 and
            // including the hidden one: [0] is A, [1] the hidden B, [2] is C, and [3] finds
            // nothing.
            for (const char* letter : {"A", "B", "C"}) {
                SceneObject* card = rectObject(w, "Card(Clone)", board, {0, 0}, {100, 100});
                card->add<Text>()->text = letter;
                card->setActive(letter[0] != 'B');
            }
            auto* speaker = w.create("Speaker", canvas)->add<AudioPlayer>();
            speaker->clip = std::make_shared<AudioClip>(AudioClip{"click", "", 0.2f, nullptr});
        });
        // These calls are made before the script starts and still count for expect-ad. The first
        // interstitial gets the id 1, which the expected call lists contain.
        Ads& ads = rt.use<Ads>();
        ads.init("app-1");
        int id = ads.createInterstitial("unit");
        ads.loadInterstitial(id, {});
        ads.showInterstitial(id);
        rt.use<Share>().share("score.png", "分數 7", "字遊");
        // One word is queued twice and another once, so the counts of expect-speech can be told
        // apart from a mere yes or no.
        rt.use<Speech>().queue("一");
        rt.use<Speech>().queue("一");
        rt.use<Speech>().queue("二");
    }
};

TEST(AppScriptLooks, ExpectationsSeeWhatAPlayerSeesAndHearsAndSayWhatTheyFound) {
    using Failures = std::vector<std::string>;
    struct Case {
        const char* script;
        // Complete messages in script order. An empty list means that the script must pass.
        Failures failures;
    };
    // Lines that pass leave no trace, so each case lists just the ones that miss. expect-count
    // sees active objects: three cards exist, 2 are counted, and the path of the hidden card gives
    // 0. expect-rect takes 100.4 by 59.6 for a rect of 100 by 60, so small differences are
    // accepted. expect-ad compares whole leading words: "loadInterstitial 1" is found, but "show"
    // does not match showInterstitial.
    const Case cases[] = {
        {"expect-sound click", {"t.zys:1: sound \"click\" was not played (played: none)"}},
        {"call Canvas/Speaker AudioPlayer.Play\nexpect-sound click\nexpect-sound tick",
         {"t.zys:3: sound \"tick\" was not played (played: click)"}},
        {"expect-fill Canvas/Timer 0.25\nexpect-fill Canvas/Timer 0.5\nexpect-fill Canvas/Score 1",
         {"t.zys:2: fill of 'Canvas/Timer' is 0.25, expected 0.5", "t.zys:3: no image at 'Canvas/Score'"}},
        {"expect-color Canvas/Timer \"#ff000080\"\nexpect-color Canvas/Score \"#102030\"\n"
         "expect-color Canvas/Score \"#000000ff\"\nexpect-color Canvas/Score red\nexpect-color Canvas \"#000000\"",
         {"t.zys:3: colour of 'Canvas/Score' (Text) is #102030ff, expected #000000ff",
          "t.zys:4: expected a colour \"#rrggbb\", \"#rrggbbaa\" or [r, g, b, a], found \"red\"",
          "t.zys:5: no text label or image at 'Canvas'"}},
        {"expect-enabled Canvas/Go\nexpect-enabled Canvas/Locked\nexpect-enabled Canvas/Muted false\n"
         "expect-enabled Canvas/Muted\nexpect-enabled Canvas/Score Tally\nexpect-enabled Canvas/Score Image true",
         {"t.zys:2: Button of 'Canvas/Locked' is disabled (component enabled, not interactable), expected enabled",
          "t.zys:4: Button of 'Canvas/Muted' is disabled (component disabled, interactable), expected enabled",
          "t.zys:6: no Image on 'Canvas/Score'"}},
        {"expect-count Canvas/Board/Card(Clone) 2\nexpect-count Card(Clone) 3\nexpect-count Canvas/Board/Card(Clone)[1] 0\n"
         "expect-count Canvas/Nothing 0",
         {"t.zys:2: 'Card(Clone)' matches 2 active objects, expected 3"}},
        {"expect-text Canvas/Board/Card(Clone)[2] \"C\"\nexpect-active Canvas/Board/Card(Clone)[1] false\n"
         "expect-text Canvas/Board/Card(Clone)[3] \"C\"\nwait-active Canvas/Board/Card(Clone)[1] 0.05\n"
         "dump Canvas/Board/Card(Clone)[0]",
         {"t.zys:3: no text label at 'Canvas/Board/Card(Clone)[3]'",
          "t.zys:4: 'Canvas/Board/Card(Clone)[1]' did not become active within 0.05 s"}},
        {"expect-pref-absent Missing\nexpect-pref-absent Best", {"t.zys:2: preference 'Best' is stored (3), expected none"}},
        {"expect-ad showInterstitial\nexpect-ad \"loadInterstitial 1\"\nexpect-ad show",
         {"t.zys:3: no ad call \"show\" during the run (calls: init app-1, createInterstitial unit -> 1, "
          "loadInterstitial 1, showInterstitial 1)"}},
        // Counts and "never": a sound played twice, ad calls counted by their first words, a word spoken twice.
        {"call Canvas/Speaker AudioPlayer.Play\ncall Canvas/Speaker AudioPlayer.Play\nexpect-sound click 2\n"
         "expect-sound click 1\nexpect-sound tick never\nexpect-sound click never\nexpect-sound tick 0",
         {"t.zys:4: sound \"click\" was played 2 times, expected 1 time (played: click)",
          "t.zys:6: sound \"click\" was played 2 times, expected never (played: click)"}},
        {"expect-ad showInterstitial 1\nexpect-ad destroyInterstitial never\nexpect-ad showInterstitial never\n"
         "expect-ad loadInterstitial 2",
         {"t.zys:3: ad call \"showInterstitial\" was made 1 time, expected never (calls: init app-1, "
          "createInterstitial unit -> 1, loadInterstitial 1, showInterstitial 1)",
          "t.zys:4: ad call \"loadInterstitial\" was made 1 time, expected 2 times (calls: init app-1, "
          "createInterstitial unit -> 1, loadInterstitial 1, showInterstitial 1)"}},
        {"expect-speech 一\nexpect-speech 一 2\nexpect-speech 二 never\nexpect-speech 三\nexpect-speech 三 never",
         {"t.zys:3: \"二\" was spoken 1 time, expected never", "t.zys:4: \"三\" was not spoken"}},
        // Sizes in reference pixels, and designer fields as a scene file writes them.
        {"expect-rect Canvas/Go 100 60\nexpect-rect Canvas/Go 100.4 59.6\nexpect-rect Canvas/Score 100 60\n"
         "expect-rect Canvas/Nope 1 1",
         {"t.zys:3: rect of 'Canvas/Score' is 200 × 60, expected 100 × 60", "t.zys:4: no object 'Canvas/Nope'"}},
        {"expect-field Canvas/Score Tally.step 1.5\nexpect-field Canvas/Score Tally.rounds 3\n"
         "expect-field Canvas/Score Tally.loud false\nexpect-field Canvas/Score Tally.word 分數\n"
         "call Canvas/Score Tally.Add 1\nexpect-field Canvas/Score Tally.step 2\nexpect-field Canvas/Score Tally.loud true\n"
         "expect-field Canvas/Score Tally.marks 1\nexpect-field Canvas/Score Tally.size 1\nexpect-field Canvas/Go Tally.step 1\n"
         "expect-field Canvas/Score step 1",
         {"t.zys:6: Tally.step of 'Canvas/Score' is 1.5, expected 2", "t.zys:7: Tally.loud of 'Canvas/Score' is false, expected true",
          "t.zys:8: Tally.marks is a list of number, not one word to compare", "t.zys:9: Tally has no field 'size'",
          "t.zys:10: no Tally on 'Canvas/Go'", "t.zys:11: expected Component.field, found 'step'"}},
        {"expect-share\nexpect-share score.png\nexpect-share other.png",
         {"t.zys:3: \"other.png\" was not shared (shared: score.png)"}},
        {"call Canvas/Score Tally.Add 2\nexpect-text Canvas/Score \"9\"\n"
         "call Canvas/Score Tally.Pick Canvas/Board/Card(Clone)[2]\nexpect-text Canvas/Score \"C\"",
         {}},
        {"call Canvas/Score Tally.Add\ncall Canvas/Score Tally.Add two\ncall Canvas/Score Tally.Fly\n"
         "call Canvas/Score Text.Fly 1\ncall Canvas/Nope Tally.Add 1\ncall Canvas/Score Add\n"
         "call Canvas/Score Tally.Pick Canvas/Nope\ncall Canvas/Go Tally.Add 1\ncall Canvas/Speaker AudioPlayer.Stop 1",
         {"t.zys:1: Tally.Add needs an argument (number)", "t.zys:2: argument of Tally.Add: expected a number, found a string",
          "t.zys:3: Tally has no operation 'Fly' (it has: Add, Pick)", "t.zys:4: Text has no operation 'Fly' (it has: none)",
          "t.zys:5: no object 'Canvas/Nope' to call", "t.zys:6: expected Component.Operation, found 'Add'",
          "t.zys:7: argument of Tally.Pick: no object 'Canvas/Nope'", "t.zys:8: no Tally on 'Canvas/Go'",
          "t.zys:9: AudioPlayer.Stop takes no argument"}},
    };
    for (const Case& c : cases) {
        // Every case gets a new stage, because calls change it: Tally.Add alters the score and
        // played sounds are counted. With a shared stage the results would depend on the order of
        // the cases.
        Stage stage;
        ScriptRunner runner(stage.rt);
        std::string error;
        ASSERT_TRUE(runner.loadText(c.script, "t.zys", &error)) << error;
        std::ostringstream out;
        runner.setOutput(out);
        ScriptResult r = runner.run();
        EXPECT_EQ(r.failures, c.failures) << c.script;
        EXPECT_EQ(r.ok, c.failures.empty()) << c.script;
    }
}

// An output that keeps no history, as a real mixer.
struct MixerLike : AudioOut {
    // Every play gets a new number, so a voice that was stopped is never mistaken for a later one.
    int next = 1;
    std::vector<int> stopped;
    int play(const AudioClip&, float, float, bool) override { return next++; }
    void stop(int voice) override { stopped.push_back(voice); }
    // A voice counts as playing until it is stopped; it does not end by itself, so the test does
    // not depend on the length of the clip.
    bool playing(int voice) const override { return std::find(stopped.begin(), stopped.end(), voice) == stopped.end(); }
    void setVolume(int, float) override {}
    void setPitch(int, float) override {}
};

TEST(AppScriptLooks, WithARealOutputASoundIsHeardWhileAPlayerPlaysIt) {
    Stage stage;
    // Replaces the output before anything is played. It can tell which voices sound now but not
    // what was played earlier, so expect-sound has to go by the players.
    stage.rt.setService<AudioOut>(std::make_shared<MixerLike>());
    ScriptRunner runner(stage.rt);
    std::string error;
    ASSERT_TRUE(runner.loadText("expect-sound click\ncall Canvas/Speaker AudioPlayer.Play\nexpect-sound click\n"
                                "call Canvas/Speaker AudioPlayer.Stop\nexpect-sound click\n",
                                "t.zys", &error));
    // The same expectation is made three times: before Play it fails, while the player plays it
    // passes, and after Stop it fails again. With an output that keeps a record, the last one
    // would pass.
    ScriptResult r = runner.run();
    const std::string silent = "sound \"click\" is not playing (the sound output of this run keeps no record)";
    EXPECT_EQ(r.failures, (std::vector<std::string>{"t.zys:1: " + silent, "t.zys:5: " + silent}));
}

TEST(AppScriptLooks, AColourNeedsItsQuotesOrTheHashStartsAComment) {
    Stage stage;
    ScriptRunner runner(stage.rt);
    std::string error;
    // Everything from the # on is dropped as a comment, which leaves a command with a path and no
    // colour. The answer is the usage line, with the quotes shown in it.
    EXPECT_FALSE(runner.loadText("expect-color Canvas/Score #102030\n", "t.zys", &error));
    EXPECT_EQ(error, "t.zys:1: usage: expect-color OBJECT/PATH \"#rrggbbaa\"\n");
}

TEST(AppOptions, ParsesTheCommandLine) {
    struct Case {
        // The first entry is the program's name, as in main, and the second one labels a failed
        // case, so each case needs at least two.
        std::vector<const char*> argv;
        bool ok;
        const char* error;
    };
    const Case cases[] = {
        {{"ziyou", "--scene", "LX_Game1", "--seed", "42", "--no-ads"}, true, ""},
        {{"ziyou", "--script", "a.zys"}, true, ""},
        {{"ziyou", "check", "content"}, true, ""},
        {{"ziyou", "--seed", "x"}, false, "--seed needs a whole number, not 'x'"},
        {{"ziyou", "--scene"}, false, "--scene needs a value"},
        {{"ziyou", "--fly"}, false, "unknown option '--fly'"},
        {{"ziyou", "--ui-language", "en"}, true, ""},
        {{"ziyou", "--ui-language", "fr"}, false, "--ui-language is zh-TW or en, not 'fr'"},
    };
    for (auto& c : cases) {
        Options o;
        std::string error;
        EXPECT_EQ(parseOptions(static_cast<int>(c.argv.size()), c.argv.data(), o, error), c.ok) << c.argv[1];
        EXPECT_EQ(error, c.error);
    }
    Options o;
    std::string error;
    const char* argv[] = {"ziyou", "--script", "a.zys", "--seed", "42"};
    ASSERT_TRUE(parseOptions(5, argv, o, error));
    EXPECT_TRUE(o.headless);  // a script always runs headless
    // The seed is optional; value_or gives 0 when none was parsed, which would fail against 42.
    EXPECT_EQ(o.seed.value_or(0), 42u);
    const char* check[] = {"ziyou", "check", "content"};
    ASSERT_TRUE(parseOptions(3, check, o, error));
    EXPECT_EQ(o.mode, Options::Mode::Check);
    EXPECT_EQ(o.checkDir, "content");
}

}  // namespace
