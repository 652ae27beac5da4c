// The grid's counts, corners, axes and constraints, and the two fitters' sizes.
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "ScriptAPI/GameObject.h"
#include "ScriptUI/Core/Tests/UITestWorld.h"
#include "ScriptUI/Layout/GridLayoutGroup.h"
#include "ScriptUI/Layout/LayoutFitters.h"
#include "ScriptUI/Layout/LayoutRebuildRequest.h"
#include "ScriptUI/Layout/Tests/LayoutTestHelpers.h"

namespace UITests
{
namespace
{
using namespace QuellinEngine;
using namespace QuellinEngine::UI;

class GridLayoutGroupTest : public UIWorldTest
{
protected:
    Ref<GridLayoutGroup> Grid(float w, float h, int children)
    {
        root = MakeRect("grid", nullptr, w, h);
        Ref<GridLayoutGroup> grid = root->get_gameObject()->AddComponent<GridLayoutGroup>();
        cells.clear();
        for (int i = 0; i < children; ++i)
            cells.push_back(MakeRect("cell", root));
        return grid;
    }
    Ref<RectTransform> root;
    scriptrt::vector<Ref<RectTransform>> cells;
};
class ContentSizeFitterTest : public UIWorldTest
{
};
class AspectRatioFitterTest : public UIWorldTest
{
};

TEST_F(GridLayoutGroupTest, TotalsFollowTheConstraint)
{
    struct Case
    {
        GridConstraint constraint;
        int32_t count;
        int children;
        float width;
        float minWidth, preferredWidth, height;
    };
    const Case cases[] = {
        {GridConstraint::None, 2, 10, 250, 100, 400, 500},   {GridConstraint::Columns, 3, 7, 300, 300, 300, 300},
        {GridConstraint::Columns, 3, 6, 300, 300, 300, 200}, {GridConstraint::Rows, 2, 7, 400, 400, 400, 200},
        {GridConstraint::None, 2, 0, 250, 100, 0, 0},
    };
    for (const Case& c : cases)
    {
        Ref<GridLayoutGroup> grid = Grid(c.width, 100, c.children);
        grid->set_constraint(c.constraint);
        grid->set_fixedLineCount(c.count);
        LayoutRebuildRequest::RebuildNow(root);
        EXPECT_EQ(grid->get_minWidth(), c.minWidth) << c.children;
        EXPECT_EQ(grid->get_preferredWidth(), c.preferredWidth) << c.children;
        EXPECT_EQ(grid->get_minHeight(), c.height) << c.children;
        EXPECT_EQ(grid->get_preferredHeight(), c.height) << c.children;
        EXPECT_EQ(grid->get_flexibleWidth(), -1);
        Object::DestroyImmediate(root->get_gameObject());
    }
}

TEST_F(GridLayoutGroupTest, CellsByCornerAxisAndConstraint)
{
    struct Cell
    {
        int index;
        float x, y;
    };
    struct Case
    {
        const char* what;
        GridCorner corner;
        GridStartAxis axis;
        GridConstraint constraint;
        float width, height;
        int children;
        std::vector<Cell> expected;
    };
    const Case cases[] = {
        {"columns with spacing and padding",
         GridCorner::TopLeft,
         GridStartAxis::Horizontal,
         GridConstraint::Columns,
         400,
         400,
         5,
         {{0, 5, 5}, {4, 115, 115}}},
        {"from the bottom right",
         GridCorner::BottomRight,
         GridStartAxis::Horizontal,
         GridConstraint::Columns,
         400,
         400,
         5,
         {{0, 225, 115}, {2, 5, 115}, {3, 225, 5}}},
        {"columns first",
         GridCorner::TopLeft,
         GridStartAxis::Vertical,
         GridConstraint::None,
         400,
         220,
         5,
         {{0, 5, 5}, {1, 5, 115}, {2, 115, 5}, {3, 115, 115}, {4, 225, 5}}},
        {"exactly three columns",
         GridCorner::TopLeft,
         GridStartAxis::Horizontal,
         GridConstraint::None,
         330,
         400,
         4,
         {{2, 225, 5}, {3, 5, 115}}},
    };
    for (const Case& c : cases)
    {
        Ref<GridLayoutGroup> grid = Grid(c.width, c.height, c.children);
        grid->set_spacing(Vector2{10, 10});
        grid->set_padding(RectOffset::New(5, 0, 5, 0));
        grid->set_startCorner(c.corner);
        grid->set_startAxis(c.axis);
        grid->set_constraint(c.constraint);
        grid->set_fixedLineCount(3);
        LayoutRebuildRequest::RebuildNow(root);
        for (const Cell& e : c.expected)
        {
            const Placed p = PlacedIn(cells[e.index]);
            EXPECT_NEAR(p.x, e.x, 1e-3) << c.what << " cell " << e.index;
            EXPECT_NEAR(p.y, e.y, 1e-3) << c.what << " cell " << e.index;
            EXPECT_EQ(p.width, 100);
            EXPECT_EQ(p.height, 100);
        }
        Object::DestroyImmediate(root->get_gameObject());
    }
}

TEST_F(GridLayoutGroupTest, ShortLinesAlignZeroWidthCellsShareARowAndCountsStayPositive)
{
    Ref<GridLayoutGroup> grid = Grid(500, 300, 3);
    grid->set_childPlacement(TextAnchor::UpperCenter);
    LayoutRebuildRequest::RebuildNow(root);
    EXPECT_EQ(PlacedIn(cells[0]).x, 100); // a 300-wide block centred in 500

    grid->set_fixedLineCount(0);
    EXPECT_EQ(grid->get_fixedLineCount(), 1);
    grid->set_fixedLineCount(-4);
    EXPECT_EQ(grid->get_fixedLineCount(), 1);

    grid->set_childPlacement(TextAnchor::UpperLeft);
    grid->set_cellSize(Vector2{0, 50});
    LayoutRebuildRequest::RebuildNow(root);
    for (const Ref<RectTransform>& cell : cells)
        EXPECT_EQ(PlacedIn(cell).y, 0);
    EXPECT_EQ(grid->get_preferredHeight(), 50); // measured as one row, as arranged
}

TEST_F(ContentSizeFitterTest, PreferredHeightOfAVerticalGroupAndNoneLeavesTheRect)
{
    Ref<RectTransform> panel = MakeRect("panel", nullptr, 200, 10);
    Ref<VerticalLayoutGroup> group = panel->get_gameObject()->AddComponent<VerticalLayoutGroup>();
    group->set_spacing(5);
    for (int i = 0; i < 3; ++i)
        AddElement(MakeRect("row", panel), {}, {-1, 40, -1});
    Ref<ContentSizeFitter> fitter = panel->get_gameObject()->AddComponent<ContentSizeFitter>();
    LayoutRebuildRequest::RebuildNow(panel);
    EXPECT_EQ(panel->get_rect().m_Height, 10); // both modes None: untouched
    fitter->set_heightFit(SizeFitMode::Preferred);
    LayoutRebuildRequest::RebuildNow(panel);
    EXPECT_EQ(panel->get_rect().m_Height, 130);
    EXPECT_EQ(panel->get_rect().m_Width, 200);
}

TEST_F(AspectRatioFitterTest, ModesRatiosAndRefusedRatios)
{
    struct Case
    {
        AspectFitMode mode;
        float ratio;
        float parentW, parentH, w, h;
        float width, height;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {AspectFitMode::HeightFromWidth, 2, 1000, 1000, 300, 80, 300, 150},
        {AspectFitMode::WidthFromHeight, 0.5f, 1000, 1000, 80, 200, 100, 200},
        {AspectFitMode::FitInsideParent, 1, 800, 600, 10, 10, 600, 600},
        {AspectFitMode::CoverParent, 1, 800, 600, 10, 10, 800, 800},
        {AspectFitMode::FitInsideParent, 2, 800, 400, 10, 10, 800, 400},
        {AspectFitMode::CoverParent, 2, 800, 400, 10, 10, 800, 400},
        {AspectFitMode::HeightFromWidth, 0, 1000, 1000, 300, 80, 300, 80},
        {AspectFitMode::CoverParent, -1, 800, 600, 10, 10, 10, 10},
        {AspectFitMode::HeightFromWidth, inf, 1000, 1000, 300, 80, 300, 80},
    };
    for (const Case& c : cases)
    {
        Ref<RectTransform> parent = MakeRect("parent", nullptr, c.parentW, c.parentH);
        Ref<RectTransform> rect = MakeRect("fitted", parent, c.w, c.h);
        Ref<AspectRatioFitter> fitter = rect->get_gameObject()->AddComponent<AspectRatioFitter>();
        fitter->set_aspectRatio(c.ratio);
        fitter->set_fitMode(c.mode);
        EXPECT_NEAR(rect->get_rect().m_Width, c.width, 1e-3) << int(c.mode) << " " << c.ratio;
        EXPECT_NEAR(rect->get_rect().m_Height, c.height, 1e-3) << int(c.mode) << " " << c.ratio;
        Object::DestroyImmediate(parent->get_gameObject());
    }
}
} // namespace
} // namespace UITests
