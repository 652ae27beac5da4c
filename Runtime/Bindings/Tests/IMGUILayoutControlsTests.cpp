// GUILayout's controls in a script's OnGUI: spaces along vertical and horizontal groups, an area
// at a fixed screen rectangle with its contents relative to it, clicks reaching laid-out buttons,
// toggles, toolbars and sliders, group backgrounds, and the option factories.
#include <gtest/gtest.h>

#include "Runtime/Bindings/Tests/BindingsTestEnvironment.h"
#include "Runtime/Bindings/Tests/OnGUITestFixture.h"
#include "Runtime/IMGUI/GUIState.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptUI/IMGUI/Event.h"
#include "ScriptUI/IMGUI/GUI.h"
#include "ScriptUI/IMGUI/GUILayout.h"
#include "ScriptUI/IMGUI/GUILayoutUtility.h"
#include "ScriptUI/IMGUI/GUISkin.h"
#include "scriptrt/Reflect.h"

namespace IMGUILayoutTest
{
using QuellinEngine::GUI;
using QuellinEngine::GUILayout;
using QuellinEngine::GUILayoutUtility;
using QuellinEngine::Rect;
using scriptrt::Ref;

// A column in an area at (20, 30) of 200 x 160: a label, a space, a row of two buttons with a
// space between, a toggle, a one-content toolbar and a slider. The repaint's rectangles are kept.
class Column : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(Column, QuellinEngine::CodeBehaviour);

public:
    Rect label, first, second, toggleRect, toolbarRect, sliderRect, far;
    int32_t clicks;
    bool toggle;
    int32_t selected;
    float speed;

    void OnGUI()
    {
        const bool repaint = QuellinEngine::Event::get_current()->get_type() == QuellinEngine::EventType::Repaint;
        GUILayout::BeginArea(Rect(20, 30, 200, 160));
        GUILayout::Label("Ready"_s);
        if (repaint)
            label = GUILayoutUtility::GetLastRect();
        GUILayout::Space(10);
        GUILayout::BeginHorizontal();
        if (GUILayout::Button("Ahead"_s, GUILayout::Options({GUILayout::Width(60)})))
            ++clicks;
        if (repaint)
            first = GUILayoutUtility::GetLastRect();
        GUILayout::Space(10);
        GUILayout::Button("Astern"_s, GUILayout::Options({GUILayout::Width(60)}));
        if (repaint)
            second = GUILayoutUtility::GetLastRect();
        GUILayout::EndHorizontal();
        toggle = GUILayout::Toggle(toggle, "Sonar"_s);
        if (repaint)
            toggleRect = GUILayoutUtility::GetLastRect();
        auto names = scriptrt::Array<Ref<System::String>>::New(1);
        (*names)[0] = "Full"_s;
        selected = GUILayout::Toolbar(selected, names);
        if (repaint)
            toolbarRect = GUILayoutUtility::GetLastRect();
        speed = GUILayout::HorizontalSlider(speed, 0, 10, GUILayout::Options({GUILayout::Width(112)}));
        if (repaint)
            sliderRect = GUILayoutUtility::GetLastRect();
        GUILayout::BeginHorizontal();
        GUILayout::FlexibleSpace();
        GUILayout::Button("Far"_s, GUILayout::Options({GUILayout::Width(50)}));
        if (repaint)
            far = GUILayoutUtility::GetLastRect();
        GUILayout::EndHorizontal();
        GUILayout::EndArea();
    }
};
} // namespace IMGUILayoutTest

SCRIPT_REFLECT(IMGUILayoutTest::Column, "IMGUILayoutTest", SCRIPT_FIELD(label), SCRIPT_FIELD(first),
               SCRIPT_FIELD(second), SCRIPT_FIELD(toggleRect), SCRIPT_FIELD(toolbarRect), SCRIPT_FIELD(sliderRect),
               SCRIPT_FIELD(far), SCRIPT_FIELD(clicks), SCRIPT_FIELD(toggle), SCRIPT_FIELD(selected),
               SCRIPT_FIELD(speed), SCRIPT_METHOD(OnGUI));

namespace
{
using IMGUILayoutTest::Column;
using QuellinEngine::GUILayout;
using QuellinEngine::GUILayoutEntry;
using QuellinEngine::GUILayoutGroup;
using QuellinEngine::GUILayoutOption;
using QuellinEngine::GUILayoutUtility;
using QuellinEngine::GUISkin;
using QuellinEngine::LayoutCache;
using QuellinEngine::Rect;
using scriptrt::Ref;

class GUILayoutTest : public OnGUITestFixture
{
protected:
    void SetUp() override
    {
        OnGUITestFixture::SetUp();
        column = AddBehaviour<Column>("IMGUILayoutTest", "Column");
        ASSERT_NE(column, nullptr);
    }
    // The stored tree of the behaviour's area.
    Ref<GUILayoutGroup> Area()
    {
        Ref<LayoutCache> cache = GUILayoutUtility::S().storedLayouts->get_Item(column->GetInstanceID());
        return scriptrt::Cast<GUILayoutGroup>(cache->windows->entries->get_Item(0));
    }

