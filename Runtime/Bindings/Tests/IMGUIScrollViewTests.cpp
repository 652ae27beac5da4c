// Scroll views in a script's OnGUI: which scrollbars show for which content, the clamping of the
// scroll position, the wheel, and a laid-out scroll view's client area.
#include <gtest/gtest.h>

#include "Runtime/Bindings/Tests/BindingsTestEnvironment.h"
#include "Runtime/Bindings/Tests/OnGUITestFixture.h"
#include "Runtime/IMGUI/GUIState.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptUI/IMGUI/Event.h"
#include "ScriptUI/IMGUI/GUI.h"
#include "ScriptUI/IMGUI/GUILayout.h"
#include "ScriptUI/IMGUI/GUILayoutUtility.h"
#include "scriptrt/Reflect.h"

namespace IMGUIScrollTest
{
using QuellinEngine::GUI;
using QuellinEngine::GUILayout;
using QuellinEngine::Rect;
using QuellinEngine::Vector2;
using scriptrt::Ref;

// A 100 x 100 view at (0, 0) of a `contentWidth` x `contentHeight` content, or with `layout` a
// laid-out view of 40 labels in a 200 x 100 area. The scroll position goes in and comes back.
class Scrolled : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(Scrolled, QuellinEngine::CodeBehaviour);

public:
    Vector2 scroll;
    float contentWidth;
    float contentHeight;
    bool layout;
    int32_t clicks;

    void OnGUI()
    {
        if (!layout)
        {
            scroll = GUI::BeginScrollView(Rect(0, 0, 100, 100), scroll, Rect(0, 0, contentWidth, contentHeight));
            if (GUI::Button(Rect(0, 60, 50, 20), "Deep"_s))
                ++clicks;
            GUI::EndScrollView();
            return;
        }
        GUILayout::BeginArea(Rect(0, 0, 200, 100));
        scroll = GUILayout::BeginScrollView(scroll);
        for (int32_t i = 0; i < 40; ++i)
            GUILayout::Label("Row"_s);
        GUILayout::EndScrollView();
        GUILayout::EndArea();
    }
};
} // namespace IMGUIScrollTest

SCRIPT_REFLECT(IMGUIScrollTest::Scrolled, "IMGUIScrollTest", SCRIPT_FIELD(scroll), SCRIPT_FIELD(contentWidth),
               SCRIPT_FIELD(contentHeight), SCRIPT_FIELD(layout), SCRIPT_FIELD(clicks), SCRIPT_METHOD(OnGUI));

namespace
{
using IMGUIScrollTest::Scrolled;
using QuellinEngine::GUILayoutGroup;
using QuellinEngine::GUILayoutUtility;
using QuellinEngine::GUIScrollGroup;
using QuellinEngine::LayoutCache;
using scriptrt::Ref;

class ScrollViewTest : public OnGUITestFixture
{
protected:
    void SetUp() override
    {
        OnGUITestFixture::SetUp();
        view = AddBehaviour<Scrolled>("IMGUIScrollTest", "Scrolled");
        ASSERT_NE(view, nullptr);
    }

