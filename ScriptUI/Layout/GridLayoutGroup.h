#pragma once
// QuellinEngine.UI.GridLayoutGroup ("Layout/Grid Layout Group"): the children in a grid of equal
// cells, filled row by row or column by column from one corner, with the column or row count
// fixed or following from the group's size; the block of used cells is aligned by the
// group's child placement. Cells are positioned in the vertical arrange pass, once the width is
// final.
//
//     grid->set_cellSize(Vector2{64, 64});
//     grid->set_constraint(GridConstraint::Columns);
//     grid->set_fixedLineCount(3);
#include "ScriptUI/Layout/LayoutGroupBase.h"

namespace QuellinEngine::UI
{
enum class GridCorner : int32_t
{
    TopLeft = 0,
    TopRight = 1,
    BottomLeft = 2,
    BottomRight = 3,
};
SCRIPT_ENUM(GridCorner, "QuellinEngine.UI", TopLeft, TopRight, BottomLeft, BottomRight);

enum class GridStartAxis : int32_t
{
    Horizontal = 0,
    Vertical = 1,
};
SCRIPT_ENUM(GridStartAxis, "QuellinEngine.UI", Horizontal, Vertical);

enum class GridConstraint : int32_t
{
    None = 0,
    Columns = 1,
    Rows = 2,
};
SCRIPT_ENUM(GridConstraint, "QuellinEngine.UI", None, Columns, Rows);

class GridLayoutGroup : public LayoutGroupBase
{
    SCRIPT_CLASS(GridLayoutGroup, LayoutGroupBase);

public:
    void ctor();

    GridCorner get_startCorner() { return m_StartCorner; }
    void set_startCorner(GridCorner value) { SetField(m_StartCorner, value); }
    GridStartAxis get_startAxis() { return m_StartAxis; }
    void set_startAxis(GridStartAxis value) { SetField(m_StartAxis, value); }
    Vector2 get_cellSize() { return m_CellSize; }
    void set_cellSize(Vector2 value) { SetField(m_CellSize, value); }
    Vector2 get_spacing() { return m_Spacing; }
    void set_spacing(Vector2 value) { SetField(m_Spacing, value); }
    GridConstraint get_constraint() { return m_Constraint; }
    void set_constraint(GridConstraint value) { SetField(m_Constraint, value); }
    int32_t get_fixedLineCount() { return m_ConstraintCount; }
    // Stores at least 1.
    void set_fixedLineCount(int32_t value) { SetField(m_ConstraintCount, value < 1 ? 1 : value); }

    void MeasureHorizontal() override;
    void MeasureVertical() override;
    void ArrangeHorizontal() override { ArrangeCells(0); }
    void ArrangeVertical() override { ArrangeCells(1); }
    void ArrangeCells(int32_t axis);

private:
    // How many cells of `cell` + `spacing` fit in `length` minus `pad`; unlimited when a cell
    // takes no room.
    static int32_t CellsThatFit(float length, float pad, float cell, float spacing);

    GridCorner m_StartCorner;
    GridStartAxis m_StartAxis;
    Vector2 m_CellSize;
    Vector2 m_Spacing;
    GridConstraint m_Constraint;
    int32_t m_ConstraintCount;
};
} // namespace QuellinEngine::UI
