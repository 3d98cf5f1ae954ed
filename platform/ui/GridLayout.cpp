/*
 * Arranges the active children in a grid and moves them again only when something the layout
 * depends on has changed. frameUpdate gathers the children and compares them and the settings with
 * the snapshot of the last layout. On a difference layoutNow takes a new snapshot, works out
 * columns, rows and the block's offset, and places the cells. The snapshot's object pointers are
 * only compared, not followed.
 */
#include "platform/ui/GridLayout.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/core/Log.h"
#include "platform/core/Registry.h"
#include "platform/core/SceneObject.h"

namespace zy {
void GridLayout::wake() {
    if (constraint != Constraint::Flexible && constraintCount < 1)
        Log::error("GridLayout of '" + object().path() + "': constraintCount must be at least 1; using 1");
}

GridLayout::Shape GridLayout::shape() const {
    Shape sh;
    sh.size = object().transform().size();
    sh.cellSize = cellSize;
    sh.spacing = spacing;
    sh.padding[0] = paddingLeft, sh.padding[1] = paddingRight, sh.padding[2] = paddingTop, sh.padding[3] = paddingBottom;
    sh.constraint = constraint;
    sh.childAlign = childAlign;
    sh.constraintCount = constraintCount;
    return sh;
}

void GridLayout::collectCells() {
    cells_.clear();
    for (SceneObject* c : object().children())
        if (c->activeSelf() && !c->destroyPending()) cells_.push_back(c);
}

void GridLayout::frameUpdate() {
    if (!object().transform().hasRect()) return layoutNow();  // reports once
    collectCells();
    const Shape& l = laidOutShape_;
    // The cells compare by pointer and order, so reordering siblings triggers a layout just as
    // adding or hiding one does.
    bool same = cells_ == laidOut_ && l.size == object().transform().size() && l.cellSize == cellSize &&
                l.spacing == spacing && l.padding[0] == paddingLeft && l.padding[1] == paddingRight &&
                l.padding[2] == paddingTop && l.padding[3] == paddingBottom && l.constraint == constraint &&
                l.childAlign == childAlign && l.constraintCount == constraintCount;
    if (same) return;
    layoutNow();
}

void GridLayout::layoutNow() {
    Transform& t = object().transform();
    if (!t.hasRect()) {
        // Once: this runs every frame.
        if (!reportedNoRect_) Log::error("GridLayout of '" + object().path() + "' has no rect; nothing is laid out");
        reportedNoRect_ = true;
        return;
    }
    collectCells();
    // Stored before the return for an empty grid, so that frameUpdate sees that state as laid out
    // too.
    laidOut_ = cells_;
    laidOutShape_ = shape();
    std::vector<SceneObject*>& cells = cells_;
    if (cells.empty()) return;

    int n = static_cast<int>(cells.size());
    Vec2 size = t.size();
    float innerW = size.x - paddingLeft - paddingRight, innerH = size.y - paddingTop - paddingBottom;
    float stepX = cellSize.x + spacing.x, stepY = cellSize.y + spacing.y;
    // wake only reports a bad count; this keeps the division below from dividing by zero.
    int count = std::max(1, constraintCount);
    int columns;
    switch (constraint) {
        case Constraint::Columns: columns = count; break;
        // Rounds up so that the cells never need more than count rows: 7 cells with a count of 3
        // give 3 columns.
        case Constraint::Rows: columns = (n + count - 1) / count; break;
        default:
            // The last column has no spacing after it, so one spacing is added to the width first:
            // 320 wide with cells of 100 and spacing 10 gives 330 / 110 = 3. The small term keeps
            // an exact fit from rounding down.
            columns = stepX > 0 ? static_cast<int>(std::floor((innerW + spacing.x) / stepX + 1e-4f)) : n;
            break;
    }
    // A rect narrower than one cell still gets one column. n is at least 1 here, as clamp
    // requires.
    columns = std::clamp(columns, 1, n);
    int rows = (n + columns - 1) / columns;

    float blockW = columns * cellSize.x + (columns - 1) * spacing.x;
    float blockH = rows * cellSize.y + (rows - 1) * spacing.y;
    int align = static_cast<int>(childAlign);
    // The factor 0, 1 or 2 takes none, half or all of the free space: LowerCenter is 7, so 1
    // across and 2 down.
    float startX = paddingLeft + (innerW - blockW) * 0.5f * static_cast<float>(align % 3);
    float startY = paddingTop + (innerH - blockH) * 0.5f * static_cast<float>(align / 3);

    // A short last row of a centred grid sits in the middle, not under the first columns.
    const int lastRow = rows - 1, inLastRow = n - lastRow * columns;
    // With 5 cells in 3 columns, 2 are left for the last row, which moves right by half a step. A
    // full row moves by 0.
    const float shortRowShift = align % 3 == 1 ? static_cast<float>(columns - inLastRow) * stepX * 0.5f : 0;
    for (int i = 0; i < n; ++i) {
        Transform& ct = cells[i]->transform();
        ct.setHasRect(true);
        ct.setAnchors({0, 1}, {0, 1});
        // Pivot in the middle: a cell that grows or turns does so about its centre.
        ct.setPivot({0.5f, 0.5f});
        ct.setSizeDelta(cellSize);
        const int row = i / columns;
        // The position is that of the cell's centre, hence the half cell, and y is negated because
        // it grows upwards from the top edge.
        ct.setAnchoredPosition({startX + static_cast<float>(i % columns) * stepX + cellSize.x * 0.5f + (row == lastRow ? shortRowShift : 0),
                                -(startY + static_cast<float>(row) * stepY + cellSize.y * 0.5f)});
    }
}

ZY_REGISTER(GridLayout, field("cellSize", &GridLayout::cellSize), field("spacing", &GridLayout::spacing),
            field("paddingLeft", &GridLayout::paddingLeft), field("paddingRight", &GridLayout::paddingRight),
            field("paddingTop", &GridLayout::paddingTop), field("paddingBottom", &GridLayout::paddingBottom),
            field("constraint", &GridLayout::constraint), field("constraintCount", &GridLayout::constraintCount),
            field("childAlign", &GridLayout::childAlign))

}  // namespace zy
