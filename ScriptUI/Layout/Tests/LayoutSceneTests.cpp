// The hierarchy of render scene UILayout built in code: every rect against a table (insets from
// the parent's left and top edges, and sizes, in canvas units).
#include <map>
#include <string>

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

class LayoutSceneTest : public UIWorldTest
{
protected:
    Ref<RectTransform> At(const char* name, Ref<Transform> parent, Vector2 anchor, Vector2 pos, Vector2 size)
    {
        Ref<RectTransform> r = MakeRect(name, parent, size.x, size.y);
        r->set_anchorMin(anchor);
        r->set_anchorMax(anchor);
        r->set_pivot(anchor);
        r->set_anchoredPosition(pos);
        rects[name] = r;
        return r;
    }
    Ref<RectTransform> Child(const std::string& name, Ref<Transform> parent)
    {
        Ref<RectTransform> r = MakeRect(name.c_str(), parent);
        rects[name] = r;
        return r;
    }
    scriptrt::map<std::string, Ref<RectTransform>> rects;
};

TEST_F(LayoutSceneTest, EveryRectOfTheUILayoutScene)
{
    Ref<RectTransform> ui = MakeRect("UI", nullptr, 640, 480);
    Ref<RectTransform> column = At("Column", ui, Vector2{0, 1}, Vector2{20, -20}, Vector2{340, 300});
    column->get_gameObject()->AddComponent<VerticalLayoutGroup>()->set_spacing(10);
    const Sizes rowCells[3][3] = {{{50, 100, -1}, {50, 100, 1}, {50, 100, -1}},
                                  {{80, 80, 1}, {40, 120, 2}, {-1, 60, -1}},
                                  {{150, 200, -1}, {150, 200, -1}, {}}};
    for (int i = 0; i < 3; ++i)
    {
        Ref<RectTransform> row = Child("Row" + std::to_string(i), column);
        Ref<HorizontalLayoutGroup> group = row->get_gameObject()->AddComponent<HorizontalLayoutGroup>();
        group->set_spacing(10);
        group->set_expandChildWidth(false);
        AddElement(row, {}, {-1, 80, -1});
        for (int j = 0; j < (i == 2 ? 2 : 3); ++j)
            AddElement(Child("Cell" + std::to_string(i) + std::to_string(j), row), rowCells[i][j]);
    }
    Ref<RectTransform> grid = At("Grid", ui, Vector2{1, 1}, Vector2{-20, -20}, Vector2{240, 170});
    Ref<GridLayoutGroup> cells = grid->get_gameObject()->AddComponent<GridLayoutGroup>();
    cells->set_startCorner(GridCorner::BottomRight);
    cells->set_cellSize(Vector2{70, 50});
    cells->set_spacing(Vector2{10, 10});
    cells->set_constraint(GridConstraint::Columns);
    cells->set_fixedLineCount(3);
    for (int k = 0; k < 7; ++k)
        Child("G" + std::to_string(k), grid);
    Ref<RectTransform> panel = At("Panel", ui, Vector2{1, 1}, Vector2{-20, -210}, Vector2{240, 10});
    Ref<VerticalLayoutGroup> lines = panel->get_gameObject()->AddComponent<VerticalLayoutGroup>();
    lines->set_spacing(10);
    lines->set_expandChildHeight(false);
    panel->get_gameObject()->AddComponent<ContentSizeFitter>()->set_heightFit(SizeFitMode::Preferred);
    for (int k = 0; k < 2; ++k)
        AddElement(Child("Line" + std::to_string(k), panel), {}, {-1, 40, -1});
    Ref<RectTransform> frame = At("Frame", ui, Vector2{1, 0}, Vector2{-20, 20}, Vector2{240, 150});
    Ref<AspectRatioFitter> picture = Child("Picture", frame)->get_gameObject()->AddComponent<AspectRatioFitter>();
    picture->set_aspectRatio(2);
    picture->set_fitMode(AspectFitMode::FitInsideParent);

    for (const Ref<RectTransform>& root : {column, grid, panel})
        LayoutRebuildRequest::RebuildNow(root);

    const float row = 280.0f / 3.0f; // (300 - 2 x 10) / 3: 80 each and an equal share of 40
    struct Expected
    {
        const char* name;
        Placed at;
    };
    const Expected table[] = {
        {"Row0", {0, 0, 340, row}},   {"Row1", {0, row + 10, 340, row}}, {"Row2", {0, 2 * row + 20, 340, row}},
        {"Cell00", {0, 0, 100, row}}, {"Cell01", {110, 0, 120, row}},    {"Cell02", {240, 0, 100, row}},
        {"Cell10", {0, 0, 100, row}}, {"Cell11", {110, 0, 160, row}},    {"Cell12", {280, 0, 60, row}},
        {"Cell20", {0, 0, 165, row}}, {"Cell21", {175, 0, 165, row}},    {"G0", {160, 120, 70, 50}},
        {"G1", {80, 120, 70, 50}},    {"G2", {0, 120, 70, 50}},          {"G3", {160, 60, 70, 50}},
        {"G5", {0, 60, 70, 50}},      {"G6", {160, 0, 70, 50}},          {"Line0", {0, 0, 240, 40}},
        {"Line1", {0, 50, 240, 40}},  {"Picture", {0, 15, 240, 120}},
    };
    for (const Expected& e : table)
    {
        const Placed p = PlacedIn(rects[e.name]);
        EXPECT_NEAR(p.x, e.at.x, 1e-3) << e.name;
        EXPECT_NEAR(p.y, e.at.y, 1e-3) << e.name;
        EXPECT_NEAR(p.width, e.at.width, 1e-3) << e.name;
        EXPECT_NEAR(p.height, e.at.height, 1e-3) << e.name;
    }
    EXPECT_EQ(panel->get_rect().m_Height, 90);
}
} // namespace
} // namespace UITests