    Scrolled* view = nullptr;
};

TEST_F(ScrollViewTest, ScrollbarsShowOnlyWhereTheContentDoesNotFit)
{
    // The built-in vertical bar takes 15 + its left margin 1: a 100-wide view shows 84.
    struct Case
    {
        const char* name;
        float width, height;
        QuellinEngine::Vector2 asked, got;
    };
    const Case cases[] = {
        {"fits: both clamp to 0", 80, 80, {30, 30}, {0, 0}},
        {"tall: the vertical bar only", 80, 400, {5, 50}, {0, 50}},
        {"tall, and the bar narrows it below its width", 90, 400, {5, 50}, {5, 50}},
        {"wide: the horizontal bar only", 400, 60, {50, 5}, {50, 0}},
        {"past the end clamps to the last page", 80, 400, {0, 390}, {0, 300}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        view->contentWidth = c.width;
        view->contentHeight = c.height;
        view->scroll = c.asked;
        GetGUIManager().Repaint(0);
        EXPECT_NEAR(view->scroll.x, c.got.x, 1e-3f);
        EXPECT_NEAR(view->scroll.y, c.got.y, 1e-3f);
    }
}

TEST_F(ScrollViewTest, TheWheelScrollsTwentyPerUnitAndTheNextViewReturnsIt)
{
    view->contentWidth = 80;
    view->contentHeight = 400;
    GetGUIManager().Repaint(0);
    EXPECT_TRUE(Send(InputEvent::kScrollWheel, 50, 50, Vector2f(0, 1)));
    EXPECT_NEAR(view->scroll.y, 20.0f, 1e-3f);
    EXPECT_TRUE(Send(InputEvent::kScrollWheel, 50, 50, Vector2f(0, 3)));
    EXPECT_NEAR(view->scroll.y, 80.0f, 1e-3f);
    // Outside the view: not used, nothing moves.
    EXPECT_FALSE(Send(InputEvent::kScrollWheel, 150, 50, Vector2f(0, 1)));
    EXPECT_NEAR(view->scroll.y, 80.0f, 1e-3f);
    // The contents move with it: at 80 the button (content y 60-80) is above the view, a press
    // at its unscrolled place misses; back at 40 it shows at screen y 20-40.
    Send(InputEvent::kMouseDown, 10, 70);
    Send(InputEvent::kMouseUp, 10, 70);
    EXPECT_EQ(view->clicks, 0);
    Send(InputEvent::kScrollWheel, 50, 50, Vector2f(0, -2));
    EXPECT_NEAR(view->scroll.y, 40.0f, 1e-3f);
    Send(InputEvent::kMouseDown, 10, 30);
    Send(InputEvent::kMouseUp, 10, 30);
    EXPECT_EQ(view->clicks, 1);
}

TEST_F(ScrollViewTest, DraggingTheVerticalThumbScrolls)
{
    // The bar at x 85-100 over the full height; a page of 100 of 400 with a 12-long minimum
    // thumb: 0.22 pixels per unit, the thumb 34 long.
    view->contentWidth = 80;
    view->contentHeight = 400;
    GetGUIManager().Repaint(0);
    EXPECT_TRUE(Send(InputEvent::kMouseDown, 92, 10));
    EXPECT_NEAR(view->scroll.y, 0.0f, 1e-3f);
    Send(InputEvent::kMouseDrag, 92, 32);
    EXPECT_NEAR(view->scroll.y, 100.0f, 1e-2f);
    Send(InputEvent::kMouseDrag, 92, 200); // past the end: the last page
    EXPECT_NEAR(view->scroll.y, 300.0f, 1e-2f);
    EXPECT_TRUE(Send(InputEvent::kMouseUp, 92, 200));
    EXPECT_NEAR(view->scroll.y, 300.0f, 1e-2f);
}

TEST_F(ScrollViewTest, ALaidOutViewPlacesItsContentInTheClientArea)
{
    view->layout = true;
    GetGUIManager().Repaint(0);
    Ref<LayoutCache> cache = GUILayoutUtility::S().storedLayouts->get_Item(view->GetInstanceID());
    Ref<GUILayoutGroup> area = scriptrt::Cast<GUILayoutGroup>(cache->windows->entries->get_Item(0));
    Ref<GUIScrollGroup> group = scriptrt::Cast<GUIScrollGroup>(area->entries->get_Item(0));
    EXPECT_EQ(group->rect.get_width(), 200.0f);
    EXPECT_EQ(group->rect.get_height(), 100.0f);
    // 40 rows do not fit in 100: all of them measured, the width less the vertical bar.
    EXPECT_GT(group->clientHeight, 100.0f);
    EXPECT_EQ(group->clientWidth, 200.0f - 16.0f);
    EXPECT_FALSE(group->needsHorizontalScrollbar);
    view->scroll = QuellinEngine::Vector2(0, 30);
    GetGUIManager().Repaint(0);
    EXPECT_NEAR(view->scroll.y, 30.0f, 1e-3f);
}
} // namespace
