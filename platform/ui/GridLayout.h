#pragma once
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace zy {

// Places the active children, in sibling order, in cells of cellSize: rows from the top of the rect,
// each filled left to right. Every child gets anchors and pivot at the grid's upper-left corner.
class GridLayout : public Component {
public:
    Vec2 cellSize{100, 100};
    Vec2 spacing{0, 0};
    float paddingLeft = 0, paddingRight = 0, paddingTop = 0, paddingBottom = 0;
    // flexible: as many columns as fit the width; columns / rows: exactly constraintCount of them.
    std::string constraint = "flexible";
    int constraintCount = 2;
    // upper|middle|lower - left|center|right: where the block of cells sits inside the padding.
    std::string childAlign = "upper-left";

    void layoutNow();

    void wake() override;
    void onEnabled() override { layoutNow(); }
    // Lays out again only when the cells or the grid changed, so that a child's own animation or
    // move is not undone every frame.
    void frameUpdate() override;

private:
    struct Shape {
        Vec2 size, cellSize, spacing;
        float padding[4] = {0, 0, 0, 0};
        std::string constraint, childAlign;
        int constraintCount = 0;
    };
    Shape shape() const;
    void collectCells();

    bool reportedNoRect_ = false;
    std::vector<SceneObject*> cells_, laidOut_;  // reused: no allocation per frame
    Shape laidOutShape_;
};

}  // namespace zy
