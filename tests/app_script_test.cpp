#include <gtest/gtest.h>

#include <sstream>

#include "app/Options.h"
#include "app/Script.h"
#include "platform/core/Runtime.h"
#include "platform/services/Prefs.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Input.h"
#include "platform/ui/Text.h"

using namespace zy;

namespace {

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

class AppScript : public ::testing::Test {
protected:
    Runtime rt;
    Text* label = nullptr;
    SceneObject* cover = nullptr;
    void SetUp() override {
        rt.setService<Prefs>(std::make_shared<MemoryPrefs>());
        installInput(rt);
        rt.world().buildScene("Test", [&](World& w) {
            SceneObject* canvas = rectObject(w, "Canvas", nullptr, {360, 640}, {720, 1280});
            SceneObject* button = rectObject(w, "Go", canvas, {100, 100}, {100, 60});
            button->add<Image>();
            auto* b = button->add<Button>();
            label = rectObject(w, "Label", canvas, {400, 400}, {200, 60})->add<Text>();
            label->text = "0";
            b->addListener([this] {
                label->text = std::to_string(std::stoi(label->text) + 1);
                rt.use<Prefs>().setFloat("Clicks", static_cast<float>(std::stoi(label->text)));
            });
            cover = rectObject(w, "Cover", canvas, {360, 640}, {720, 1280});
            cover->add<Image>();
            cover->setActive(false);
        });
    }
    ScriptResult run(const std::string& text) {
        ScriptRunner runner(rt);
        std::string error;
        EXPECT_TRUE(runner.loadText(text, "t.zys", &error)) << error;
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
    EXPECT_EQ(r.framesRun, 3);
}

TEST_F(AppScript, AClickOnACoveredButtonIsBlockedAndReported) {
    cover->setActive(true);
    ScriptResult r = run("frames 1\nclick Canvas/Go\nexpect-text Canvas/Label \"0\"\n");
    ASSERT_EQ(r.failures.size(), 1u);
    EXPECT_EQ(r.failures[0], "t.zys:2: click on 'Canvas/Go' landed on 'Canvas/Cover'");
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
    for (const char* command : {"click Canvas/Go", "tap 100 100", "mouse-down 100 100\nmouse-up\nframes 1"}) {
        SCOPED_TRACE(command);
        const std::string before = label->text;
        MouseProbe* probe = rt.world().create("Probe")->add<MouseProbe>();
        ScriptResult r = run(std::string(command) + "\nframes 1\n");
        EXPECT_TRUE(r.ok) << (r.failures.empty() ? "" : r.failures[0]);
        EXPECT_EQ(std::stoi(label->text), std::stoi(before) + 1);
        EXPECT_EQ(probe->downFrames, 1) << "as a real click, which hides the keyboard cursor";
        EXPECT_EQ(probe->heldFrames, 0) << "released within the frame";
        rt.world().destroy(&probe->object());
    }
}

TEST_F(AppScript, SubmitPressesTheSelectedButtonLikeEnter) {
    ScriptResult r = run("press Submit\nframes 1\nselect Canvas/Go\npress Submit\nframes 1\nexpect-text Canvas/Label \"1\"\n");
    EXPECT_TRUE(r.ok) << (r.failures.empty() ? "" : r.failures[0]);
}

TEST_F(AppScript, WaitActiveTimesOutAndSecondsRoundUp) {
    ScriptResult r = run("wait-active Canvas/Cover 0.5\nseconds 0.1\n");
    ASSERT_EQ(r.failures.size(), 1u);
    EXPECT_NE(r.failures[0].find("did not become active within 0.5 s"), std::string::npos);
    EXPECT_EQ(r.framesRun, 30 + 6);
}

TEST(AppOptions, ParsesTheCommandLine) {
    struct Case {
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
    EXPECT_EQ(o.seed.value_or(0), 42u);
    const char* check[] = {"ziyou", "check", "content"};
    ASSERT_TRUE(parseOptions(3, check, o, error));
    EXPECT_EQ(o.mode, Options::Mode::Check);
    EXPECT_EQ(o.checkDir, "content");
}

}  // namespace
