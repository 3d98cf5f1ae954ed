/*
 * Tests how keys, gamepads and the pointer find a control: UiSelection moves between selectables
 * by direction, while hitTest, pointerClick and sliderAt work from a screen point. The scenes are
 * built in code from plain rectangles, so the expected neighbour or hit follows from the
 * coordinates. Some tests call these functions directly. Others feed the Input service, whose
 * events take effect only when a frame runs. Selection and pointer block belong to one Runtime,
 * which is why the tests can use fresh runtimes without disturbing each other.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Input.h"
#include "platform/ui/Pointer.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiSelection.h"

namespace zy {
namespace {

// With anchors and pivot at zero, r.x and r.y place the lower left corner relative to that of the
// parent, y pointing up, and the size is exactly r.w by r.h. A child at 250, 30 in a panel at 50,
// 350 therefore lies at 300, 380.
SceneObject* box(World& w, const std::string& name, Rect r, SceneObject* parent = nullptr) {
    SceneObject* o = w.create(name, parent);
    Transform& t = o->transform();
    t.setHasRect(true);
    t.setAnchors({0, 0}, {0, 0});
    t.setPivot({0, 0});
    t.setAnchoredPosition({r.x, r.y});
    t.setSizeDelta({r.w, r.h});
    return o;
}

// Four buttons in a 2×2 grid: TL TR on top, BL BR below; the rows are nearer than the columns.
struct Grid2x2 {
    Runtime rt;
    // Plain pointers to objects the world owns. They go stale when their scene is replaced, so a
    // test that builds another scene must stop using them.
    std::map<std::string, SceneObject*> at;
    Grid2x2() {
        rt.world().buildScene("T", [&](World& w) {
            SceneObject* menu = box(w, "Menu", {0, 0, 720, 1280});
            // The order here is the scene order, which decides the first control when nothing is
            // selected. Columns lie 200 apart and rows 140. Only the first entry names std::tuple;
            // the others take its type.
            for (auto& [name, x, y] : {std::tuple{"TL", 100, 540}, {"TR", 300, 540}, {"BL", 100, 400}, {"BR", 300, 400}}) {
                at[name] = box(w, name, {float(x), float(y), 150, 80}, menu);
                at[name]->add<Button>();
            }
        });
    }
    UiSelection& selection() { return rt.use<UiSelection>(); }
    // Gives a word for an empty selection, so a test can compare names without a null check.
    std::string selectedName() {
        SceneObject* o = selection().selected();
        return o ? o->name() : "none";
    }
};

TEST(UiSelection, MovesToTheNeighbourInTheDirection) {
    // The direction counts before the distance. From TL with 1, -0.3 the button TR lies 200 away
    // and BL only 140, but TR is much closer to the line of the move. With TR disabled a move to
    // the right takes BR, the remaining button on that side. Where nothing lies ahead, or the
    // direction is zero, the selection stays and does not wrap around.
    const struct {
        const char* from;
        Vec2 dir;
        const char* to;
        const char* disabled;
    } cases[] = {
        {"TL", {1, 0}, "TR", nullptr},    {"TL", {0, -1}, "BL", nullptr},  {"BR", {0, 1}, "TR", nullptr},
        {"BR", {-1, 0}, "BL", nullptr},   {"TR", {0.3f, -1}, "BR", nullptr}, {"TL", {-1, 0}, "TL", nullptr},
        {"TL", {1, 0}, "BR", "TR"},       {"BL", {0, 1}, "TR", "TL"},     {"TL", {0, 0}, "TL", nullptr},
        {"TL", {1, -0.3f}, "TR", nullptr},  // the nearer BL is too far off the direction
    };
    for (auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " (" << c.dir.x << "," << c.dir.y << ")");
        // A new grid per row, because both the disabled button and the selection would carry over.
        Grid2x2 g;
        if (c.disabled) g.at[c.disabled]->get<Button>()->interactable = false;
        g.selection().select(g.at[c.from]);
        g.selection().move(c.dir);
        EXPECT_EQ(g.selectedName(), c.to);
    }
}

// The selection goes only where Enter would press something the player can see.
TEST(UiSelection, InvisibleControlsAreNoStops) {
    // Each entry changes TR and then moves right from TL. An answer of TR means it still counts as
    // visible, and BR means it was passed over. The last entry shows that a readable label is
    // enough to keep a button with a transparent image in reach.
    const struct {
        const char* name;
        std::function<void(SceneObject&)> hide;
        const char* to;
    } cases[] = {
        {"shown", [](SceneObject& o) { o.add<Image>(); }, "TR"},
        {"transparent", [](SceneObject& o) { o.add<Image>()->color = {1, 1, 1, 0}; }, "BR"},
        {"graphic switched off", [](SceneObject& o) { o.add<Image>()->setEnabled(false); }, "BR"},
        {"shrunk to nothing", [](SceneObject& o) { o.transform().setLocalScale({0, 0, 1}); }, "BR"},
        {"transparent, with a label",
         [](SceneObject& o) {
             o.add<Image>()->color = {1, 1, 1, 0};
             SceneObject* label = o.world().create("Label", &o);
             label->add<Text>()->text = "下一題";
         },
         "TR"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Grid2x2 g;
        c.hide(*g.at["TR"]);
        g.selection().select(g.at["TL"]);
        g.selection().move({1, 0});
        EXPECT_EQ(g.selectedName(), c.to);
        // The direct question must agree with the move, so a control that arrows skip can't be
        // selected another way.
        EXPECT_EQ(g.selection().canSelect(g.at["TR"]), std::string(c.to) == "TR");
    }
}

// A board's arrows stay on the board: from inside a group only its own kind is reached; from
// outside, the board is reached as anything else.
TEST(UiSelection, ArrowsStayInsideTheirSelectionGroup) {
    Runtime rt;
    std::map<std::string, SceneObject*> at;
    rt.world().buildScene("T", [&](World& w) {
        // On the screen A is at 100, 540, B at 100, 340 and Sound at 400, 740. Sound lies up and
        // to the right of A, so only the group keeps the first move from reaching it.
        SceneObject* menu = box(w, "Menu", {0, 0, 720, 1280});
        SceneObject* top = box(w, "Top", {0, 500, 720, 200}, menu);
        SceneObject* bottom = box(w, "Bottom", {0, 300, 720, 200}, menu);
        top->add<SelectionGroup>();
        bottom->add<SelectionGroup>();
        at["A"] = box(w, "A", {100, 40, 150, 80}, top);
        at["B"] = box(w, "B", {100, 40, 150, 80}, bottom);
        at["Sound"] = box(w, "Sound", {400, 740, 150, 80}, menu);
        // The buttons are added after the groups exist, in the order of the map's names.
        for (auto& [name, o] : at) o->add<Button>();
    });
    UiSelection& sel = rt.use<UiSelection>();
    auto name = [&] { return sel.selected() ? sel.selected()->name() : std::string("none"); };
    sel.select(at["A"]);
    sel.move({1, 1});
    EXPECT_EQ(name(), "A") << "not out to the sound button";
    sel.move({0, -1});
    EXPECT_EQ(name(), "B") << "the two halves of one board share it";
    // Sound belongs to no group, so a move from it may enter one. A is nearer than B in this
    // direction.
    sel.select(at["Sound"]);
    sel.move({-1, -1});
    EXPECT_EQ(name(), "A") << "into the board from outside";
}

// Keys reach what a tap would: a control under a panel is passed over.
TEST(UiSelection, ControlsUnderAPanelAreOutOfReach) {
    Grid2x2 g;
    SceneObject* ok = nullptr;
    // This replaces the grid's scene. The panel is created after the menu and so lies over it,
    // covering x from 50 to 670 and y from 350 to 510. BL and BR reach from y 400 to 480 and are
    // hidden completely, while Top starts at 700.
    g.rt.world().buildScene("T2", [&](World& w) {
        SceneObject* menu = box(w, "Menu", {0, 0, 720, 1280});
        for (auto& [name, x, y] : {std::tuple{"Top", 300, 700}, {"BL", 100, 400}, {"BR", 300, 400}})
            box(w, name, {float(x), float(y), 150, 80}, menu)->add<Button>();
        SceneObject* panel = box(w, "Panel", {50, 350, 620, 160});  // over the lower row
        panel->add<Image>();
        ok = box(w, "OK", {250, 30, 150, 80}, panel);  // at 300, 380
        ok->add<Button>();
    });
    // The pointers of the first scene are of no more use once the second is built.
    g.at.clear();
    g.selection().select(ok);
    for (Vec2 dir : {Vec2{-1, 0}, Vec2{0, -1}, Vec2{1, 0}}) {
        g.selection().move(dir);
        EXPECT_EQ(g.selectedName(), "OK") << "moved (" << dir.x << "," << dir.y << ") under the panel";
    }
    g.selection().move({0, 1});  // BR, just above OK's centre, is nearer but covered
    EXPECT_EQ(g.selectedName(), "Top") << "what the panel leaves uncovered stays in reach";
}

TEST(UiSelection, StartsFromTheDesignatedFirstOrTheFirstInSceneOrder) {
    {
        Grid2x2 g;
        // With nothing selected the first move only picks a starting point and its direction does
        // not matter: a move down gives TL, not a button of the lower row.
        g.selection().move({0, -1});
        EXPECT_EQ(g.selectedName(), "TL");
    }
    {
        Grid2x2 g;
        g.at["TL"]->setActive(false);
        g.selection().move({1, 0});
        EXPECT_EQ(g.selectedName(), "TR") << "an inactive control is skipped";
    }
    {
        Grid2x2 g;
        // A comes first in the scene, so landing on B shows that firstSelected goes before scene
        // order.
        g.rt.world().buildScene("Scene2", [&](World& w) {
            box(w, "A", {0, 0, 10, 10})->add<Button>();
            SceneObject* b = box(w, "B", {50, 0, 10, 10});
            b->add<Button>();
            w.create("Defaults")->add<SelectionDefaults>()->firstSelected = b;
        });
        g.selection().move({-1, 0});
        EXPECT_EQ(g.selectedName(), "B");
        g.at.clear();
    }
}

TEST(UiSelection, SubmitClicksTheSelectedButtonAndDestroyedSelectionReadsAsNone) {
    Grid2x2 g;
    std::vector<std::string> clicked;
    // n holds its own copy of the name, because the listener runs long after this loop step has
    // ended. The clicked list is captured by reference and must outlive the buttons' clicks.
    for (auto& [name, o] : g.at) o->get<Button>()->addListener([&, n = name] { clicked.push_back(n); });
    g.selection().submit();
    EXPECT_TRUE(clicked.empty()) << "nothing selected, nothing clicked";
    g.selection().select(g.at["BR"]);
    g.selection().submit();
    EXPECT_EQ(clicked, (std::vector<std::string>{"BR"}));

    // After the destroy and one frame the selection must read as null, not as a pointer to the old
    // object, and a further submit must add no click.
    g.rt.world().destroy(g.at["BR"]);
    g.rt.frame(1 / 60.f);
    EXPECT_EQ(g.selection().selected(), nullptr);
    g.selection().submit();
    EXPECT_EQ(clicked.size(), 1u);
}

// A screen with two overlapping buttons, a child label that catches the pointer, a panel over part
// of them, a decoration that does not catch it, and a slider.
struct PointerScene {
    // The listeners capture this object by address, so a PointerScene must stay where it was
    // constructed and not be copied or moved.
    Runtime rt;
    std::vector<std::string> clicked;
    Slider* slider = nullptr;
    PointerScene() {
        rt.world().buildScene("T", [&](World& w) {
            // Each button gets an image and reports its name when clicked. Later siblings lie on
            // top: Front covers Back from 200 to 300 on both axes, and Panel covers Front from 400
            // to 500.
            auto button = [&](const std::string& name, Rect r, SceneObject* parent = nullptr) {
                SceneObject* o = box(w, name, r, parent);
                o->add<Image>();
                o->add<Button>()->addListener([this, name] { clicked.push_back(name); });
                return o;
            };
            SceneObject* back = button("Back", {0, 0, 300, 300});
            button("Front", {200, 200, 300, 300});
            SceneObject* label = box(w, "Label", {0, 0, 50, 50}, back);
            // The label is made to catch the pointer, so a hit on it has to find its way up to the
            // button Back.
            label->add<Text>()->raycastTarget = true;
            box(w, "Panel", {400, 400, 300, 300})->add<Image>();
            // Covers the whole screen and is created after the buttons. If it caught the pointer,
            // no click would reach them.
            box(w, "Glow", {0, 0, 720, 1280})->add<Image>()->raycastTarget = false;
            SceneObject* s = box(w, "Slider", {0, 800, 400, 40});
            slider = s->add<Slider>();
            box(w, "Handle", {0, 0, 40, 40}, s)->add<Image>();
        });
    }
};

// The selected tint belongs to keys and gamepads: a pointer press or a touch hides it, and any key,
// named button, navigation or stick shows it again.
TEST(UiSelection, FocusShowsForKeysAndGamepadsAndHidesAfterAPointerPress) {
    Grid2x2 g;
    // The input has to be installed before the frames below can carry events to the selection.
    installInput(g.rt);
    Input& in = g.rt.use<Input>();
    auto* tl = g.at["TL"]->get<Button>();
    g.selection().select(g.at["TL"]);
    g.rt.frame(1 / 60.f);
    EXPECT_FALSE(g.selection().focusShown()) << "a new scene starts as a pointer scene";
    EXPECT_EQ(tl->currentTint(), tl->normalColor) << "selected, but nothing lit up";

    // The steps run in this order on one grid, and each expects the opposite of the one before,
    // starting from hidden. An input that had no effect would therefore fail its step.
    const struct {
        const char* what;
        std::function<void()> feed;
        bool shown;
    } steps[] = {
        {"an arrow key", [&] { in.navigate({1, 0}); }, true},
        {"a mouse press on the background", [&] { in.pressPointer({700, 1200}); }, false},
        {"a key", [&] { in.pressKey(13); }, true},
        {"a touch", [&] { in.setTouchCount(1); }, false},
        {"a gamepad stick", [&] { in.setAxis("Vertical", -1); }, true},
        {"a mouse press on a button", [&] { in.pressPointer({120, 560}); }, false},
        {"Submit", [&] { in.pressButton("Submit"); }, true},
    };
    for (auto& st : steps) {
        SCOPED_TRACE(st.what);
        st.feed();
        g.rt.frame(1 / 60.f);
        // Lets go of everything and runs a second frame, so the answer must last after the input
        // ends. Setting the axis back to zero must not count as new input, and a held button must
        // not reach into the next step.
        in.releaseMouse(0);
        in.setTouchCount(0);
        in.setAxis("Vertical", 0);
        g.rt.frame(1 / 60.f);
        EXPECT_EQ(g.selection().focusShown(), st.shown);
        auto* sel = g.selection().selected() ? g.selection().selected()->get<Button>() : nullptr;
        // A press on the background can leave nothing selected; then only the flag is compared.
        if (sel) {
            EXPECT_EQ(sel->currentTint(), st.shown ? sel->selectedColor : sel->normalColor);
        }
    }
}

TEST(UiPointer, ClickGoesToTheTopMostSurface) {
    // The hit is the topmost surface, clicked is the button that receives the click, and selected
    // is what the click leaves behind. At 20, 20 these differ: the label is hit, but Back is
    // clicked and selected. At 450, 450 the point lies within Front too, yet Panel takes the hit
    // and no button is clicked.
    const struct {
        Vec2 at;
        const char* hit;
        const char* clicked;  // nullptr: no button takes the click
        const char* selected;
    } cases[] = {
        {{100, 100}, "Back", "Back", "Back"},
        {{250, 250}, "Front", "Front", "Front"},     // later sibling over earlier
        {{20, 20}, "Label", "Back", "Back"},          // a label inside the button
        {{450, 450}, "Panel", nullptr, "none"},      // the panel covers Front there
        {{600, 100}, nullptr, nullptr, "none"},      // empty space (Glow does not catch the pointer)
        {{20, 810}, "Handle", nullptr, "Slider"},    // a slider part selects the slider
    };
    for (auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.at.x << "," << c.at.y);
        PointerScene s;
        UiSelection& sel = s.rt.use<UiSelection>();
        // Starts with Front selected, so an expected none shows that the click cleared the
        // selection and not that it was empty all along.
        sel.select(s.rt.world().find("Front"));
        SceneObject* hit = hitTest(s.rt.world(), c.at);
        EXPECT_EQ(hit ? hit->name() : "none", c.hit ? c.hit : "none");
        // pointerClick returns true exactly where a control is selected afterwards, which includes
        // the slider although no button is clicked there.
        EXPECT_EQ(pointerClick(s.rt.world(), c.at), c.selected != std::string("none"));
        EXPECT_EQ(s.clicked, c.clicked ? std::vector<std::string>{c.clicked} : std::vector<std::string>{});
        EXPECT_EQ(sel.selected() ? sel.selected()->name() : "none", c.selected);
    }
}

TEST(UiPointer, InactiveOrNonInteractableControlsDoNotTakeClicks) {
    {
        PointerScene s;
        // An inactive object takes no part in the hit test, so at 250, 250 the click falls through
        // to Back.
        s.rt.world().find("Front")->setActive(false);
        EXPECT_TRUE(pointerClick(s.rt.world(), {250, 250}));
        EXPECT_EQ(s.clicked, (std::vector<std::string>{"Back"})) << "an inactive button leaves the one below";
    }
    {
        PointerScene s;
        // A disabled button is still a surface. It takes the hit, passes nothing on to Back and
        // makes pointerClick return false.
        s.rt.world().find("Front")->get<Button>()->interactable = false;
        EXPECT_FALSE(pointerClick(s.rt.world(), {250, 250}));
        EXPECT_TRUE(s.clicked.empty()) << "a disabled button still covers the one below";
    }
}

TEST(UiPointer, SliderAtFindsTheSliderThroughItsParts) {
    PointerScene s;
    // The first point lies on the handle, which fills x from 0 to 40; the second lies on the
    // slider away from it. Both must give the parent slider, until it is made non-interactable.
    EXPECT_EQ(sliderAt(s.rt.world(), {20, 810}), s.slider);
    EXPECT_EQ(sliderAt(s.rt.world(), {300, 810}), s.slider);
    EXPECT_EQ(sliderAt(s.rt.world(), {100, 100}), nullptr);
    s.slider->interactable = false;
    EXPECT_EQ(sliderAt(s.rt.world(), {300, 810}), nullptr);
}

TEST(UiPointer, ABlockingOverlayStopsPointerInput) {
    PointerScene s;
    UiSelection& sel = s.rt.use<UiSelection>();
    sel.select(s.rt.world().find("Front"));
    // The three queries run while the block is set and their results are kept. The checks follow
    // after it is lifted, and the last click shows that input works again.
    setPointerBlocked(s.rt, true);
    bool took = pointerClick(s.rt.world(), {100, 100});
    SceneObject* hit = hitTest(s.rt.world(), {100, 100});
    Slider* dragged = sliderAt(s.rt.world(), {300, 810});
    setPointerBlocked(s.rt, false);
    EXPECT_FALSE(took);
    EXPECT_EQ(hit, nullptr);
    EXPECT_EQ(dragged, nullptr);
    EXPECT_TRUE(s.clicked.empty());
    EXPECT_EQ(sel.selected(), s.rt.world().find("Front")) << "the selection is left alone";
    EXPECT_TRUE(pointerClick(s.rt.world(), {100, 100}));
}

TEST(UiPointer, QueuedPointerEventsClickDragAndHoverInTheNextFrame) {
    PointerScene s;
    installInput(s.rt);
    Input& in = s.rt.use<Input>();
    auto* back = s.rt.world().find("Back")->get<Button>();
    auto frame = [&] { s.rt.frame(1 / 60.f); };

    // setPointer moves the pointer and pressPointer presses at a point. Both are only queued, so
    // hover, press and click must all be unchanged until the frame.
    in.setPointer({100, 100});
    in.pressPointer({100, 100});
    EXPECT_FALSE(back->hovered());
    EXPECT_TRUE(s.clicked.empty()) << "nothing happens before the frame";
    frame();
    EXPECT_TRUE(back->hovered());
    EXPECT_TRUE(back->pressed());
    EXPECT_EQ(s.clicked, (std::vector<std::string>{"Back"}));
    // The click came with the press, so the release only ends the pressed state.
    in.releaseMouse(0);
    frame();
    EXPECT_FALSE(back->pressed());
    EXPECT_EQ(s.clicked.size(), 1u) << "the release does not click again";

    // A press on the handle drags the slider while it is held, and only then.
    Rect track = s.slider->object().transform().worldRect();
    // The value is the pointer's share of the track's width. The track starts at 0 and is 400
    // wide, so x = 20 gives 0.05 and x = 300 gives 0.75.
    auto valueAt = [&](float x) { return (x - track.x) / track.w; };
    in.pressPointer({20, 810});
    frame();
    EXPECT_FLOAT_EQ(s.slider->value(), valueAt(20));
    in.setPointer({300, 810});
    frame();
    EXPECT_FLOAT_EQ(s.slider->value(), valueAt(300));
    // The release comes before the move to 100. If the drag went on, the value would drop to 0.25
    // instead of staying at 0.75.
    in.releaseMouse(0);
    in.setPointer({100, 810});
    frame();
    EXPECT_FLOAT_EQ(s.slider->value(), valueAt(300));
    EXPECT_FALSE(back->hovered()) << "the pointer left it";
}

TEST(UiPointer, TwoRuntimesKeepTheirOwnSelectablesAndPointerBlock) {
    Runtime a, b;  // b is the current runtime while a's scene is built
    for (Runtime* rt : {&a, &b})
        rt->world().buildScene("T", [](World& w) {
            box(w, "L", {100, 500, 150, 80})->add<Button>();
            box(w, "R", {400, 500, 150, 80})->add<Button>();
        });
    for (Runtime* rt : {&a, &b}) {
        SCOPED_TRACE(rt == &a ? "a" : "b");
        UiSelection& sel = rt->use<UiSelection>();
        // Two controls each, not four: a control must register with the runtime of its own world,
        // not with the one created last.
        ASSERT_EQ(sel.live().size(), 2u);
        for (Selectable* c : sel.live()) EXPECT_EQ(&c->object().world(), &rt->world());
        sel.move({1, 0});
        ASSERT_NE(sel.selected(), nullptr);
        EXPECT_EQ(&sel.selected()->world(), &rt->world());
    }
    // The point 150, 540 lies inside L in both runtimes, so only the block on the first can make
    // the two clicks differ.
    setPointerBlocked(a, true);
    EXPECT_FALSE(pointerClick(a.world(), {150, 540}));
    EXPECT_TRUE(pointerClick(b.world(), {150, 540}));
}

}  // namespace
// Controls that leave in numbers (a scene unloading) only clear their places; those that stay keep
// their order, and a control that leaves again later still finds its own place.
TEST(UiSelection, ControlsKeepTheirOrderWhileOthersComeAndGo) {
    Runtime rt;
    std::vector<SceneObject*> row;
    // Eight buttons in one row, 60 apart from x = 100, so B2 starts at 220 and B7 at 520.
    rt.world().buildScene("T", [&](World& w) {
        for (int i = 0; i < 8; ++i) {
            row.push_back(box(w, "B" + std::to_string(i), {100.f + 60 * static_cast<float>(i), 500, 50, 50}));
            row.back()->add<Button>();
        }
    });
    UiSelection& sel = rt.use<UiSelection>();
    auto listed = [&] {
        std::vector<std::string> names;
        for (Selectable* s : sel.live()) names.push_back(s->object().name());
        return names;
    };
    // Five of eight controls leave, which empties places both at the front and in the middle of
    // the list.
    for (int i : {0, 2, 3, 5, 6}) row[static_cast<size_t>(i)]->setActive(false);
    EXPECT_EQ(listed(), (std::vector<std::string>{"B1", "B4", "B7"}));
    // A control that returns goes to the end, not to its old place. The list runs B1 B4 B7 B2,
    // then B1 B7 B2, then B1 B7 B2 B0, and finally B7 B2 B0. Taking out B4 and B1 after the gaps
    // arose checks that each still finds its own entry.
    row[2]->setActive(true);
    row[4]->setActive(false);
    row[0]->setActive(true);
    row[1]->setActive(false);
    EXPECT_EQ(listed(), (std::vector<std::string>{"B7", "B2", "B0"}));
    sel.select(row[7]);
    // B2 is 300 to the left of B7 and B0 is 420. The buttons between B7 and B2 are inactive and
    // must not stop the move.
    sel.move({-1, 0});  // the nearest to the left that is listed
    EXPECT_EQ(sel.selected(), row[2]);
}

}  // namespace zy