    Column* column = nullptr;
};

TEST_F(GUILayoutTest, SpacesTakeTheirLengthAlongTheGroupWithoutMargins)
{
    GetGUIManager().Repaint(0);
    Ref<GUILayoutGroup> area = Area();
    // Vertical: 0 x 10, a fixed height; horizontal (in the row): 10 x 0, a fixed width.
    Ref<GUILayoutEntry> vertical = area->entries->get_Item(1);
    EXPECT_EQ(vertical->minWidth, 0.0f);
    EXPECT_EQ(vertical->maxWidth, 0.0f);
    EXPECT_EQ(vertical->minHeight, 10.0f);
    EXPECT_EQ(vertical->maxHeight, 10.0f);
    EXPECT_EQ(vertical->stretchHeight, 0);
    EXPECT_EQ(vertical->get_style().object(), GUILayoutUtility::get_spaceStyle().object());
    Ref<GUILayoutGroup> row = scriptrt::Cast<GUILayoutGroup>(area->entries->get_Item(2));
    EXPECT_FALSE(row->isVertical);
    Ref<GUILayoutEntry> horizontal = row->entries->get_Item(1);
    EXPECT_EQ(horizontal->minWidth, 10.0f);
    EXPECT_EQ(horizontal->maxWidth, 10.0f);
    EXPECT_EQ(horizontal->maxHeight, 0.0f);
    EXPECT_EQ(horizontal->stretchWidth, 0);
    // The row: the buttons' own margins (4) apart plus the space, nothing for the space itself.
    EXPECT_EQ(column->second.get_x() - column->first.get_xMax(), 10.0f + 4.0f);
    // The row starts below the label by the space and the larger facing margin.
    EXPECT_EQ(column->first.get_y() - column->label.get_yMax(), 10.0f + 4.0f);
}

TEST_F(GUILayoutTest, TheAreaPlacesItsColumnAtItsRectangle)
{
    GetGUIManager().Repaint(0);
    Ref<GUILayoutGroup> area = Area();
    EXPECT_EQ(area->rect.get_x(), 20.0f);
    EXPECT_EQ(area->rect.get_y(), 30.0f);
    EXPECT_EQ(area->rect.get_width(), 200.0f);
    EXPECT_EQ(area->rect.get_height(), 160.0f);
    // The contents are relative to the area. A column without a style takes its children's outer
    // margins as its own: the first child's top one (the label sits at y 0), the smallest left one
    // (0, from the last row, which starts with a space), so the label keeps its left margin.
    EXPECT_EQ(column->label.get_x(), 4.0f);
    EXPECT_EQ(column->label.get_y(), 0.0f);
    EXPECT_EQ(column->first.get_width(), 60.0f);
    // A one-content toolbar measures with the base style: one button's size and its outer
    // margins; the button style stretches it across the area from its left margin (the column's
    // right margin is 4, so the area's edge stands for it).
    Ref<QuellinEngine::GUIStyle> button = GUISkin::GetBuiltinSkin()->get_button();
    const QuellinEngine::Vector2 size = button->CalcSize(QuellinEngine::GUIContent::Temp("Full"_s));
    Ref<GUILayoutEntry> toolbar = area->entries->get_Item(4);
    EXPECT_EQ(toolbar->minWidth, size.x + button->get_margin()->get_horizontal());
    EXPECT_EQ(toolbar->maxHeight, size.y);
    EXPECT_EQ(column->toolbarRect.get_x(), 4.0f);
    EXPECT_EQ(column->toolbarRect.get_xMax(), 200.0f);
    // A flexible space takes the row's spare room: the fixed button ends at the area's edge.
    EXPECT_EQ(column->far.get_width(), 50.0f);
    EXPECT_EQ(column->far.get_xMax(), 200.0f);
}

TEST_F(GUILayoutTest, ClicksReachTheLaidOutControls)
{
    GetGUIManager().Repaint(0);
    auto centre = [](const Rect& r) {
        return Vector2f(20 + r.get_x() + r.get_width() / 2, 30 + r.get_y() + r.get_height() / 2);
    };
    const Vector2f ahead = centre(column->first);
    Click(ahead.x, ahead.y);
    EXPECT_EQ(column->clicks, 1);
    const Vector2f sonar = centre(column->toggleRect);
    Click(sonar.x, sonar.y);
    EXPECT_TRUE(column->toggle);
    // The slider (112 wide, a 12-wide thumb: 10 pixels per value): a press at its middle.
    const Vector2f slider = centre(column->sliderRect);
    Send(InputEvent::kMouseDown, slider.x, slider.y);
    Send(InputEvent::kMouseUp, slider.x, slider.y);
    EXPECT_NEAR(column->speed, 5.0f, 1e-4f);
}

TEST(GUILayoutOptions, FactoriesMakeTheirKindAndValue)
{
    struct Case
    {
        Ref<GUILayoutOption> option;
        int32_t kind;
        float value;
    };
    const Case cases[] = {
        {GUILayout::Width(5), GUILayoutOption::fixedWidth, 5},
        {GUILayout::Height(6), GUILayoutOption::fixedHeight, 6},
        {GUILayout::MinWidth(7), GUILayoutOption::minWidth, 7},
        {GUILayout::MaxWidth(8), GUILayoutOption::maxWidth, 8},
        {GUILayout::MinHeight(9), GUILayoutOption::minHeight, 9},
        {GUILayout::MaxHeight(10), GUILayoutOption::maxHeight, 10},
        {GUILayout::ExpandWidth(true), GUILayoutOption::stretchWidth, 1},
        {GUILayout::ExpandHeight(false), GUILayoutOption::stretchHeight, 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.option->type, c.kind);
        EXPECT_EQ(c.option->value, c.value);
    }
    EXPECT_NE(GUILayout::Width(5).object(), GUILayout::Width(5).object());
}
} // namespace
