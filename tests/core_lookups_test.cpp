/*
 * Registers two small components whose fields are filled by scene, child, list and part lookups,
 * then builds little scenes to check when each lookup runs, what it skips and what it logs. The
 * fixture holds one Runtime per test; build() puts a Seeker in the scene and lets the test add the
 * objects to be found. Registered lookups run in the first rt.frame(), right before startUp(), so
 * a test sets the fields they start from after build() and before that frame. lookUp() runs one
 * lookup by hand, along with those that depend on it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/core/Registry.h"
#include "platform/core/Runtime.h"

using namespace zy;

namespace {

// Holds no data; it gives the lookups a component type to ask for, so a child named "Text" can be
// told from one that also carries the wanted component.
struct Mark : Component {};

struct Row {
    Ref<SceneObject> button;
};

struct Seeker : Component {
    Ref<Mark> label;
    Ref<SceneObject> icon;
    Ref<Mark> bar;
    Ref<SceneObject> panel;
    Ref<Mark> panelText;
    Part<Mark> mark;
    std::vector<Ref<SceneObject>> answers;
    std::vector<Ref<Mark>> answerTexts;
    std::vector<Row> rows;
    std::vector<Ref<Mark>> rowTexts;
    Ref<SceneObject> progress;
    Ref<Mark> progressText;
    Ref<SceneObject> needed;

    // Recorded inside startUp(), because after the frame a test could no longer tell a reference
    // filled before startUp() from one filled later.
    bool labelAtStart = false, progressAtStart = false;
    void startUp() override {
        labelAtStart = label.get() != nullptr;
        progressAtStart = progress.get() != nullptr;
    }
};

}  // namespace

// In the Seeker entry that follows, onlyIf ties a lookup to an earlier field: bar stays empty
// while icon is, and progressText waits along with the manual progress. The text given to
// required() becomes the end of the error logged when the object is missing.
ZY_REGISTER(Mark)
ZY_REGISTER(Seeker, field("panel", &Seeker::panel), field("answers", &Seeker::answers),
            lookup("Label", &Seeker::label),
            lookup("Icon", &Seeker::icon),
            lookup("Icon/Bar", &Seeker::bar).onlyIf(&Seeker::icon),
            child(&Seeker::panel, "Text", &Seeker::panelText).required(),
            child(&Seeker::panel, "Text", &Seeker::mark),
            eachChild(&Seeker::answers, "Text", &Seeker::answerTexts).required("that answer stays blank"),
            eachChild(&Seeker::rows, &Row::button, "Text", &Seeker::rowTexts),
            lookup("Progress", &Seeker::progress).manual(),
            lookup("Progress/Text", &Seeker::progressText).onlyIf(&Seeker::progress),
            lookup("Needed", &Seeker::needed).required("nothing is counted"))

namespace {

class CoreLookups : public ::testing::Test {
protected:
    Runtime rt;
    // Refers into rt, so rt has to stay declared above it: members are initialised in declaration
    // order.
    World& w = rt.world();
    Seeker* seeker = nullptr;

    SceneObject* marked(const std::string& name, SceneObject* parent = nullptr) {
        SceneObject* o = w.create(name, parent);
        o->add<Mark>();
        return o;
    }
    // A button with a marked "Text" child, or without one.
    SceneObject* button(const std::string& name, bool withText) {
        SceneObject* b = w.create(name);
        if (withText) marked("Text", b);
        return b;
    }
    // The Seeker is created before the test's own objects, so a found object shows that lookups do
    // not depend on creation order. The seeker pointer is unset until this has run.
    void build(const std::function<void(World&)>& more) {
        w.buildScene("S", [&](World& world) {
            seeker = world.create("Seeker")->add<Seeker>();
            more(world);
        });
    }
};

TEST_F(CoreLookups, SceneLookupsAreFilledRightBeforeStartUpFromActiveObjectsOnly) {
    SceneObject* icon = nullptr;
    build([&](World&) {
        marked("Label");
        icon = w.create("Icon");
        marked("Bar", icon);
        icon->setActive(false);
        w.create("Needed");
    });
    EXPECT_FALSE(seeker->label) << "nothing is filled before start-up";
    rt.frame(0.016f);
    EXPECT_TRUE(seeker->labelAtStart);
    EXPECT_EQ(&seeker->label->object(), w.find("Label"));
    // An inactive parent is not found, so its child is not looked up either.
    EXPECT_FALSE(seeker->icon);
    EXPECT_FALSE(seeker->bar);

    icon->setActive(true);
    // One call fills both fields: icon is found now that it is active, and bar follows because it
    // depends on icon.
    EXPECT_TRUE(seeker->lookUp(&Seeker::icon));
    EXPECT_EQ(seeker->icon.get(), icon);
    EXPECT_EQ(&seeker->bar->object(), icon->findChild("Bar"));
}

TEST_F(CoreLookups, ChildrenOfAFieldOfEachListElementAndOfARecordField) {
    SceneObject *panel = nullptr, *a = nullptr, *b = nullptr, *c = nullptr;
    build([&](World&) {
        panel = w.create("Panel");
        SceneObject* text = marked("Text", panel);
        text->setActive(false);  // a child is found whether shown or not
        a = button("A", true);
        b = button("B", true);
        c = button("C", false);
        w.create("Needed");
    });
    // These fields are the starting points of the child lookups, so they must be set before the
    // first frame.
    seeker->panel.reset(panel);
    // C, which has no text, sits in the middle to show that results keep their positions: {a, c,
    // b} gives {text of A, empty, text of B}, not a list of two.
    seeker->answers = {Ref<SceneObject>(a), Ref<SceneObject>(c), Ref<SceneObject>(b)};
    // The second record has no button at all. It still takes up a slot in rowTexts, which keeps
    // the index of a row and its text the same.
    seeker->rows = {{Ref<SceneObject>(b)}, {}};
    LogCapture log;
    rt.frame(0.016f);

    EXPECT_EQ(&seeker->panelText->object(), panel->findChild("Text"));
    ASSERT_EQ(seeker->answerTexts.size(), 3u);
    EXPECT_EQ(&seeker->answerTexts[0]->object(), a->findChild("Text"));
    EXPECT_FALSE(seeker->answerTexts[1]);
    EXPECT_EQ(&seeker->answerTexts[2]->object(), b->findChild("Text"));
    ASSERT_EQ(seeker->rowTexts.size(), 2u);
    EXPECT_EQ(&seeker->rowTexts[0]->object(), b->findChild("Text"));
    EXPECT_FALSE(seeker->rowTexts[1]);
    // The one required element without its child is named once; the optional record rows are silent.
    ASSERT_EQ(log.count(LogLevel::Error), 1);
    EXPECT_TRUE(log.contains("'C' has no child 'Text' with a Mark; that answer stays blank")) << log.lines()[0].message;
}

TEST_F(CoreLookups, MissingRequiredObjectsLogOneErrorEachAndTheRestStillRuns) {
    build([&](World&) { marked("Label"); });
    LogCapture log;
    rt.frame(0.016f);
    // The second frame shows that a failed lookup is not repeated: two frames still give two
    // errors, not four.
    rt.frame(0.016f);
    EXPECT_TRUE(seeker->labelAtStart);
    EXPECT_FALSE(seeker->needed);
    // "Needed" is missing, and so is the unset panel the required "Text" hangs from.
    ASSERT_EQ(log.count(LogLevel::Error), 2);
    EXPECT_TRUE(log.contains("Seeker on 'Seeker': the scene has no active object 'Needed'; nothing is counted"));
    EXPECT_TRUE(log.contains("'panel' is not set"));
}

TEST_F(CoreLookups, ManualLookupsWaitForTheComponentAndBringTheirDependents) {
    SceneObject* progress = nullptr;
    build([&](World&) {
        progress = w.create("Progress");
        marked("Text", progress);
        w.create("Needed");
    });
    rt.frame(0.016f);
    // "Progress" exists and is active, so only manual() can be what left the field empty.
    EXPECT_FALSE(seeker->progressAtStart);
    EXPECT_FALSE(seeker->progressText) << "a lookup after a manual one is manual too";

    EXPECT_TRUE(seeker->lookUp(&Seeker::progress));
    EXPECT_EQ(seeker->progress.get(), progress);
    EXPECT_EQ(&seeker->progressText->object(), progress->findChild("Text"));

    w.destroy(progress);
    rt.frame(0.016f);
    // Both references were filled above. Once the object is gone the lookup reports failure, and
    // the dependent field must not keep its old value.
    EXPECT_FALSE(seeker->lookUp(&Seeker::progress));
    EXPECT_FALSE(seeker->progressText);
}

TEST_F(CoreLookups, APartFindsItsChildOnAnyCopyFromCreationOn) {
    SceneObject *with = nullptr, *without = nullptr;
    build([&](World&) {
        with = button("With", true);
        without = button("Without", false);
    });
    // No frame has run in this test: a part has its path from creation on and does not wait for
    // startUp().
    EXPECT_EQ(seeker->mark.path(), "Text");
    EXPECT_EQ(&seeker->mark.in(*with)->object(), with->findChild("Text"));
    SceneObject* copy = w.clone(*with);
    // The part keeps a path instead of a reference, so the same part gives each object its own
    // child, the clone included.
    EXPECT_EQ(&seeker->mark.in(*copy)->object(), copy->findChild("Text"));
    LogCapture log;
    EXPECT_EQ(seeker->mark.in(*without), nullptr);
    EXPECT_EQ(log.count(LogLevel::Error), 0);
    // in() returns null silently, for children that may be absent; need() also logs an error, here
    // the only one counted.
    EXPECT_EQ(seeker->mark.need(*without, *seeker), nullptr);
    EXPECT_EQ(log.count(LogLevel::Error), 1);
    EXPECT_TRUE(log.contains("'Without' has no child 'Text' with a Mark; step skipped"));
}

}  // namespace
