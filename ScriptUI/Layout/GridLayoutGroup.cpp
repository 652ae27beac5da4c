#include "ScriptUI/Layout/GridLayoutGroup.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "ScriptAPI/ComponentAttributes.h"
#include "ScriptAPI/RectTransform.h"
#include "ScriptAPI/SerializeField.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine::UI
{
namespace
{
int32_t CeilToInt(float v)
{
    return int32_t(std::ceil(v));
}
int32_t ClampInt(int32_t v, int32_t low, int32_t high)
{
    return v < low ? low : (v > high ? high : v);
}
} // namespace

void GridLayoutGroup::ctor()
{
    LayoutGroupBase::ctor();
    m_CellSize = Vector2{100, 100};
    m_ConstraintCount = 2;
}

int32_t GridLayoutGroup::CellsThatFit(float length, float pad, float cell, float spacing)
{
    if (cell + spacing <= 0)
        return INT_MAX;
    return std::max(1, int32_t(std::floor((length - pad + spacing + 0.001f) / (cell + spacing))));
}

void GridLayoutGroup::MeasureHorizontal()
{
    LayoutGroupBase::MeasureHorizontal();
    const int32_t n = get_children()->get_Count();
    int32_t minCols, prefCols;
    if (m_Constraint == GridConstraint::Columns)
        minCols = prefCols = m_ConstraintCount;
    else if (m_Constraint == GridConstraint::Rows)
        minCols = prefCols = CeilToInt(float(n) / float(m_ConstraintCount) - 0.001f);
    else
    {
        minCols = 1;
        prefCols = CeilToInt(std::sqrt(float(n)));
    }
    const float padH = float(m_Padding->get_horizontal());
    SetTotals(padH + float(minCols) * (m_CellSize.x + m_Spacing.x) - m_Spacing.x,
              padH + float(prefCols) * (m_CellSize.x + m_Spacing.x) - m_Spacing.x, -1, 0);
}

void GridLayoutGroup::MeasureVertical()
{
    const int32_t n = get_children()->get_Count();
    int32_t rows;
    if (m_Constraint == GridConstraint::Columns)
        rows = CeilToInt(float(n) / float(m_ConstraintCount) - 0.001f);
    else if (m_Constraint == GridConstraint::Rows)
        rows = m_ConstraintCount;
    else
    {
        // A cell that takes no width gives unlimited columns, as the arrangement counts them.
        const int32_t cols = CellsThatFit(get_rectTransform()->get_rect().m_Width, float(m_Padding->get_horizontal()),
                                          m_CellSize.x, m_Spacing.x);
        rows = CeilToInt(float(n) / float(cols));
    }
    const float total = float(m_Padding->get_vertical()) + float(rows) * (m_CellSize.y + m_Spacing.y) - m_Spacing.y;
    SetTotals(total, total, -1, 1);
}

void GridLayoutGroup::ArrangeCells(int32_t axis)
{
    Ref<ChildList> children = get_children();
    const int32_t n = children->get_Count();
    if (axis == 0)
    {
        for (int32_t i = 0; i < n; ++i)
        {
            Ref<RectTransform> child = children->get_Item(i);
            child->set_anchorMin(Vector2{0, 1});
            child->set_anchorMax(Vector2{0, 1});
            child->set_sizeDelta(m_CellSize);
        }
        return;
    }
    const Rect r = get_rectTransform()->get_rect();
    int32_t cellCountX, cellCountY;
    if (m_Constraint == GridConstraint::Columns)
    {
        cellCountX = m_ConstraintCount;
        cellCountY = CeilToInt(float(n) / float(cellCountX) - 0.001f);
    }
    else if (m_Constraint == GridConstraint::Rows)
    {
        cellCountY = m_ConstraintCount;
        cellCountX = CeilToInt(float(n) / float(cellCountY) - 0.001f);
    }
    else
    {
        cellCountX = CellsThatFit(r.m_Width, float(m_Padding->get_horizontal()), m_CellSize.x, m_Spacing.x);
        cellCountY = CellsThatFit(r.m_Height, float(m_Padding->get_vertical()), m_CellSize.y, m_Spacing.y);
    }
    const int32_t cornerX = int32_t(m_StartCorner) % 2;
    const int32_t cornerY = int32_t(m_StartCorner) / 2;
    int32_t perLine, actualX, actualY;
    if (m_StartAxis == GridStartAxis::Horizontal)
    {
        perLine = cellCountX;
        actualX = ClampInt(cellCountX, 1, n);
        actualY = ClampInt(cellCountY, 1, CeilToInt(float(n) / float(perLine)));
    }
    else
    {
        perLine = cellCountY;
        actualY = ClampInt(cellCountY, 1, n);
        actualX = ClampInt(cellCountX, 1, CeilToInt(float(n) / float(perLine)));
    }
    const float requiredX = float(actualX) * m_CellSize.x + float(actualX - 1) * m_Spacing.x;
    const float requiredY = float(actualY) * m_CellSize.y + float(actualY - 1) * m_Spacing.y;
    const float startX = StartOffset(0, requiredX), startY = StartOffset(1, requiredY);
    for (int32_t i = 0; i < n; ++i)
    {
        int32_t px, py;
        if (m_StartAxis == GridStartAxis::Horizontal)
        {
            px = i % perLine;
            py = i / perLine;
        }
        else
        {
            px = i / perLine;
            py = i % perLine;
        }
        if (cornerX == 1)
            px = actualX - 1 - px;
        if (cornerY == 1)
            py = actualY - 1 - py;
        Ref<RectTransform> child = children->get_Item(i);
        PlaceChild(child, 0, startX + (m_CellSize.x + m_Spacing.x) * float(px), m_CellSize.x);
        PlaceChild(child, 1, startY + (m_CellSize.y + m_Spacing.y) * float(py), m_CellSize.y);
    }
}
} // namespace QuellinEngine::UI

#define UI_GRID_FIELD(f) SCRIPT_PRIVATE_FIELD(f, SCRIPT_ATTR(QuellinEngine::SerializeField))
SCRIPT_REFLECT(QuellinEngine::UI::GridLayoutGroup, "QuellinEngine.UI", UI_GRID_FIELD(m_StartCorner),
               UI_GRID_FIELD(m_StartAxis), UI_GRID_FIELD(m_CellSize), UI_GRID_FIELD(m_Spacing),
               UI_GRID_FIELD(m_Constraint), UI_GRID_FIELD(m_ConstraintCount), SCRIPT_PROPERTY(startCorner),
               SCRIPT_PROPERTY(startAxis), SCRIPT_PROPERTY(cellSize), SCRIPT_PROPERTY(spacing),
               SCRIPT_PROPERTY(constraint), SCRIPT_PROPERTY(fixedLineCount), SCRIPT_METHOD(ArrangeCells),
               SCRIPT_ATTR(QuellinEngine::ComponentMenuPathAttribute, "Layout/Grid Layout Group"_s, 152));
