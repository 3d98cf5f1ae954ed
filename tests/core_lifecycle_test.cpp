/*
 * Exercises the object world through a Runtime: when component callbacks run, how objects are
 * found, walked, ordered, destroyed, cloned and carried across scene loads, and how transforms
 * compute positions. Tests build a scene in a callback, then step it with rt.frame(), because
 * start-up, updates, destruction and queued scene loads happen only inside a frame. Probe
 * components append each callback to one global log, which tests clear before the step they want
 * to examine and then compare in exact order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/core/Registry.h"
#include "platform/core/Runtime.h"

using namespace zy;

namespace {

// Global because the world creates the components, clones included, and they have no way back to
// the fixture. Whatever a test leaves here stays until the next clear().
std::vector<std::string> g_events;

// Writes the label as it is at the moment of the call, so the log also shows whether the label had
// been set by then.
struct Probe : Component {
    std::string label = "default";
    void wake() override { g_events.push_back("wake " + label); }
    void onEnabled() override { g_events.push_back("enable " + label); }
    void onDisabled() override { g_events.push_back("disable " + label); }
    void startUp() override { g_events.push_back("start " + label); }
    void frameUpdate() override { g_events.push_back("update " + label); }
    void onDestroyed() override { g_events.push_back("destroyed " + label); }
};

// Has one reference to an object and one to a component, so that cloning and destruction can be
// checked for both kinds.
struct Holder : Component {
    Ref<SceneObject> target;
    Ref<Probe> probe;
};

}  // namespace

// Makes the fields known by name. The clone test expects exactly these to arrive in the copy, so a
// field added to either component and used there belongs here too.
ZY_REGISTER(Probe, field("label", &Probe::label))
ZY_REGISTER(Holder, field("target", &Holder::target), field("probe", &Holder::probe))

class CoreLifecycle : public ::testing::Test {
protected:
    // Needed because the log outlives the fixture, while rt and its world are new for each test.
    void SetUp() override { g_events.clear(); }
    Runtime rt;
    // Must stay below rt: members are initialised in order of declaration, and this reference is
    // taken from it.
    World& w = rt.world();

    // Call it inside a buildScene callback, where wake() has not run yet; that is why the log
    // reads "wake a" and not "wake default".
    Probe* probe(SceneObject* o, std::string label) {
        auto* p = o->add<Probe>();
        p->label = std::move(label);  // a designer value, set before wake-up
        return p;
    }
};

TEST_F(CoreLifecycle, WakeAllBeforeAnyStartThenUpdatesInSceneOrder) {
    w.buildScene("S", [&](World& world) {
        SceneObject* a = world.create("A");
        probe(a, "a");
        SceneObject* hidden = world.create("Hidden");
        hidden->setActive(false);
        probe(hidden, "h");
        probe(world.create("B", a), "b");
    });
    // Wake and enable come in pairs, object by object, in creation order. Hidden is woken although
    // inactive, but not enabled.
    EXPECT_EQ(g_events, (std::vector<std::string>{"wake a", "enable a", "wake h", "wake b", "enable b"}));
    g_events.clear();
    rt.frame(0.016f);
    // All starts come before the first update. The inactive probe gets neither.
    EXPECT_EQ(g_events, (std::vector<std::string>{"start a", "start b", "update a", "update b"}));
    g_events.clear();
    // Shown later: when-enabled at once, start-up before its first update, next frame.
    w.find("A")->setActive(true);
    // Goes through allObjects() because find() does not see inactive objects. A was active
    // already, so setting it active again logs nothing.
    for (auto* o : w.allObjects())
        if (o->name() == "Hidden") o->setActive(true);
    EXPECT_EQ(g_events, (std::vector<std::string>{"enable h"}));
    g_events.clear();
    rt.frame(0.016f);
    // Creation order is scene order: Hidden was made before B.
    EXPECT_EQ(g_events, (std::vector<std::string>{"start h", "update a", "update h", "update b"}));
}

TEST_F(CoreLifecycle, ReactivationCallsWhenEnabledAgainButStartOnce) {
    SceneObject* o = nullptr;
    w.buildScene("S", [&](World& world) { probe(o = world.create("P"), "p"); });
    rt.frame(0.016f);
    g_events.clear();
    o->setActive(false);
    rt.frame(0.016f);
    o->setActive(true);
    rt.frame(0.016f);
    // The frame spent inactive leaves no update in the log, and the frame after coming back goes
    // straight to the update without a second start.
    EXPECT_EQ(g_events, (std::vector<std::string>{"disable p", "enable p", "update p"}));
}

TEST_F(CoreLifecycle, FindsActiveObjectsByNamePathAndTag) {
    w.buildScene("S", [&](World& world) {
        SceneObject* icon = world.create("TimerIcon");
        world.create("Bar", icon)->setTag("Bar");
        SceneObject* off = world.create("Off");
        off->setActive(false);
        world.create("Bar", off)->setTag("Bar");
        world.create("Solo")->setTag("GameController");
    });
    SceneObject* bar = w.find("TimerIcon/Bar");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->parent()->name(), "TimerIcon");
    EXPECT_EQ(w.find("Bar"), bar);
    EXPECT_EQ(w.find("Off"), nullptr);
    // Off's Bar is active itself but hidden by its parent, which counts as inactive for every
    // lookup here. That also leaves a single object for the tag Bar.
    EXPECT_EQ(w.find("Off/Bar"), nullptr);
    EXPECT_EQ(w.findAllWithTag("Bar").size(), 1u);
    EXPECT_EQ(w.findWithTag("GameController")->name(), "Solo");
    bar->parent()->setActive(false);
    EXPECT_EQ(w.find("Bar"), nullptr);
    EXPECT_EQ(w.findWithTag("Bar"), nullptr);
    // Children by name and index see inactive ones; out of range is null, not a crash.
    SceneObject* off = w.allObjects()[2];
    // Index 2 is Off because allObjects() follows creation order: TimerIcon, its Bar, Off.
    EXPECT_NE(off->findChild("Bar"), nullptr);
    EXPECT_EQ(off->child(5), nullptr);
}

// Canvas / Board (k0 / f0, k1 inactive / f1, k2, k3 / f3), Board b2 (k4 / f4); Hud inactive (k5).
class CoreWalk : public CoreLifecycle {
protected:
    // Replaces the base SetUp without calling it, so the log is not cleared; these scenes hold no
    // probes. Names repeat on purpose and each tag is unique, so the tests identify objects by
    // tag.
    void SetUp() override {
        w.buildScene("S", [&](World& world) {
            SceneObject* canvas = world.create("Canvas");
            canvas->setTag("canvas");
            SceneObject* board = world.create("Board", canvas);
            board->setTag("b1");
            // A null face makes a card without a child.
            auto card = [&](SceneObject* parent, const char* tag, const char* face) {
                SceneObject* c = world.create("Card(Clone)", parent);
                c->setTag(tag);
                if (face) world.create("Face", c)->setTag(face);
                return c;
            };
            card(board, "k0", "f0");
            card(board, "k1", "f1")->setActive(false);
            card(board, "k2", nullptr);
            card(board, "k3", "f3");
            SceneObject* second = world.create("Board", canvas);
            second->setTag("b2");
            card(second, "k4", "f4");
            SceneObject* hud = world.create("Hud");
            hud->setTag("hud");
            hud->setActive(false);
            card(hud, "k5", nullptr);
        });
    }
    std::vector<std::string> tagsAt(std::string_view path, World::PathLookup how) {
        std::vector<std::string> out;
        // The comma expression records the tag and then returns false, which asks for the next
        // object; true would end the visit.
        w.eachAtPath(path, how, [&](SceneObject& o) { return out.push_back(o.tag()), false; });
        return out;
    }
    std::vector<std::string> walked(bool activeOnly, World::Order order) {
        std::vector<std::string> out;
        w.walk([&](SceneObject& o) { return out.push_back(o.tag()), false; }, activeOnly, order);
        return out;
    }
};

TEST_F(CoreWalk, VisitsInDrawOrderOrItsExactReverseAndStopsAtTheFirstHit) {
    using V = std::vector<std::string>;
    // A parent comes before its children and siblings keep their order. Inactive k1 takes f1 out
    // with it, as Hud does k5.
    EXPECT_EQ(walked(true, World::Order::Scene), (V{"canvas", "b1", "k0", "f0", "k2", "k3", "f3", "b2", "k4", "f4"}));
    for (bool activeOnly : {true, false}) {
        V scene = walked(activeOnly, World::Order::Scene), back = walked(activeOnly, World::Order::FrontToBack);
        std::reverse(back.begin(), back.end());
        EXPECT_EQ(back, scene);
    }
    // The ten active objects plus k1, f1, hud and k5.
    EXPECT_EQ(walked(false, World::Order::Scene).size(), 14u);
    int visits = 0;
    SceneObject* hit = w.walk([&](SceneObject& o) { return ++visits, o.tag() == "k3"; }, true, World::Order::FrontToBack);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->tag(), "k3");
    // The matching object is counted too: f4, k4, b2, f3, then k3.
    EXPECT_EQ(visits, 5);  // f4, k4, b2 and f3 are drawn over it
}

TEST_F(CoreWalk, PathsNameObjectsAnywhereThenChildrenWithOrWithoutIndexes) {
    using V = std::vector<std::string>;
    // The flags are activeOnly, indexed and everyMatch, in that order; note that anyState reads
    // indexes as well.
    const World::PathLookup first{}, every{true, false, true}, indexed{true, true, false}, anyState{false, true, false};
    struct Case {
        const char* path;
        World::PathLookup how;
        V tags;
    };
    // The first name of a path may match anywhere, or only among the roots after a leading slash.
    // Each later name takes one child per parent unless everyMatch is set. Indexes start at 0 and
    // count inactive siblings, so [2] under the first Board is k2, and [1] is the inactive k1,
    // which gives nothing when only active objects are wanted.
    const Case cases[] = {
        {"Card(Clone)", first, {"k0", "k2", "k3", "k4"}},
        {"Board/Card(Clone)", first, {"k0", "k4"}},  // the first active card of each board, as find() sees
        {"Board/Card(Clone)", every, {"k0", "k2", "k3", "k4"}},
        {"Board/Card(Clone)/Face", first, {"f0", "f4"}},
        {"Board/Card(Clone)/Face", every, {"f0", "f3", "f4"}},
        {"Board/Card(Clone)[2]", indexed, {"k2"}},  // the inactive k1 is counted
        {"Board/Card(Clone)[1]", indexed, {}},
        {"Board/Card(Clone)[1]", anyState, {"k1"}},
        {"Card(Clone)[0]", indexed, {"k0", "k4"}},
        {"Canvas/Board[1]/Card(Clone)", indexed, {"k4"}},
        {"Card(Clone)[2]", first, {}},  // brackets are part of the name unless indexed
        {"/Board", first, {}},
        {"/Canvas/Board", first, {"b1"}},
        {"Hud/Card(Clone)", first, {}},
        {"Hud/Card(Clone)", anyState, {"k5"}},
        {"", anyState, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tagsAt(c.path, c.how), c.tags) << c.path;
        // With the default lookup, find() must agree with the first object eachAtPath() visits,
        // and return null where there is none.
        if (c.how.activeOnly && !c.how.indexed && !c.how.everyMatch) {
            SceneObject* found = w.find(c.path);
            EXPECT_EQ(found ? found->tag() : "", c.tags.empty() ? "" : c.tags.front()) << c.path;
        }
    }
}

TEST_F(CoreLifecycle, SiblingOrderOperations) {
    SceneObject* p = nullptr;
    w.buildScene("S", [&](World& world) {
        p = world.create("P");
        for (const char* n : {"a", "b", "c"}) world.create(n, p);
    });
    auto names = [&] {
        std::string s;
        for (auto* c : p->children()) s += c->name();
        return s;
    };
    p->child(2)->setAsFirstSibling();
    EXPECT_EQ(names(), "cab");
    p->child(0)->setAsLastSibling();
    EXPECT_EQ(names(), "abc");
    // The index is the place the child ends up in: from abc, moving a to 1 gives bac.
    p->findChild("a")->setSiblingIndex(1);
    EXPECT_EQ(names(), "bac");
    EXPECT_EQ(p->findChild("c")->siblingIndex(), 2);
}

TEST_F(CoreLifecycle, DestroyTakesEffectAtEndOfFrameAndEmptiesRefs) {
    SceneObject* o = nullptr;
    Holder* h = nullptr;
    w.buildScene("S", [&](World& world) {
        o = world.create("Doomed");
        probe(world.create("Child", o), "child");
        h = world.create("Keeper")->add<Holder>();
        h->target = o;
    });
    rt.frame(0.016f);
    g_events.clear();
    // Only marks the object. Until the next frame ends it can be found and references to it hold;
    // afterwards the Refs are empty, but the raw pointer o is not reset and must not be followed.
    w.destroy(o);
    EXPECT_EQ(w.find("Doomed"), o);  // still there during this frame
    EXPECT_TRUE(h->target);
    rt.frame(0.016f);
    EXPECT_EQ(w.find("Doomed"), nullptr);
    EXPECT_FALSE(h->target);
    // Being last in the log, it also shows that the disable callback came earlier. The probe sits
    // on a child, so destruction reaches down the tree.
    EXPECT_EQ(g_events.back(), "destroyed child");
    EXPECT_NE(std::find(g_events.begin(), g_events.end(), "disable child"), g_events.end());
}

TEST_F(CoreLifecycle, CloneCopiesDesignerValuesAndRemapsInnerReferences) {
    SceneObject* tmpl = nullptr;
    SceneObject* outside = nullptr;
    w.buildScene("S", [&](World& world) {
        outside = world.create("Outside");
        tmpl = world.create("Card");
        tmpl->setTag("Card");
        tmpl->transform().setLocalPosition({5, 6, 0});
        SceneObject* label = world.create("Label", tmpl);
        Probe* p = probe(label, "tmpl");
        auto* h = tmpl->add<Holder>();
        // One reference leads out of the template and one to a component inside it, the two cases
        // a clone must treat differently.
        h->target = outside;
        h->probe = p;
    });
    g_events.clear();
    SceneObject* copy = w.clone(*tmpl, outside);
    EXPECT_EQ(copy->name(), "Card(Clone)");
    EXPECT_EQ(copy->tag(), "Card");
    EXPECT_EQ(copy->parent(), outside);
    EXPECT_EQ(copy->transform().localPosition(), (Vec3{5, 6, 0}));
    auto* h = copy->get<Holder>();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->target.get(), outside);  // outside the template: unchanged
    ASSERT_TRUE(h->probe);
    EXPECT_EQ(&h->probe->object(), copy->findChild("Label"));  // inside: the copy's own
    EXPECT_EQ(h->probe->label, "tmpl");
    // Cloning wakes and enables the copy within the call, no frame needed, and the label has been
    // copied by then. The template's own callbacks were cleared above.
    EXPECT_EQ(g_events, (std::vector<std::string>{"wake tmpl", "enable tmpl"}));
}

TEST_F(CoreLifecycle, SceneLoadHappensNextFrameAndOnlyKeptObjectsSurvive) {
    FunctionSceneSource source;
    int builds = 0;
    source.add("One", [&](World& world) {
        ++builds;
        SceneObject* music = world.create("Music");
        probe(music, "music");
        music->keepAcrossLoads();
        probe(world.create("Level"), "level1");
    });
    source.add("Two", [&](World& world) { probe(world.create("Level"), "level2"); });
    w.setSceneSource(&source);
    // Builds the scene at once, unlike loadScene(), which only queues the name: One is still
    // active until the next frame.
    ASSERT_TRUE(w.loadSceneNow("One"));
    rt.frame(0.016f);
    w.loadScene("Two");
    EXPECT_EQ(w.activeSceneName(), "One");
    g_events.clear();
    rt.frame(0.016f);
    EXPECT_EQ(w.activeSceneName(), "Two");
    EXPECT_NE(w.find("Music"), nullptr);
    // The kept Music and the Level of scene Two; the Level of scene One is gone.
    ASSERT_EQ(w.roots().size(), 2u);
    // The old scene is taken down before the new one is built, so its disable and destroy
    // callbacks open the log.
    EXPECT_EQ(g_events[0], "disable level1");
    EXPECT_EQ(g_events[1], "destroyed level1");
    // The kept object is not woken or started again.
    EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "wake music"), 0);
    EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "start music"), 0);
    // The new scene is built early enough in the frame for its objects to start in that same
    // frame.
    EXPECT_TRUE(std::count(g_events.begin(), g_events.end(), "start level2"));
    // A scene that cannot be built is refused with an error; the player stays in the scene they
    // were in (built again), and the survivors stay.
    LogCapture log;
    w.loadScene("Nowhere");
    rt.frame(0.016f);
    EXPECT_GE(log.count(LogLevel::Error), 1);
    EXPECT_EQ(w.activeSceneName(), "Two");
    EXPECT_NE(w.find("Music"), nullptr);
    EXPECT_NE(w.find("Level"), nullptr);
    EXPECT_FALSE(w.loadSceneNow("Nowhere"));
    // The immediate load differs from the queued one on failure: it returns false and the previous
    // scene is not built again, so Level is gone.
    EXPECT_EQ(w.find("Level"), nullptr);
}

TEST_F(CoreLifecycle, ReparentingKeepsWorldPosition) {
    SceneObject *a = nullptr, *b = nullptr, *c = nullptr;
    w.buildScene("S", [&](World& world) {
        a = world.create("A");
        a->transform().setLocalPosition({100, 50, 0});
        a->transform().setLocalScale({2, 2, 1});
        b = world.create("B");
        b->transform().setLocalPosition({-20, 10, 0});
        b->transform().setLocalRotation({0, 0, 90});
        c = world.create("C", a);
        c->transform().setLocalPosition({10, 5, 0});
    });
    Vec3 before = c->transform().position();
    // The parent's scale applies before its position: 100 + 2 * 10 = 120 and 50 + 2 * 5 = 60.
    EXPECT_NEAR(before.x, 120, 1e-4);
    EXPECT_NEAR(before.y, 60, 1e-4);
    // B is moved, turned by 90 degrees and unscaled, so C's local position, rotation and scale all
    // have to be recomputed to hold it in place. The scale of 2 it had from A becomes its own.
    c->setParent(b);
    Vec3 after = c->transform().position();
    EXPECT_NEAR(after.x, before.x, 1e-3);
    EXPECT_NEAR(after.y, before.y, 1e-3);
    EXPECT_NEAR(c->transform().lossyScale().x, 2, 1e-5);
    // Without keeping, the local values stay and the world position moves with the parent.
    c->setParent(a, false);
    // Reads the local position back because the move under B rewrote it; A's position and scale
    // are then applied to it.
    EXPECT_NEAR(c->transform().position().x, 100 + 2 * c->transform().localPosition().x, 1e-3);
    // A cycle is refused.
    LogCapture log;
    // C is A's child at this point. The refused call leaves A a root and logs one error.
    a->setParent(c);
    EXPECT_EQ(a->parent(), nullptr);
    EXPECT_EQ(log.count(LogLevel::Error), 1);
}

TEST_F(CoreLifecycle, RectTransformAnchorsPivotSizeAndOffsets) {
    SceneObject *panel = nullptr, *item = nullptr;
    w.buildScene("S", [&](World& world) {
        panel = world.create("Panel");
        auto& pt = panel->transform();
        pt.setHasRect(true);
        pt.setAnchors({0, 0}, {1, 1});  // stretch over the 720x1280 screen
        pt.setSizeDelta({-20, -40});
        item = world.create("Item", panel);
        auto& it = item->transform();
        it.setHasRect(true);
        it.setAnchors({1, 1}, {1, 1});  // top-right corner
        it.setPivot({1, 1});
        it.setSizeDelta({100, 50});
        it.setAnchoredPosition({-10, -10});
    });
    // With stretched anchors sizeDelta is added to the parent's size: 720 - 20 = 700 and 1280 - 40
    // = 1240. The panel stays centred, so its position is the middle of the screen.
    EXPECT_EQ(panel->transform().size(), (Vec2{700, 1240}));
    EXPECT_EQ(panel->transform().position(), (Vec3{360, 640, 0}));
    Rect r = item->transform().worldRect();
    // Panel spans x 10..710, y 20..1260; the item hangs 10 px inside its top-right corner.
    EXPECT_FLOAT_EQ(r.x + r.w, 700);
    EXPECT_FLOAT_EQ(r.y + r.h, 1250);
    EXPECT_FLOAT_EQ(r.w, 100);
    EXPECT_FLOAT_EQ(r.h, 50);
    auto& it = item->transform();
    // Offsets run from the anchors to the rect's corners. With the pivot at the top right, the
    // upper corner is the anchored position (-10, -10), and the lower one is that less the size:
    // -10 - 100 = -110 and -10 - 50 = -60.
    EXPECT_EQ(it.offsetMin(), (Vec2{-110, -60}));
    EXPECT_EQ(it.offsetMax(), (Vec2{-10, -10}));
    it.setOffsetMin({-210, -60});  // widen to the left, right edge stays
    // The left edge moved by 100, so the width grows from 100 to 200 and the height is unchanged.
    EXPECT_EQ(it.sizeDelta(), (Vec2{200, 50}));
    EXPECT_EQ(it.offsetMax(), (Vec2{-10, -10}));
    // Setting a world position on a rect object moves its anchored position.
    it.setPosition({360, 640, 0});
    // The position is that of the pivot, here the top-right corner. With the anchor at (710,
    // 1260), the anchored position works out as (-350, -620).
    EXPECT_NEAR(it.position().x, 360, 1e-3);
    EXPECT_NEAR(it.position().y, 640, 1e-3);
}
