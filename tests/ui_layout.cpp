/*
 * Checks where GridLayout puts the children of a grid and when it does so again. Each test builds
 * a scene, runs a frame so that the layout takes place, and then reads the children's rects. After
 * a change to the children or the grid another frame has to run before the new places can be read.
 * makeGrid gives most tests the same measurements, so the expected numbers all start from one
 * world rect.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/ui/GridLayout.h"

namespace zy {
namespace {

// A 400×300 grid centred on the default 720×1280 screen: its world rect is x 160..560, y 490..790.
GridLayout* makeGrid(World& w, SceneObject*& gridObject) {
    // Handed back through the reference because the caller needs the object as parent of the
    // cells, while the return value is the component to configure.
    gridObject = w.create("Grid");
    Transform& t = gridObject->transform();
    // GridLayout needs a rect on its own object; the last test shows what happens without one.
    t.setHasRect(true);
    t.setSizeDelta({400, 300});
    auto* grid = gridObject->add<GridLayout>();
    grid->cellSize = {100, 50};
    grid->spacing = {10, 20};
    grid->paddingLeft = 5;
    grid->paddingRight = 5;
    grid->paddingTop = 7;
    return grid;
}

struct GridCase {
    const char* name;
    std::string constraint;
    int count;
    std::string childAlign;
    int children;
    // An index into the created children, not into expected, which has no entry for this child.
    int inactiveChild;  // -1: none
    std::vector<Rect> expected;  // world rects of the active children, in sibling order
};

TEST(UiGridLayout, PlacesActiveChildrenInRowsFromTheTop) {
    // The padded area runs from x 165 to 555 with its top at 783, and y grows upwards. So the
    // first row lies at 783 - 50 = 733 and the second 50 + 20 lower, at 663. Columns step by 100 +
    // 10. For the centred pair, 210 wide and 50 high, the free space is halved: x is 165 + (390 -
    // 210) / 2 = 255, y is 783 - 121.5 - 50 = 611.5. Three children in two rows need two columns,
    // which start at 555 - 210 = 345.
    const GridCase cases[] = {
        {"three columns, one child inactive", "columns", 3, "upper-left", 5, 1,
         {{165, 733, 100, 50}, {275, 733, 100, 50}, {385, 733, 100, 50}, {165, 663, 100, 50}}},
        {"as many columns as fit, centred block", "flexible", 0, "middle-center", 2, -1,
         {{255, 611.5f, 100, 50}, {365, 611.5f, 100, 50}}},
        {"two rows, block to the right", "rows", 2, "upper-right", 3, -1,
         {{345, 733, 100, 50}, {455, 733, 100, 50}, {345, 663, 100, 50}}},
    };
    for (const GridCase& c : cases) {
        SCOPED_TRACE(c.name);
        Runtime rt;
        SceneObject* gridObject = nullptr;
        std::vector<SceneObject*> kids;
        rt.world().buildScene("T", [&](World& w) {
            GridLayout* grid = makeGrid(w, gridObject);
            grid->constraint = enumFromName<GridLayout::Constraint>(c.constraint).value();
            grid->constraintCount = c.count;
            grid->childAlign = enumFromName<GridLayout::Corner>(c.childAlign).value();
            for (int i = 0; i < c.children; ++i) kids.push_back(w.create("Cell" + std::to_string(i), gridObject));
            if (c.inactiveChild >= 0) kids[c.inactiveChild]->setActive(false);
        });
        rt.frame(1 / 60.f);
        // Counts active children only, so it falls behind i once the inactive child has been
        // passed.
        size_t placed = 0;
        for (int i = 0; i < c.children; ++i) {
            if (i == c.inactiveChild) {
                EXPECT_FALSE(kids[i]->transform().hasRect()) << "an inactive child takes no cell";
                continue;
            }
            // Stops the test before expected is read past its end.
            ASSERT_LT(placed, c.expected.size());
            Rect r = kids[i]->transform().worldRect();
            Rect e = c.expected[placed++];
            EXPECT_FLOAT_EQ(r.x, e.x) << "child " << i;
            EXPECT_FLOAT_EQ(r.y, e.y) << "child " << i;
            EXPECT_FLOAT_EQ(r.w, e.w) << "child " << i;
            EXPECT_FLOAT_EQ(r.h, e.h) << "child " << i;
        }
        EXPECT_EQ(placed, c.expected.size());
    }
}

TEST(UiGridLayout, FollowsChildrenThatChangeBeforeTheNextDraw) {
    Runtime rt;
    SceneObject* gridObject = nullptr;
    std::vector<SceneObject*> kids;
    rt.world().buildScene("T", [&](World& w) {
        GridLayout* grid = makeGrid(w, gridObject);
        grid->constraint = GridLayout::Constraint::Columns;
        grid->constraintCount = 3;
        for (int i = 0; i < 3; ++i) kids.push_back(w.create("Cell" + std::to_string(i), gridObject));
        // While this child is inactive the next one takes the first cell, at x 165.
        kids[0]->setActive(false);
    });
    rt.frame(1 / 60.f);
    EXPECT_FLOAT_EQ(kids[1]->transform().worldRect().x, 165);

    kids[0]->setActive(true);
    // The sibling order becomes Cell2, Cell0, Cell1, and the cells must follow it rather than the
    // order of creation: x 165, 275 and 385.
    kids[2]->setSiblingIndex(0);
    rt.frame(1 / 60.f);
    EXPECT_FLOAT_EQ(kids[2]->transform().worldRect().x, 165);
    EXPECT_FLOAT_EQ(kids[0]->transform().worldRect().x, 275);
    EXPECT_FLOAT_EQ(kids[1]->transform().worldRect().x, 385);
}

TEST(UiGridLayout, LeavesAChildsOwnMoveAloneUntilTheCellsOrTheGridChange) {
    Runtime rt;
    SceneObject* gridObject = nullptr;
    GridLayout* grid = nullptr;
    std::vector<SceneObject*> kids;
    rt.world().buildScene("T", [&](World& w) {
        grid = makeGrid(w, gridObject);
        grid->constraint = GridLayout::Constraint::Columns;
        grid->constraintCount = 3;
        for (int i = 0; i < 2; ++i) kids.push_back(w.create("Cell" + std::to_string(i), gridObject));
    });
    rt.frame(1 / 60.f);
    // An animation moving a cell keeps its pose while nothing about the grid changes.
    kids[0]->transform().setAnchoredPosition({40, -40});
    // Nothing about the grid changed, so this frame must not write the cell's position again.
    rt.frame(1 / 60.f);
    EXPECT_EQ(kids[0]->transform().anchoredPosition(), (Vec2{40, -40}));
    // A new cell, or a new cell size, lays everything out again.
    kids.push_back(rt.world().create("Cell2", gridObject));
    rt.frame(1 / 60.f);
    EXPECT_FLOAT_EQ(kids[0]->transform().worldRect().x, 165);
    // Moved away once more, so that the return to 165 can only come from the new cell size.
    kids[0]->transform().setAnchoredPosition({40, -40});
    grid->cellSize = {90, 50};
    rt.frame(1 / 60.f);
    EXPECT_FLOAT_EQ(kids[0]->transform().worldRect().x, 165);
    // The column step is now 90 + 10, which puts the second cell at 165 + 100.
    EXPECT_FLOAT_EQ(kids[1]->transform().worldRect().x, 265);
}

TEST(UiGridLayout, WithoutARectReportsOnceAndLeavesChildrenAlone) {
    LogCapture log;
    Runtime rt;
    SceneObject* child = nullptr;
    rt.world().buildScene("T", [&](World& w) {
        SceneObject* g = w.create("Grid");
        // The object is given no rect, so there is no area to divide into cells.
        g->add<GridLayout>();
        child = w.create("Cell", g);
    });
    // Several frames, to show that the error is not repeated in each.
    for (int i = 0; i < 3; ++i) rt.frame(1 / 60.f);
    EXPECT_EQ(log.count(LogLevel::Error), 1);
    EXPECT_TRUE(log.contains("Grid"));
    EXPECT_FALSE(child->transform().hasRect());
}

}  // namespace
}  // namespace zy
