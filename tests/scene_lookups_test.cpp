/*
 * Runs one set of scene files through two paths, the content check and a live game runtime, and
 * holds both to the same list of messages. A component declares which objects it needs found by
 * name. The check must print the whole list plus a totals line, while the game must log just the
 * entries that belong to the scene it loads. The game cases pick entries by index, so reordering
 * the list changes what they expect.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/backends/scene/SceneCheck.h"
#include "platform/backends/scene/SceneFiles.h"
#include "platform/core/Registry.h"
#include "platform/core/Runtime.h"
#include "platform/ui/Text.h"

using namespace zy;
namespace fs = std::filesystem;

namespace {

const fs::path kContent = fs::path(ZIYOU_TEST_DATA) / "scenes" / "lookups" / "content";

struct Finder : Component {
    Ref<Text> score;
    Ref<SceneObject> grid;
    Ref<SceneObject> timer;
    Ref<SceneObject> panel;
    Ref<Text> panelText;
    std::vector<Ref<SceneObject>> answers;
    std::vector<Ref<Text>> answerTexts;
    // Counts startUp calls, so a test can tell that the component started exactly once even when a
    // lookup found nothing.
    int starts = 0;
    void startUp() override { ++starts; }
};

}  // namespace

// The child lookups begin at the objects held in panel and answers, which are registered as
// fields, whereas the plain lookups go by object name. An absent 'Grid' is a problem because it is
// required; an absent 'ScoreText' is just a warning.
ZY_REGISTER(Finder, field("panel", &Finder::panel), field("answers", &Finder::answers),
            lookup("ScoreText", &Finder::score),
            lookup("TimerIcon", &Finder::timer),
            lookup("Grid", &Finder::grid).required("nothing is laid out"),
            child(&Finder::panel, "Text", &Finder::panelText).required(),
            eachChild(&Finder::answers, "Text", &Finder::answerTexts).required())

namespace {

// As the check prints them.
const std::vector<std::string> kExpected = {
    "content/scenes/Base.scene.yaml:5: Finder: Finder needs an object 'Grid', and the scene has none",
    "content/scenes/Children.scene.yaml:6: Bare: Finder on 'Finder' needs a child 'Text' with a Text under 'Bare', and "
    "there is none",
    "content/scenes/Children.scene.yaml:9: B/Txt: Finder on 'Finder' needs a child 'Text' with a Text under 'B', and "
    "there is none (did you mean 'Txt'?)",
    "content/scenes/WrongKind.scene.yaml:6: ScoreText: Finder on 'Finder' finds this object as 'ScoreText' and needs a "
    "Text on it",
    "content/templates/HudRenamed.template.yaml:4: Hud/ScoreTxt: warning: Finder on 'Finder' looks for an object "
    "'ScoreText' with a Text, and the scene has none (did you mean 'ScoreTxt'?)",
};

// A final newline adds no empty entry, but a blank line in the middle would be kept and fail the
// comparison.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

TEST(SceneLookups, CheckReportsEachFaultOnceWhereTheObjectIsMissing) {
    LogCapture quiet;
    std::ostringstream out;
    EXPECT_EQ(runCheck(kContent, out), 1);
    std::vector<std::string> expected = kExpected;
    // Children has two problems, Base and WrongKind one each: 4 in 3 files. The template's entry
    // is the warning, so its file is not counted.
    expected.push_back("4 problems in 3 files, 1 warning");
    // The base scene's lack shows once, not again for the level built on it.
    EXPECT_EQ(lines(out.str()), expected);
}

struct GameCase {
    const char* scene;
    std::vector<std::string> logged;  // the check's lines for this scene, in the game's log
};

TEST(SceneLookups, TheGameLogsTheCheckLinesOnceAndPlaysOn) {
    const std::vector<GameCase> cases = {
        {"Clean", {}},
        {"Renamed", {kExpected[4]}},
        {"WrongKind", {kExpected[3]}},
        {"Children", {kExpected[1], kExpected[2]}},
        {"Level", {kExpected[0]}},
    };
    for (const GameCase& c : cases) {
        SCOPED_TRACE(c.scene);
        LogCapture log;
        Runtime rt;
        SceneFileSource scenes(kContent);
        rt.world().setSceneSource(&scenes);
        ASSERT_TRUE(rt.world().loadSceneNow(c.scene)) << "what a component finds never refuses a scene";
        // Several frames are run so that a second start or a repeated message would show up below.
        for (int i = 0; i < 3; ++i) rt.frame(1 / 60.0f);
        Finder* f = rt.world().findComponent<Finder>();
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->starts, 1);
        std::vector<std::string> logged;
        for (auto& l : log.lines())
            if (l.level != LogLevel::Info) logged.push_back(l.message);
        // Already reported when the scene was built, a missing required object is not logged again.
        EXPECT_EQ(logged, c.logged);
        if (std::string(c.scene) == "Clean") {
            EXPECT_EQ(f->score.get(), rt.world().find("Hud/ScoreText")->get<Text>());
            EXPECT_NE(f->grid.get(), nullptr);
            // Stops the test here on a wrong size, since the next line reads element 0.
            ASSERT_EQ(f->answerTexts.size(), 1u);
            EXPECT_NE(f->answerTexts[0].get(), nullptr);
        }
    }
}

}  // namespace
