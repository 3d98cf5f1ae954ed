#pragma once
#include <string_view>
#include <vector>

#include "platform/core/Codec.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace zy {

// Places the active children, in sibling order, in cells of cellSize: rows from the top of the rect,
// each filled left to right (a short last row centred when the block is). Every child gets its
// anchors at the grid's upper-left corner and its pivot at its own centre.
class GridLayout : public Component {
public:
    Vec2 cellSize{100, 100};
    Vec2 spacing{0, 0};
    float paddingLeft = 0, paddingRight = 0, paddingTop = 0, paddingBottom = 0;
    // Flexible: as many columns as fit the width; Columns / Rows: exactly constraintCount of them.
    enum class Constraint { Flexible, Columns, Rows };
    // Where the block of cells sits inside the padding: row by row from the upper left, so that
    // the value's index is row * 3 + column.
    enum class Corner { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };

    Constraint constraint = Constraint::Flexible;
    int constraintCount = 2;
    Corner childAlign = Corner::UpperLeft;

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
        Constraint constraint = Constraint::Flexible;
        Corner childAlign = Corner::UpperLeft;
        int constraintCount = 0;
    };
    Shape shape() const;
    void collectCells();

    bool reportedNoRect_ = false;
    std::vector<SceneObject*> cells_, laidOut_;  // reused: no allocation per frame
    Shape laidOutShape_;
};

template <>
struct EnumNames<GridLayout::Constraint> {
    using C = GridLayout::Constraint;
    static constexpr std::string_view what = "constraint";
    static constexpr EnumName<C> names[] = {{C::Flexible, "flexible"}, {C::Columns, "columns"}, {C::Rows, "rows"}};
};

template <>
struct EnumNames<GridLayout::Corner> {
    using C = GridLayout::Corner;
    static constexpr std::string_view what = "child alignment";
    static constexpr EnumName<C> names[] = {
        {C::UpperLeft, "upper-left"},   {C::UpperCenter, "upper-center"},   {C::UpperRight, "upper-right"},
        {C::MiddleLeft, "middle-left"}, {C::MiddleCenter, "middle-center"}, {C::MiddleRight, "middle-right"},
        {C::LowerLeft, "lower-left"},   {C::LowerCenter, "lower-center"},   {C::LowerRight, "lower-right"}};
};

}  // namespace zy
