/*
 * Tests the loader that builds live objects from YAML scene files, and the checker that reports
 * problems in the same kind of content without waking it. A fixture points a world at a content
 * folder through a SceneFileSource, loads scenes by name, then looks at the objects or at the
 * captured log. Some tests use stored data sets; others write a temporary folder, so that files
 * can be edited, broken or removed between loads. A component registered here takes a field of
 * each kind and counts its wakes in a global, which must be reset before a test relies on it.
 * Expected messages name file, line and object, so data files and expectations have to change
 * together.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/backends/scene/SceneCheck.h"
#include "platform/backends/scene/SceneFiles.h"
#include "platform/core/Binding.h"
#include "platform/core/Registry.h"
#include "platform/core/Runtime.h"
#include "platform/media/AnimationClip.h"
#include "platform/media/AudioPlayer.h"
#include "platform/ui/AssetCodecs.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

using namespace zy;
namespace fs = std::filesystem;

namespace {

// Two data sets are used from here: load, whose scenes all build, and broken, whose faults are
// listed in kBrokenProblems.
const fs::path kScenes = fs::path(ZIYOU_TEST_DATA) / "scenes";

// A small record, so that a list of records can be tested as a field. The default comparison lets
// whole lists be compared at once.
struct ScenePair {
    std::string textA, textB;
    friend bool operator==(const ScenePair&, const ScenePair&) = default;
};

// Wakes of all SceneKinds together. It is global because the loader creates the components and a
// test may want to know that none woke at all.
int g_wakes = 0;

// One field of every kind the loader has to fill, and operations for bindings to call.
class SceneKinds : public Component {
public:
    int count = 0;
    float speed = 0;
    bool flag = false;
    std::string label;
    Color color;
    Vec2 offset;
    Vec3 where;
    std::pair<float, float> range{0, 0};
    std::vector<std::string> words;
    std::vector<int> numbers;
    std::vector<ScenePair> pairs;
    Ref<SceneObject> other;
    Ref<SceneKinds> peer;
    std::vector<Ref<SceneObject>> many;
    std::shared_ptr<Sprite> picture;
    std::shared_ptr<AudioClip> sound;
    std::shared_ptr<AnimationClip> clip;
    std::vector<Binding> onClick;

    // What the operations and wake leave behind for the tests to read. None is registered as a
    // field, so a scene file can't set them. The amount starts at -1, which tells an operation
    // that was never called from one called with 0.
    int pokes = 0;
    SceneObject* taken = nullptr;
    float amount = -1;
    bool otherSetAtWake = false;

    // One operation for each way a binding can call: without an argument, with an object, and with
    // a number.
    void Poke() { ++pokes; }
    void Take(SceneObject* o) { taken = o; }
    void Amount(float a) { amount = a; }
    // Notes whether the reference was already filled in at this moment. Looking after the load
    // could not tell, since by then it is set either way.
    void wake() override {
        ++g_wakes;
        otherSetAtWake = other.get() != nullptr;
    }
};

}  // namespace

// A specialization must be declared in a namespace that encloses its template, so the unnamed
// namespace is closed around it. It also has to come before the registration below, which needs it
// for the field pairs.
template <>
struct zy::RecordFields<ScenePair> {
    static auto fields() { return std::make_tuple(recordField("textA", &ScenePair::textA), recordField("textB", &ScenePair::textB)); }
};

// These strings are the names that scene files and the checker's messages use. Renaming one here
// means changing the data files and the expected messages too.
ZY_REGISTER(SceneKinds, field("count", &SceneKinds::count), field("speed", &SceneKinds::speed),
            field("flag", &SceneKinds::flag), field("label", &SceneKinds::label), field("color", &SceneKinds::color),
            field("offset", &SceneKinds::offset), field("where", &SceneKinds::where), field("range", &SceneKinds::range),
            field("words", &SceneKinds::words), field("numbers", &SceneKinds::numbers), field("pairs", &SceneKinds::pairs),
            field("other", &SceneKinds::other), field("peer", &SceneKinds::peer), field("many", &SceneKinds::many),
            field("picture", &SceneKinds::picture), field("sound", &SceneKinds::sound), field("clip", &SceneKinds::clip),
            field("onClick", &SceneKinds::onClick), op("Poke", &SceneKinds::Poke), op("Take", &SceneKinds::Take),
            op("Amount", &SceneKinds::Amount))

namespace {

// By path from the scene root, inactive objects included.
SceneObject* objectAt(World& w, const std::string& path) {
    // Splits at the first slash: for Canvas/Card1/Label the root is Canvas, and its findChild gets
    // Card1/Label. The first root of that name decides, and a later root with the same name is not
    // tried.
    size_t slash = path.find('/');
    std::string first = path.substr(0, slash);
    for (SceneObject* r : w.roots())
        if (r->name() == first) return slash == std::string::npos ? r : r->findChild(path.substr(slash + 1));
    return nullptr;
}

std::vector<std::string> names(const std::vector<SceneObject*>& list) {
    std::vector<std::string> out;
    for (auto* o : list) out.push_back(o->name());
    return out;
}

// Holds a runtime, its world and the log of one test. A test calls use() to choose the content and
// then loads scenes from it by name.
class SceneFiles : public ::testing::Test {
protected:
    void SetUp() override { g_wakes = 0; }

    // Both steps belong together: the assignment destroys the source used before, and the world
    // keeps a plain pointer to that one until it is given the new one.
    void use(const fs::path& content) {
        source = std::make_unique<SceneFileSource>(content);
        world.setSceneSource(source.get());
    }
    // Given a plain string, takes one of the stored sets by name; a path goes to the overload
    // above as it is.
    void use(const char* set) { use(kScenes / set / "content"); }

    // Records a failure when nothing is there but still returns null, so a test that goes on to
    // use the object should assert on it first.
    SceneObject* at(const std::string& path) {
        SceneObject* o = objectAt(world, path);
        EXPECT_NE(o, nullptr) << path;
        return o;
    }
    // The first SceneKinds of the object. A missing object and a missing component are both
    // recorded as failures and both give null.
    SceneKinds* kinds(const std::string& path) {
        SceneObject* o = at(path);
        SceneKinds* k = o ? o->get<SceneKinds>() : nullptr;
        EXPECT_NE(k, nullptr) << path;
        return k;
    }
    // All captured messages in one text, mostly added to a failure so that the loader's own reason
    // is seen.
    std::string logged() const {
        std::string all;
        for (auto& l : log.lines()) all += l.message + "\n";
        return all;
    }

    // The log comes first so that it also captures what the runtime logs while it is built. The
    // world is a reference into rt, so rt must be declared before it.
    LogCapture log;
    Runtime rt;
    World& world = rt.world();
    std::unique_ptr<SceneFileSource> source;
};

TEST_F(SceneFiles, EveryFieldKindDecodesIntoTheComponent) {
    use("load");
    ASSERT_TRUE(world.loadSceneNow("Kinds")) << logged();
    SceneObject* holder = at("Holder");
    ASSERT_NE(holder, nullptr);
    auto all = holder->getAll<SceneKinds>();
    // The object carries two components of the same type, in file order: the first has its fields
    // filled in, the second only some.
    ASSERT_EQ(all.size(), 2u);
    SceneKinds& k = *all[0];
    EXPECT_EQ(k.count, 3);
    EXPECT_FLOAT_EQ(k.speed, 2.5f);
    EXPECT_TRUE(k.flag);
    EXPECT_EQ(k.label, "你好");
    EXPECT_EQ(k.color, (Color{1, 128 / 255.0f, 0, 1}));
    EXPECT_EQ(k.offset, (Vec2{1, 2}));
    EXPECT_EQ(k.where, (Vec3{4, 5, 6}));
    EXPECT_EQ(k.range, (std::pair<float, float>{0.5f, 1.5f}));
    EXPECT_EQ(k.words, (std::vector<std::string>{"狗", "貓"}));
    EXPECT_EQ(k.numbers, (std::vector<int>{7, 8, 9}));
    EXPECT_EQ(k.pairs, (std::vector<ScenePair>{{"狗", "dog"}, {"貓", "cat"}}));
    ASSERT_TRUE(k.picture);
    EXPECT_EQ(k.picture->name, "狗");
    EXPECT_EQ(k.picture->width, 64);
    EXPECT_EQ(k.picture->height, 48);
    ASSERT_TRUE(k.sound);
    EXPECT_NEAR(k.sound->length, 0.1f, 1e-3f);
    ASSERT_TRUE(k.clip);
    EXPECT_FLOAT_EQ(k.clip->length, 0.2f);
    EXPECT_TRUE(k.enabled());

    // The second component of the type keeps its own values, and its defaults elsewhere.
    SceneKinds& second = *all[1];
    EXPECT_FALSE(second.enabled());
    EXPECT_EQ(second.color, (Color{0, 0.5f, 1, 0.25f}));
    EXPECT_EQ(second.count, 0);
    EXPECT_TRUE(second.label.empty());
}

// Holder refers to objects that stand after it in the file, so references can only be filled in
// once all objects exist, and this has to be done before the first wake.
TEST_F(SceneFiles, ReferencesResolveToLaterObjectsBeforeAnythingWakes) {
    use("load");
    ASSERT_TRUE(world.loadSceneNow("Kinds")) << logged();
    SceneKinds* k = kinds("Holder");
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->other.get(), at("Later/Inner"));
    EXPECT_EQ(k->peer.get(), kinds("Later"));
    ASSERT_EQ(k->many.size(), 2u);
    EXPECT_EQ(k->many[0].get(), at("Holder"));
    EXPECT_EQ(k->many[1].get(), at("Later/Inner"));
    EXPECT_TRUE(k->otherSetAtWake);
    // SetUp put the counter at zero, so this is the number of wakes of this one load.
    EXPECT_EQ(g_wakes, 3);
}

// The three bindings sit on Holder and all aim at Later. Each operation leaves its own trace
// there, so one call of the whole list shows that each got the argument it needs.
TEST_F(SceneFiles, BindingsCallTheirOperationsWithoutWithSelfAndWithANumber) {
    use("load");
    ASSERT_TRUE(world.loadSceneNow("Kinds")) << logged();
    SceneKinds* holder = kinds("Holder");
    SceneKinds* later = kinds("Later");
    ASSERT_TRUE(holder && later);
    ASSERT_EQ(holder->onClick.size(), 3u);
    for (auto& b : holder->onClick) EXPECT_EQ(b.target.get(), at("Later"));
    // The second argument is the object that counts as self. Take receives it, which is why Later
    // ends up holding Holder.
    invokeAll(holder->onClick, &holder->object());
    EXPECT_EQ(later->pokes, 1);
    EXPECT_EQ(later->taken, &holder->object());
    EXPECT_FLOAT_EQ(later->amount, 0.25f);
}

TEST_F(SceneFiles, HierarchyKeepsFileOrderFlagsTagsAndTransforms) {
    use("load");
    EXPECT_TRUE(source->has("Layout"));
    EXPECT_FALSE(source->has("hierarchy"));  // named in its settings, not by its file
    ASSERT_TRUE(world.loadSceneNow("Layout")) << logged();
    // Roots and children come in the order of the file, which is compared as a list and not as a
    // set.
    EXPECT_EQ(names(world.roots()), (std::vector<std::string>{"World", "Canvas"}));
    SceneObject* w = at("World");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(names(w->children()), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(w->tag(), "Ground");
    EXPECT_EQ(world.findWithTag("Ground"), w);
    EXPECT_EQ(w->transform().localPosition(), (Vec3{10, 20, 0}));
    EXPECT_EQ(w->transform().localScale(), (Vec3{2, 2, 2}));
    EXPECT_EQ(w->transform().localRotation(), (Vec3{0, 0, 90}));
    // Placed by position, scale and rotation alone, so it has no rectangle, unlike the objects
    // under Canvas in the next test.
    EXPECT_FALSE(w->transform().hasRect());
    SceneObject* a = at("World/A");
    EXPECT_EQ(a->transform().localPosition(), (Vec3{1, 2, 3}));
    EXPECT_EQ(a->transform().localScale(), (Vec3{2, 3, 1}));
    EXPECT_EQ(a->transform().localRotation(), (Vec3{10, 20, 30}));
    // Only B is switched off. B1 keeps its own flag but is inactive through its parent, and the
    // sibling C is not touched.
    EXPECT_FALSE(at("World/B")->activeSelf());
    EXPECT_TRUE(at("World/B/B1")->activeSelf());
    EXPECT_FALSE(at("World/B/B1")->activeInHierarchy());
    EXPECT_TRUE(at("World/C")->activeInHierarchy());
}

TEST_F(SceneFiles, RectShorthandsPlaceObjectsInTheirParent) {
    use("load");
    ASSERT_TRUE(world.loadSceneNow("Layout")) << logged();
    // The expected rectangles are worked out from the reference size, so they hold for whatever
    // size the world has. Corner reaches from screen.y - 120 to screen.y - 20 in height. Inset
    // starts at 10 and ends at screen.x - 20, since 10 + screen.x - 30 is that. Exact runs from a
    // quarter of the width plus 5 to three quarters plus 15.
    Vec2 screen = world.referenceSize();
    struct Case {
        const char* path;
        Rect expected;
    } cases[] = {
        {"Canvas", {0, 0, screen.x, screen.y}},  // a lone stretch fills the parent
        {"Canvas/Corner", {10, screen.y - 20 - 100, 200, 100}},
        {"Canvas/Inset", {10, 40, screen.x - 30, screen.y - 70}},
        {"Canvas/Band", {20, screen.y - 80, screen.x - 40, 80}},
        {"Canvas/Exact", {screen.x * 0.25f + 5, screen.y * 0.5f + 6, screen.x * 0.5f + 10, 50}},
    };
    for (const Case& c : cases) {
        SceneObject* o = at(c.path);
        ASSERT_NE(o, nullptr);
        EXPECT_TRUE(o->transform().hasRect()) << c.path;
        Rect r = o->transform().worldRect();
        EXPECT_NEAR(r.x, c.expected.x, 1e-3) << c.path;
        EXPECT_NEAR(r.y, c.expected.y, 1e-3) << c.path;
        EXPECT_NEAR(r.w, c.expected.w, 1e-3) << c.path;
        EXPECT_NEAR(r.h, c.expected.h, 1e-3) << c.path;
    }
}

TEST_F(SceneFiles, TemplateCopiesTakeOverridesAndKeepReferencesInsideThemselves) {
    use("load");
    ASSERT_TRUE(world.loadSceneNow("Board")) << logged();
    // The order of the uses in the scene; a copy that is given a name of its own goes by it.
    EXPECT_EQ(names(at("Canvas")->children()), (std::vector<std::string>{"Card1", "Card", "BigCard"}));

    SceneObject* card1 = at("Canvas/Card1");
    SceneObject* card = at("Canvas/Card");
    ASSERT_TRUE(card1 && card);
    EXPECT_EQ(card1->tag(), "Card");
    EXPECT_EQ(card1->transform().size(), (Vec2{100, 140}));
    // Card1 moves itself to -60 while Card stays at 0, and both have the size 100 by 140: an
    // override changes one copy and not the template.
    EXPECT_EQ(card1->transform().anchoredPosition(), (Vec2{-60, 0}));
    EXPECT_EQ(card->transform().anchoredPosition(), (Vec2{0, 0}));

    SceneKinds* k1 = kinds("Canvas/Card1");
    SceneKinds* face1 = kinds("Canvas/Card1/Label");
    SceneKinds* k = kinds("Canvas/Card");
    SceneKinds* face = kinds("Canvas/Card/Label");
    ASSERT_TRUE(k1 && face1 && k && face);
    // Card1 overrides its own label and that of the child inside the copy. Card shows what the
    // template says in both places, so the copies share no values.
    EXPECT_EQ(k1->label, "first");
    EXPECT_EQ(face1->label, "狗");
    EXPECT_EQ(k->label, "card");
    EXPECT_EQ(face->label, "face");

    // Paths written in the template start at each copy's root; "." is that root.
    EXPECT_EQ(k1->other.get(), at("Canvas/Card1/Label"));
    EXPECT_EQ(k->other.get(), at("Canvas/Card/Label"));
    // The template's "." becomes the copy itself, not the template or the other copy.
    EXPECT_EQ(k1->peer.get(), k1);
    EXPECT_EQ(face1->other.get(), card1);
    EXPECT_EQ(face->other.get(), card);
    // A leading "/" in the template, and paths the scene writes, start at the scene root.
    ASSERT_EQ(k1->onClick.size(), 1u);
    EXPECT_EQ(k1->onClick[0].target.get(), at("Controller"));
    ASSERT_EQ(face1->many.size(), 1u);
    EXPECT_EQ(face1->many[0].get(), at("Controller"));
    EXPECT_TRUE(face->many.empty());
}

TEST_F(SceneFiles, TemplateBuiltOnATemplate) {
    use("load");
    ASSERT_TRUE(world.loadSceneNow("Board")) << logged();
    SceneObject* big = at("Canvas/BigCard");
    ASSERT_NE(big, nullptr);
    // Label comes from the inner template and Badge is added by the outer one, after it.
    EXPECT_EQ(names(big->children()), (std::vector<std::string>{"Label", "Badge"}));
    EXPECT_EQ(big->transform().size(), (Vec2{200, 280}));
    EXPECT_EQ(kinds("Canvas/BigCard")->label, "card");
    // The outer template changes only count on the inherited Label. Its text is still face, so an
    // override works field by field and does not replace the component.
    EXPECT_EQ(kinds("Canvas/BigCard/Label")->count, 2);
    EXPECT_EQ(kinds("Canvas/BigCard/Label")->label, "face");
    EXPECT_EQ(kinds("Canvas/BigCard/Badge")->other.get(), at("Canvas/BigCard/Label"));
    EXPECT_EQ(kinds("Canvas/BigCard")->other.get(), at("Canvas/BigCard/Label"));
}

TEST_F(SceneFiles, ExtendedScenesOverrideTheirBaseAndAddObjects) {
    use("load");
    ASSERT_TRUE(world.loadSceneNow("Level2")) << logged();
    // The objects of the base come first, and the one the extension adds goes to the end.
    EXPECT_EQ(names(world.roots()), (std::vector<std::string>{"Controller", "Canvas", "Hint"}));
    SceneKinds* c = kinds("Controller");
    EXPECT_FLOAT_EQ(c->speed, 90);
    EXPECT_EQ(c->count, 12);  // not overridden
    // A list given in the extension replaces that of the base as a whole: the base's pair 狗, which
    // Game shows below, is not among these.
    EXPECT_EQ(c->pairs, (std::vector<ScenePair>{{"魚", "fish"}, {"鳥", "bird"}}));
    SceneObject* title = at("Canvas/Title");
    // Override reaches into a child too: the title is hidden, moved, renamed and given a child of
    // its own, all in the extension.
    EXPECT_FALSE(title->activeSelf());
    EXPECT_EQ(title->transform().anchoredPosition(), (Vec2{0, -50}));
    EXPECT_EQ(title->transform().size(), (Vec2{300, 60}));
    EXPECT_EQ(kinds("Canvas/Title")->label, "第二關");
    EXPECT_EQ(names(title->children()), (std::vector<std::string>{"Star"}));

    ASSERT_TRUE(world.loadSceneNow("Level3")) << logged();
    // A chain of extensions: the count is Level3's own, while the speed of 90 and the root Hint
    // come from Level2.
    EXPECT_EQ(kinds("Controller")->count, 20);
    EXPECT_FLOAT_EQ(kinds("Controller")->speed, 90);
    EXPECT_EQ(names(world.roots()), (std::vector<std::string>{"Controller", "Canvas", "Hint"}));

    // The base, loaded after its extensions, is still itself.
    ASSERT_TRUE(world.loadSceneNow("Game")) << logged();
    EXPECT_FLOAT_EQ(kinds("Controller")->speed, 30);
    EXPECT_EQ(kinds("Controller")->pairs, (std::vector<ScenePair>{{"狗", "dog"}}));
    EXPECT_TRUE(at("Canvas/Title")->activeSelf());
    EXPECT_EQ(kinds("Canvas/Title")->label, "第一關");
    EXPECT_TRUE(at("Canvas/Title")->children().empty());
    EXPECT_EQ(names(world.roots()), (std::vector<std::string>{"Controller", "Canvas"}));
}

// Texts stand in for files, templates and base scenes included, and nothing else is read: a
// template that was not given is missing even though the folder holds one by that name.
TEST_F(SceneFiles, ScenesBuildFromTextsAloneAsFromFiles) {
    use("load");
    source->provide("scenes/Base.scene.yaml", "objects:\n  - name: Canvas\n    children:\n      - use: Tile\n");
    source->provide("scenes/Top.scene.yaml",
                    "scene: {name: Top, extends: Base}\nobjects:\n  - name: Controller\n"
                    "    components: {SceneKinds: {count: 3, other: Canvas/Tile/Label}}\n");
    source->provide("templates/Tile.template.yaml",
                    "children:\n  - name: Label\n    components: {SceneKinds: {label: face}}\n");
    EXPECT_EQ(source->sceneNames(), (std::vector<std::string>{"Base", "Top"}));
    ASSERT_TRUE(world.loadSceneNow("Top")) << logged();
    EXPECT_EQ(names(world.roots()), (std::vector<std::string>{"Canvas", "Controller"}));
    EXPECT_EQ(kinds("Controller")->count, 3);
    // The path in the extending scene leads into a template copy that its base made, so base,
    // template and extension must be joined before references are looked up.
    EXPECT_EQ(kinds("Controller")->other.get(), at("Canvas/Tile/Label"));
    EXPECT_EQ(kinds("Canvas/Tile/Label")->label, "face");

    source->provide("scenes/Other.scene.yaml", "objects:\n  - use: Card\n");
    log.clear();
    EXPECT_FALSE(world.loadSceneNow("Other"));
    EXPECT_NE(logged().find("no template 'Card'"), std::string::npos) << logged();
    EXPECT_FALSE(world.loadSceneNow("Board")) << "a scene only on disk";
}

// Text, Image, Button and AudioPlayer go through the same registered fields as the test component,
// so no type needs loading code of its own in the scene files.
TEST_F(SceneFiles, InterfaceComponentsLoadFromTheirRegisteredFields) {
    use("load");
    ASSERT_TRUE(world.loadSceneNow("Menu")) << logged();
    Text* title = at("Canvas/Title")->get<Text>();
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text, "字遊");
    EXPECT_FLOAT_EQ(title->fontSize, 72);
    EXPECT_EQ(title->color, (Color{32 / 255.0f, 32 / 255.0f, 32 / 255.0f, 1}));
    Image* image = at("Canvas/Play")->get<Image>();
    ASSERT_TRUE(image && image->sprite);
    EXPECT_EQ(image->sprite->name, "狗");
    Button* button = at("Canvas/Play")->get<Button>();
    ASSERT_NE(button, nullptr);
    ASSERT_EQ(button->onClick.size(), 1u);
    // The button's target is the object it sits on, and the operation is kept by name.
    EXPECT_EQ(button->onClick[0].target.get(), at("Canvas/Play"));
    EXPECT_EQ(button->onClick[0].op, "Play");
    AudioPlayer* player = at("Canvas/Play")->get<AudioPlayer>();
    ASSERT_TRUE(player && player->clip);
    // The clip is shared content found by its path; here its name shows that the right file was
    // taken.
    EXPECT_EQ(player->clip->name, "click");
}

TEST_F(SceneFiles, TemplateCycleIsReportedWithItsChain) {
    use("broken");
    EXPECT_FALSE(world.loadSceneNow("Loop"));
    // The message names the file and line of the use that closes the circle, the objects that led
    // there, and the chain with the repeated template at both ends.
    EXPECT_TRUE(log.contains("content/templates/LoopB.template.yaml:6: Start/LoopB/Deeper: template cycle: LoopA -> LoopB -> LoopA"))
        << logged();
    EXPECT_TRUE(world.roots().empty());
}

TEST_F(SceneFiles, SyntaxErrorIsReportedWithItsLine) {
    use("broken");
    EXPECT_FALSE(world.loadSceneNow("Syntax"));
    EXPECT_TRUE(log.contains("content/scenes/Syntax.scene.yaml:4: syntax error")) << logged();
    EXPECT_TRUE(world.roots().empty());
}

TEST_F(SceneFiles, FailedBuildLeavesNoPartialObjectsAndWakesNothing) {
    use("load");
    ASSERT_TRUE(world.loadSceneNow("Kinds")) << logged();
    // Wakes of the good scene are forgotten here, so that the check at the end counts those of the
    // failed load alone.
    g_wakes = 0;
    use("broken");
    EXPECT_FALSE(world.loadSceneNow("Partial"));
    EXPECT_TRUE(log.contains("content/scenes/Partial.scene.yaml:12: Bad: SceneKinds.count: expected a whole number, found 1.5"))
        << logged();
    EXPECT_TRUE(world.roots().empty());
    // The scene loaded before is gone as well, and objects built ahead of the bad field are not
    // left behind: a failed load ends with an empty world.
    EXPECT_TRUE(world.allObjects().empty());
    EXPECT_EQ(world.liveComponentCount(), 0u);
    EXPECT_EQ(g_wakes, 0);
}

TEST_F(SceneFiles, UnknownSceneIsRefused) {
    use("load");
    EXPECT_FALSE(source->has("Nowhere"));
    EXPECT_FALSE(world.loadSceneNow("Nowhere"));
    EXPECT_TRUE(log.contains("no scene named 'Nowhere'")) << logged();
}

// The same fixture on a folder written by the test itself, for files that change between loads or
// that are too odd to keep as data. The test calls use() once its first files are there.
class SceneTempContent : public SceneFiles {
protected:
    void SetUp() override {
        SceneFiles::SetUp();
        // Process id and test name keep runs going on at the same time out of each other's
        // folders.
        dir = fs::temp_directory_path() / ("ziyou_scene_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir / "content" / "scenes");
    }
    void TearDown() override { fs::remove_all(dir); }
    // Writes or replaces a scene file. Binary mode keeps the bytes as given, and the stream is
    // closed at the end of the statement, so the file is complete before the next load.
    void write(const std::string& name, const std::string& text) {
        std::ofstream(dir / "content" / "scenes" / (name + ".scene.yaml"), std::ios::binary) << text;
    }
    fs::path dir;
};

TEST_F(SceneTempContent, FileIsParsedOnceUntilItChanges) {
    write("One", "objects:\n  - name: A\n    components:\n      SceneKinds: {count: 1}\n");
    use(dir / "content");
    ASSERT_TRUE(world.loadSceneNow("One")) << logged();
    int parses = source->fileParses();
    ASSERT_TRUE(world.loadSceneNow("One")) << logged();
    EXPECT_EQ(source->fileParses(), parses);
    // 222 for 1 also makes the file longer, so the change shows in its size even if the file time
    // is the same.
    write("One", "objects:\n  - name: A\n    components:\n      SceneKinds: {count: 222}\n");
    ASSERT_TRUE(world.loadSceneNow("One")) << logged();
    EXPECT_GT(source->fileParses(), parses);
    EXPECT_EQ(kinds("A")->count, 222);
}

// A scene built again uses the plan it expanded before, while each file that plan came from (its
// own, its base's, its templates') is unchanged, the base is found in the same file and a missing
// template is still missing. Every edit below must show on the next load.
TEST_F(SceneTempContent, AReloadSeesEveryEditToTheFilesItsPlanCameFrom) {
    auto kindsOf = [](int count) { return "    components:\n      SceneKinds: {count: " + std::to_string(count) + "}\n"; };
    auto putTemplate = [&](const std::string& name, int count) {
        fs::create_directories(dir / "content" / "templates");
        std::ofstream(dir / "content" / "templates" / (name + ".template.yaml"), std::ios::binary)
            << "name: T\ncomponents:\n  SceneKinds: {count: " << count << "}\n";
    };
    write("Base", "objects:\n  - name: A\n" + kindsOf(1));
    write("Top", "scene: {extends: Base}\nobjects:\n  - {use: Card, name: C}\n");
    putTemplate("Card", 10);
    use(dir / "content");
    // Loads Top and gives the counts of A, from the base, and C, from the template, as one text
    // such as "1 10". A load that fails gives "refused", and an object without the component
    // counts as -1.
    auto counts = [&]() -> std::string {
        log.clear();
        if (!world.loadSceneNow("Top")) return "refused";
        auto* a = kinds("A");
        auto* c = kinds("C");
        return std::to_string(a ? a->count : -1) + " " + std::to_string(c ? c->count : -1);
    };
    ASSERT_EQ(counts(), "1 10") << logged();
    ASSERT_EQ(counts(), "1 10") << "built again from the kept plan: " << logged();

    struct Edit {
        const char* what;
        std::function<void()> edit;
        std::string expected;
    };
    // The order matters, as each edit works on the files the one before left: A's count of 2 from
    // the first edit is still in the results until the last one.
    const Edit edits[] = {
        {"the base edited", [&] { write("Base", "objects:\n  - name: A\n" + kindsOf(2)); }, "2 10"},
        {"the template edited", [&] { putTemplate("Card", 20); }, "2 20"},
        {"the scene itself edited", [&] { write("Top", "scene: {extends: Base}\nobjects:\n  - {use: Card, name: C}\n  - name: D\n"); }, "2 20"},
        {"the template removed", [&] { fs::remove(dir / "content" / "templates" / "Card.template.yaml"); }, "refused"},
        {"the template back", [&] { putTemplate("Card", 30); }, "2 30"},
        {"the base's name moved to another file",
         [&] {
             // Top itself is not touched, and both files exist. Only the name Base now belongs to
             // another file, so a plan that just compared its own files by time would still have
             // to look up the base again.
             write("Base", "scene: {name: Old}\nobjects:\n  - name: A\n" + kindsOf(2));
             write("NewBase", "scene: {name: Base}\nobjects:\n  - name: A\n" + kindsOf(3));
         },
         "3 30"},
    };
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.what);
        // Apart in time: an edit that keeps the size is told by the file time alone.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        e.edit();
        EXPECT_EQ(counts(), e.expected) << logged();
        // The second load finds nothing changed, so it shows that the plan stored after the edit
        // gives the same result as the build.
        EXPECT_EQ(counts(), e.expected) << "and again, from the plan kept now: " << logged();
    }
}

// The start scene is read while the window opens: the build then parses nothing, and what goes
// wrong is still reported by the build alone.
TEST_F(SceneTempContent, APrefetchedSceneBuildsFromTheFilesAlreadyParsed) {
    write("Base", "objects:\n  - name: A\n    components:\n      SceneKinds: {count: 7}\n");
    write("Top", "scene: {extends: Base}\nobjects:\n  - name: B\n");
    write("Broken", "objects:\n  - name: A\n    components:\n      NoSuchKind: {}\n");
    use(dir / "content");
    source->prefetch("Top");
    // Two of the three files: Broken is in the same folder but has no part in Top.
    EXPECT_EQ(source->fileParses(), 2) << "the scene and its base";
    log.clear();
    ASSERT_TRUE(world.loadSceneNow("Top")) << logged();
    // Still 2, so the load used what the prefetch had parsed.
    EXPECT_EQ(source->fileParses(), 2);
    EXPECT_EQ(kinds("A")->count, 7);

    // One scene with an unknown component and one that does not exist. The prefetch stays silent
    // on both, and the load that follows has to report the error.
    for (const char* name : {"Broken", "Nowhere"}) {
        SCOPED_TRACE(name);
        source->prefetch(name);
        EXPECT_GE(source->fileParses(), 2);
        EXPECT_EQ(log.count(LogLevel::Error), 0) << "a prefetch reports nothing: " << logged();
        EXPECT_FALSE(world.loadSceneNow(name));
        EXPECT_GT(log.count(LogLevel::Error), 0);
        log.clear();
    }
    // The refused scenes have not spoiled what the source keeps for the good one.
    EXPECT_TRUE(world.loadSceneNow("Top")) << logged();
}

// A load looks at its own files, not the folder; what a designer changes there while the game runs
// is still seen on the next load, with the scenes in one folder or in several.
TEST_F(SceneTempContent, ScenesAddedRemovedAndRenamedWhileRunningAreSeen) {
    auto scene = [](int count) {
        return "objects:\n  - name: A\n    components:\n      SceneKinds: {count: " + std::to_string(count) + "}\n";
    };
    for (bool nested : {false, true}) {
        SCOPED_TRACE(nested ? "in a subfolder" : "in one folder");
        // In this loop, at is the folder the files go to and hides the fixture's method of that
        // name. In the nested pass the files lie one level deeper, and a few are also put directly
        // into scenes.
        const fs::path scenes = dir / "content" / "scenes", at = nested ? scenes / "more" : scenes;
        fs::remove_all(scenes);
        fs::create_directories(at);
        auto put = [&](const std::string& file, const std::string& text) {
            std::ofstream(at / (file + ".scene.yaml"), std::ios::binary) << text;
        };
        // Returns a result and not a bool, so that a failed check prints the reason and the log.
        // The log is cleared first, so it shows this load alone.
        auto loads = [&](const std::string& name, int count) {
            log.clear();
            if (!world.loadSceneNow(name)) return ::testing::AssertionFailure() << name << " did not load\n" << logged();
            if (kinds("A")->count != count) return ::testing::AssertionFailure() << name << ": count " << kinds("A")->count;
            return ::testing::AssertionSuccess();
        };
        // Wants both a refusal and the given reason in the log, since a load that fails for
        // another cause would otherwise pass.
        auto refused = [&](const std::string& name, const std::string& why) {
            log.clear();
            if (world.loadSceneNow(name)) return ::testing::AssertionFailure() << name << " loaded";
            if (!log.contains(why)) return ::testing::AssertionFailure() << name << ": not logged '" << why << "'\n" << logged();
            return ::testing::AssertionSuccess();
        };
        put("One", scene(1));
        use(dir / "content");
        EXPECT_TRUE(loads("One", 1));
        if (nested) {
            // One file name in two folders gives one scene name twice. Neither file is preferred:
            // the name is refused.
            put("Twin", scene(7));
            std::ofstream(scenes / "Twin.scene.yaml") << scene(8);
            EXPECT_TRUE(refused("Twin", "scene name 'Twin' is also used by content/scenes/"));
        }
        // Asked before the file exists and again right after, so an answer kept from the first
        // question would be wrong.
        EXPECT_FALSE(source->has("Two"));

        put("Two", scene(2));
        EXPECT_TRUE(source->has("Two"));
        EXPECT_TRUE(loads("Two", 2));
        put("Two", scene(22));  // edited
        EXPECT_TRUE(loads("Two", 22));

        // A name in the settings replaces the one from the file: the scene is known as Drei and
        // can't be loaded as Three.
        put("Three", "scene: {name: Drei}\n" + scene(3));
        EXPECT_TRUE(loads("Drei", 3));
        EXPECT_TRUE(refused("Three", "no scene named 'Three' in content/scenes"));

        fs::remove(at / "One.scene.yaml");
        EXPECT_TRUE(refused("One", "no scene named 'One' in content/scenes"));

        // The path stays the same and only the name inside changes, so the old name must be
        // dropped though its file is still there.
        put("Two", "scene: {name: Zwei}\n" + scene(4));  // renamed in place
        EXPECT_TRUE(refused("Two", "no scene named 'Two' in content/scenes"));
        EXPECT_TRUE(loads("Zwei", 4));

        // Three already goes by Drei. The clash comes from the names inside, as the two file names
        // differ.
        put("Four", "scene: {name: Drei}\n" + scene(5));  // a second file of one name
        EXPECT_TRUE(refused("Drei", "scene name 'Drei' is also used by content/scenes/"));
        if (nested) {
            std::ofstream(scenes / "Zwei.scene.yaml") << scene(6);
            EXPECT_TRUE(refused("Zwei", "scene name 'Zwei' is also used by content/scenes/"));
        }
    }
}

TEST_F(SceneTempContent, MalformedFilesAreRefusedWithALine) {
    struct Case {
        const char* what;
        // A std::string because one text begins with a zero byte and needs its length of 11 given;
        // as a plain C string it would be empty.
        std::string text;
        int line;
        const char* message;
    } cases[] = {
        {"unclosed list", "objects:\n  - name: A\n    position: [1, 2\n", 4, "syntax error"},
        {"tab indentation", "objects:\n\t- name: A\n", 2, "syntax error"},
        {"duplicate key", "objects:\n  - name: A\n    name: B\n", 3, "duplicate key 'name'"},
        {"alias inside itself", "objects: &a [*a]\n", 1, "alias '*a' is used inside the value it names"},
        {"two documents", "objects: []\n---\nobjects: []\n", 1, "more than one document"},
        {"key that is a list", "objects:\n  - name: A\n    [1, 2]: x\n", 3, "plain name"},
        {"not a map", "- just\n- a list\n", 1, "a scene file is a map"},
        {"objects not a list", "objects:\n  name: A\n", 2, "'objects' is a list"},
        {"deep nesting", "objects: " + std::string(300, '[') + std::string(300, ']') + "\n", 1, "nested too deep (limit 128 levels)"},
        {"runaway nesting", "objects: " + std::string(100000, '[') + std::string(100000, ']') + "\n", 1, "nested too deep (limit 128 levels)"},
        {"binary junk", std::string("\x00\xff\xfe\x01objects", 11), 1, "syntax error"},
        {"a large flow list nested deep",
         "objects:\n  - name: A\n    position: " + std::string(100, '[') + [] {
             // The 100 brackets around this stay under the limit of 128 levels, so it is the
             // 250,000 values that go over a limit.
             std::string s;
             for (int i = 0; i < 250000; ++i) s += "x, ";
             return s;
         }() + std::string(100, ']') + "\n",
         3, "more than 200,000 values in one file"},
    };
    use(dir / "content");
    for (const Case& c : cases) {
        log.clear();
        write("Bad", c.text);
        EXPECT_FALSE(world.loadSceneNow("Bad")) << c.what;
        EXPECT_TRUE(world.roots().empty()) << c.what;
        // Built as it stands at the start of a message, for example
        // "content/scenes/Bad.scene.yaml:4: ". A line of 0 would leave the number out.
        std::string prefix = "content/scenes/Bad.scene.yaml" + (c.line ? ":" + std::to_string(c.line) : std::string()) + ": ";
        bool found = false;
        for (auto& l : log.lines())
            if (l.message.rfind(prefix, 0) == 0 && l.message.find(c.message) != std::string::npos) found = true;
        EXPECT_TRUE(found) << c.what << "\n" << logged();
    }
}

// Brackets in a comment, a quoted text or a block of text are no flow collection to count.
TEST_F(SceneTempContent, BracketsInTextAreNotCountedAsNesting) {
    // 400 is well over the limit of 128 levels, so a scan that counted even one of these runs
    // would refuse the file.
    const std::string many(400, '[');
    use(dir / "content");
    // The brackets stand in a comment, in quoted names, in a block of text and in a quoted text.
    // The doubled ' and the escaped \" come just before a run: a scan that took either for the end
    // of the quote would count what follows.
    write("Texts", "# " + many + "\nobjects:\n  - name: \"" + many + "\"\n    components:\n      Text:\n        text: |\n          " + many +
                       "\n          " + std::string(400, '{') + ", , ,\n\n          " + many + "\n  - name: 'it''s " + many +
                       "'\n    components:\n      Text: {text: \"a\\\"" + many + "\"}\n");
    EXPECT_TRUE(world.loadSceneNow("Texts")) << logged();
    SceneObject* a = world.find(many);
    ASSERT_NE(a, nullptr) << logged();
    // The block loses its indentation of ten spaces but keeps the empty line and the last line
    // end.
    EXPECT_EQ(a->get<Text>()->text, many + "\n" + std::string(400, '{') + ", , ,\n\n" + many + "\n");
}

// Declared here because the tests below use it before its definition, which stands with the
// checker's tests.
std::string listed(const std::vector<Problem>& problems);

// True if a single message both starts with prefix and contains part. Two separate searches could
// be met by two different messages.
bool hasLine(const LogCapture& log, const std::string& prefix, const std::string& part) {
    for (auto& l : log.lines())
        if (l.message.rfind(prefix, 0) == 0 && l.message.find(part) != std::string::npos) return true;
    return false;
}

// A lone ',' once made the reader hand out empty documents without end; the file sat in the
// folder every scene load walks.
TEST_F(SceneTempContent, OneCommaIsASyntaxErrorThatSpoilsNoOtherScene) {
    const std::string good = "objects:\n  - name: A\n    components:\n      SceneKinds: {count: 3}\n";
    fs::create_directories(dir / "content" / "templates");
    write("Comma", ",");
    write("Good", good);
    write("UsesComma", "objects:\n  - use: Comma\n");
    std::ofstream(dir / "content" / "templates" / "Comma.template.yaml", std::ios::binary) << ",";
    use(dir / "content");
    ASSERT_TRUE(world.loadSceneNow("Good")) << logged();
    EXPECT_EQ(kinds("A")->count, 3);
    EXPECT_FALSE(world.loadSceneNow("Comma"));
    EXPECT_TRUE(hasLine(log, "content/scenes/Comma.scene.yaml:1: ", "syntax error: unexpected ','")) << logged();
    // The scene itself is well formed; the error has to name the template it uses, where the comma
    // is.
    EXPECT_FALSE(world.loadSceneNow("UsesComma"));
    EXPECT_TRUE(hasLine(log, "content/templates/Comma.template.yaml:1: ", "syntax error: unexpected ','")) << logged();

    std::vector<Problem> problems = checkContent(dir / "content");
    // A set, because the question is which files are blamed and not how often. UsesComma must not
    // be among them.
    std::set<std::string> files;
    for (auto& p : problems)
        if (p.message.find("unexpected ','") != std::string::npos) files.insert(p.file);
    EXPECT_EQ(files, (std::set<std::string>{"content/scenes/Comma.scene.yaml", "content/templates/Comma.template.yaml"}))
        << listed(problems);
}

// Templates that use each other ten times over: 8 small files would make 10^7 objects.
TEST_F(SceneTempContent, TemplateFanOutIsRefusedBeforeAnythingIsCopied) {
    fs::create_directories(dir / "content" / "templates");
    // T1 is a single object and each further template holds ten of the one before, so T3 makes 1 +
    // 10 + 100 = 111 objects.
    auto fanOut = [&](int levels) {
        std::ofstream(dir / "content" / "templates" / "T1.template.yaml") << "name: Leaf\n";
        for (int t = 2; t <= levels; ++t) {
            std::ofstream out(dir / "content" / "templates" / ("T" + std::to_string(t) + ".template.yaml"));
            out << "name: N" << t << "\nchildren:\n";
            for (int i = 0; i < 10; ++i) out << "  - use: T" << t - 1 << "\n";
        }
        write("Fan", "objects:\n  - name: Top\n  - use: T" + std::to_string(levels) + "\n");
    };
    use(dir / "content");
    fanOut(3);
    ASSERT_TRUE(world.loadSceneNow("Fan")) << logged();
    // Top, then T3 with its 10 copies of T2 and their 100 leaves: 112 in all.
    EXPECT_EQ(world.allObjects().size(), 1u + 1 + 10 + 100);

    // T8 would come to 11,111,111 objects. T5, with 11,111, is the last that would fit under
    // 50,000.
    fanOut(8);
    log.clear();
    EXPECT_FALSE(world.loadSceneNow("Fan"));
    EXPECT_TRUE(hasLine(log, "content/scenes/Fan.scene.yaml:3: ", "template expansion exceeds 50,000 objects")) << logged();
    EXPECT_TRUE(world.roots().empty());

    std::vector<Problem> problems = checkContent(dir / "content");
    // The checker also expands each template on its own, so the same fault is found in T8 itself
    // and not only through the scene that uses it.
    bool reportedAlone = false;
    for (auto& p : problems)
        reportedAlone |= p.file == "content/templates/T8.template.yaml" && p.message == "template expansion exceeds 50,000 objects";
    EXPECT_TRUE(reportedAlone) << listed(problems);
}

TEST_F(SceneTempContent, FilesBeyondALimitAreRefusedNamingIt) {
    // A flat list, so the number of values goes over its limit while the nesting stays low.
    auto plain = [](int objects) {
        std::string s = "objects:\n";
        for (int i = 0; i < objects; ++i) s += "  - {name: A}\n";
        return s;
    };
    use(dir / "content");
    write("Plain", plain(100000));
    EXPECT_FALSE(world.loadSceneNow("Plain"));
    EXPECT_TRUE(hasLine(log, "content/scenes/Plain.scene.yaml:", "more than 200,000 values in one file (limit 200,000"))
        << logged();

    // Sparse: the file is never read, so its bytes need not exist.
    write("Huge", "objects: []\n");
    // 9u << 20 is 9 x 1,048,576 = 9,437,184 bytes, the number in the message and one megabyte over
    // the limit.
    fs::resize_file(dir / "content" / "scenes" / "Huge.scene.yaml", 9u << 20);
    log.clear();
    EXPECT_FALSE(world.loadSceneNow("Huge"));
    // There is no line number after the file name, since the size alone decides and the text is
    // not looked at.
    EXPECT_TRUE(hasLine(log, "content/scenes/Huge.scene.yaml: ", "too large (9,437,184 bytes, limit 8 MB)")) << logged();

    // Beside them, a scene of its own loads as ever.
    write("Small", "objects:\n  - name: A\n");
    EXPECT_TRUE(world.loadSceneNow("Small")) << logged();
}

// Every load lists the scene names of the folder. A big file is read for its name only, so a
// hostile one (slow and greedy for its size even within the limits) costs its own scene alone.
TEST_F(SceneTempContent, BigFilesAreReadForTheirNameOnlyUntilTheirSceneIsLoaded) {
    std::string renamed = "# big\nscene:\n  # its own name\n  name: Renamed\nobjects:\n";
    // Fills the file up to 200 KB, or 204,800 bytes. The name stands before the objects, behind
    // comments, so it can be found without reading the list.
    for (int i = 0; renamed.size() < (200u << 10); ++i) renamed += "  - {name: O" + std::to_string(i) + "}\n";
    write("Big", renamed);
    write("Nested", "objects:\n" + std::string(200u << 10, '['));
    write("Small", "objects:\n  - name: A\n");
    use(dir / "content");
    ASSERT_TRUE(world.loadSceneNow("Small")) << logged();
    // Only Small was parsed, though the other two files lie in the same folder.
    EXPECT_EQ(source->fileParses(), 1);
    // Renamed comes from the settings in Big; Nested has none and goes by its file name, even
    // though its content can't be parsed.
    EXPECT_EQ(source->sceneNames(), (std::vector<std::string>{"Nested", "Renamed", "Small"}));

    ASSERT_TRUE(world.loadSceneNow("Renamed")) << logged();
    EXPECT_NE(objectAt(world, "O0"), nullptr);
    EXPECT_FALSE(world.loadSceneNow("Nested"));
    EXPECT_TRUE(hasLine(log, "content/scenes/Nested.scene.yaml:2: ", "nested too deep (limit 128 levels)")) << logged();
}

// Scenes and templates are content like images: a link that leads out of the content folder is
// not followed, one that stays inside is.
TEST_F(SceneTempContent, LinksOutOfTheContentFolderAreRefused) {
    const fs::path content = dir / "content";
    fs::create_directories(content / "templates");
    fs::create_directories(content / "shared");
    fs::create_directories(dir / "outside");
    const std::string scene = "objects:\n  - name: A\n";
    std::ofstream(dir / "outside" / "Far.scene.yaml") << scene;
    std::ofstream(dir / "outside" / "Far.template.yaml") << "name: Far\n";
    std::ofstream(content / "shared" / "Near.scene.yaml") << scene;
    std::ofstream(content / "shared" / "Near.template.yaml") << "name: Near\n";
    fs::create_symlink(dir / "outside" / "Far.scene.yaml", content / "scenes" / "Far.scene.yaml");
    fs::create_symlink(dir / "outside" / "Far.template.yaml", content / "templates" / "Far.template.yaml");
    // A relative link is followed from the folder it lies in, so ../shared means content/shared
    // and stays inside.
    fs::create_symlink("../shared/Near.scene.yaml", content / "scenes" / "Near.scene.yaml");
    fs::create_symlink("../shared/Near.template.yaml", content / "templates" / "Near.template.yaml");
    write("UsesFar", "objects:\n  - use: Far\n");
    write("UsesNear", "objects:\n  - use: Near\n");
    use(content);

    // Links are tried both for a scene and for a template. For UsesFar the scene is an ordinary
    // file, so the refusal names the template.
    struct Case {
        const char* scene;
        bool loads;
        const char* file;  // refused, when the scene is not loaded
    } cases[] = {
        {"Near", true, ""},
        {"UsesNear", true, ""},
        {"Far", false, "content/scenes/Far.scene.yaml: "},
        {"UsesFar", false, "content/templates/Far.template.yaml: "},
    };
    for (const Case& c : cases) {
        log.clear();
        EXPECT_EQ(world.loadSceneNow(c.scene), c.loads) << c.scene << "\n" << logged();
        if (!c.loads) {
            // The temporary folder may itself be reached through a link, so the expected text uses
            // the resolved path.
            EXPECT_TRUE(hasLine(log, c.file, "refused: it leads to " + fs::canonical(dir / "outside").string())) << logged();
        }
    }
}

// ---- the checker ----

struct Expected {
    const char* file;
    // 0 when a problem belongs to the file as a whole, as with the unused picture.
    int line;
    const char* objectPath;
    const char* message;  // a part of the message
    bool warning = false;
};

// All that the checker may say about the broken set. An entry is compared by exact line and object
// path, so inserting a line in a data file shifts the entries after it. A cycle is listed once for
// each file in it, with the chain as seen from there.
const Expected kBrokenProblems[] = {
    {"content/Images/狗.svg", 0, "", "no level, bank or scene shows this picture", true},
    {"content/scenes/CycleA.scene.yaml", 2, "", "scene cycle: CycleB -> CycleA -> CycleB"},
    {"content/scenes/CycleB.scene.yaml", 2, "", "scene cycle: CycleA -> CycleB -> CycleA"},
    {"content/scenes/Faces.scene.yaml", 8, "F2", "override of 'Nose': no object 'Nose'"},
    {"content/scenes/Orphan.scene.yaml", 2, "", "no scene named 'Gone'"},
    {"content/scenes/Partial.scene.yaml", 12, "Bad", "SceneKinds.count: expected a whole number, found 1.5"},
    {"content/scenes/Syntax.scene.yaml", 4, "", "syntax error"},
    {"content/scenes/Twin2.scene.yaml", 3, "", "scene name 'Twin' is also used by content/scenes/Twin1.scene.yaml"},
    {"content/scenes/Typos.scene.yaml", 8, "Canvas/Board/Card", "unknown component type 'SceneKind' (did you mean 'SceneKinds'?)"},
    {"content/scenes/Typos.scene.yaml", 10, "Canvas/Board/Card", "unknown field 'colr' on SceneKinds (did you mean 'color'?)"},
    {"content/scenes/Typos.scene.yaml", 11, "Canvas/Board/Card", "SceneKinds.count: expected a number, found a string"},
    {"content/scenes/Typos.scene.yaml", 12, "Canvas/Board/Card", "write colours in quotes"},
    {"content/scenes/Typos.scene.yaml", 13, "Canvas/Board/Card", "no object 'Bored' in 'Canvas' (did you mean 'Board'?)"},
    {"content/scenes/Typos.scene.yaml", 14, "Canvas/Board/Card", "SceneKinds.picture: no sprite 'Images/貓'"},
    {"content/scenes/Typos.scene.yaml", 16, "Canvas/Board/Card", "unknown operation 'Pokee' on 'Canvas'"},
    {"content/scenes/Typos.scene.yaml", 17, "Canvas/Board/Card", "operation 'Poke' takes no argument"},
    {"content/scenes/Typos.scene.yaml", 18, "Canvas", "unknown anchor 'middle'"},
    {"content/scenes/Typos.scene.yaml", 23, "Pointer", "reference 'Pair': 2 objects named 'Pair'"},
    {"content/scenes/Typos.scene.yaml", 24, "Pointer", "unknown key 'colour' on an object"},
    {"content/templates/Face.template.yaml", 4, "Face", "SceneKinds.speed: expected a number, found a string"},
    {"content/templates/Face.template.yaml", 5, "Face", "reference 'Missing': no object 'Missing'"},
    {"content/templates/LoopA.template.yaml", 3, "LoopB/Deeper/LoopA", "template cycle: LoopB -> LoopA -> LoopB"},
    {"content/templates/LoopB.template.yaml", 6, "LoopA/LoopB/Deeper", "template cycle: LoopA -> LoopB -> LoopA"},
};

// File, line, object path and kind must be equal; the message only has to contain the expected
// part, so its wording around that may differ.
bool matches(const Problem& p, const Expected& e) {
    return p.file == e.file && p.line == e.line && p.objectPath == e.objectPath &&
           p.message.find(e.message) != std::string::npos && p.warning == e.warning;
}

std::string listed(const std::vector<Problem>& problems) {
    std::string s;
    for (auto& p : problems) s += formatProblem(p) + "\n";
    return s;
}

TEST(SceneCheck, FindsEveryProblemWithItsFileLineAndObject) {
    LogCapture quiet;
    std::vector<Problem> problems = checkContent(kScenes / "broken" / "content");
    // Checked both ways: here an entry must fit exactly one problem, so nothing is missed or said
    // twice; the loop below wants an entry for every problem, so nothing extra is reported.
    for (const Expected& e : kBrokenProblems) {
        int hits = 0;
        for (auto& p : problems) hits += matches(p, e);
        EXPECT_EQ(hits, 1) << e.file << ":" << e.line << ": " << e.message << "\nfound:\n" << listed(problems);
    }
    for (auto& p : problems) {
        bool expected = false;
        for (const Expected& e : kBrokenProblems) expected = expected || matches(p, e);
        EXPECT_TRUE(expected) << "unexpected: " << formatProblem(p);
    }
}

TEST(SceneCheck, RunCheckPrintsProblemsAndASummaryAndFails) {
    LogCapture quiet;
    std::ostringstream out;
    EXPECT_EQ(runCheck(kScenes / "broken" / "content", out), 1);
    std::vector<std::string> lines;
    std::istringstream in(out.str());
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    ASSERT_FALSE(lines.empty());
    // Compares one whole line, which fixes the printed form: file, line, object path, message and
    // the suggestion.
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "content/scenes/Typos.scene.yaml:10: Canvas/Board/Card: unknown field 'colr' on SceneKinds (did you "
                        "mean 'color'?)"),
              lines.end())
        << out.str();
    // For the syntax error only the start is compared, since the parser's own words follow it.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](auto& l) { return l.rfind("content/scenes/Syntax.scene.yaml:4: syntax error: ", 0) == 0; }),
              1)
        << out.str();
    // The summary is worked out from the table: 22 errors in 11 files and 1 warning. The file that
    // has only the warning is not counted among the files.
    std::set<std::string> files;
    size_t errors = 0;
    for (const Expected& e : kBrokenProblems)
        if (!e.warning) files.insert(e.file), ++errors;
    EXPECT_EQ(lines.back(), std::to_string(errors) + " problems in " + std::to_string(files.size()) + " files, " +
                                std::to_string(std::size(kBrokenProblems) - errors) + " warning");
    // One line per problem, warnings included, and the summary: 23 + 1 = 24.
    EXPECT_EQ(lines.size(), std::size(kBrokenProblems) + 1);
}

TEST(SceneCheck, CleanContentPassesWithoutWakingAnything) {
    LogCapture quiet;
    // This test has no fixture to reset the counter, and tests run before it in the same process
    // leave their wakes in it.
    g_wakes = 0;
    std::ostringstream out;
    EXPECT_EQ(runCheck(kScenes / "load" / "content", out), 0) << out.str();
    // The number of scenes in the load set; a scene added there changes this text.
    EXPECT_EQ(out.str(), "ok: 7 scenes checked\n");
    EXPECT_EQ(g_wakes, 0);
}

TEST(SceneCheck, MissingContentFolderIsAProblem) {
    LogCapture quiet;
    std::ostringstream out;
    // A missing folder must count as a failed check, and not as content with nothing wrong in it.
    EXPECT_EQ(runCheck(kScenes / "no-such-folder" / "content", out), 1);
    EXPECT_NE(out.str().find("no content folder here"), std::string::npos) << out.str();
}

// An added checker stays for the rest of the process, so the two below stay silent unless this is
// on, and the other tests get their usual results.
bool g_extraCheckOn = false;

TEST(SceneCheck, AddedCheckersReportTooAndCannotBringTheCheckDown) {
    // A static, so the checkers are added once even when the tests are repeated in one process;
    // twice added, they would report twice.
    static const bool added = [] {
        addContentChecker([](const fs::path& root, std::vector<Problem>& problems) {
            if (g_extraCheckOn) problems.push_back({"content/quiz/bank.xml", 3, "", "seen " + root.filename().string()});
        });
        addContentChecker([](const fs::path&, std::vector<Problem>&) {
            if (g_extraCheckOn) throw std::runtime_error("bank unreadable");
        });
        return true;
    }();
    (void)added;
    LogCapture quiet;
    g_extraCheckOn = true;
    std::ostringstream out;
    int status = runCheck(kScenes / "load" / "content", out);
    // Turned off right after the call, before an assertion can fail, so that the tests that follow
    // are not affected.
    g_extraCheckOn = false;
    EXPECT_EQ(status, 1);
    EXPECT_NE(out.str().find("content/quiz/bank.xml:3: seen content\n"), std::string::npos) << out.str();
    // The exception from the second checker becomes a problem with its text, and the report of the
    // first one is kept. Together they make the 2 problems in the summary.
    EXPECT_NE(out.str().find("bank unreadable"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("2 problems in 2 files"), std::string::npos) << out.str();
}

}  // namespace
