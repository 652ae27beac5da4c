// ScrollRect: bounds, normalized positions, drag, wheel and the per-frame motion, stepped on the
// virtual clock; and its scrollbars with the view layout that makes room for them.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/RectTransformUtility.h"
#include "ScriptUI/Controls/ScrollRect.h"
#include "ScriptUI/Controls/Scrollbar.h"
#include "ScriptUI/Controls/Tests/ControlTestKit.h"
#include "ScriptUI/Layout/LayoutInterfaces.h"
#include "scriptrt/Delegate.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

namespace UITests
{
// Content that reflows wider once its parent grows narrower than `threshold`, as wrapped text does.
class ReflowingContent : public QuellinEngine::EventSystems::UIComponentBase,
                         public QuellinEngine::UI::ILayoutSelfDriver
{
    SCRIPT_CLASS(ReflowingContent, QuellinEngine::EventSystems::UIComponentBase);

public:
    void ArrangeHorizontal() override
    {
        Ref<QuellinEngine::RectTransform> own = GetComponent<QuellinEngine::RectTransform>();
        Ref<QuellinEngine::RectTransform> parent = scriptrt::As<QuellinEngine::RectTransform>(own->get_parent());
        const float width = parent->get_rect().get_width() < threshold ? wide : narrow;
        own->SetSizeWithCurrentAnchors(QuellinEngine::RectTransform::Axis::Horizontal, width);
    }
    void ArrangeVertical() override {}
    float threshold;
    float narrow;
    float wide;
};
} // namespace UITests
SCRIPT_REFLECT(UITests::ReflowingContent, "UITests", SCRIPT_FIELD(threshold), SCRIPT_FIELD(narrow), SCRIPT_FIELD(wide),
               SCRIPT_IMPLEMENTS(QuellinEngine::UI::ILayoutSelfDriver));

namespace UITests
{
using namespace QuellinEngine;
using namespace QuellinEngine::UI;
using QuellinEngine::EventSystems::PointerButton;
using QuellinEngine::EventSystems::PointerEventInfo;

namespace
{
// A 200 × 100 scroll rect at the canvas centre, its viewport stretched over it, and a content
// anchored and pivoted at the viewport's top left.
class ScrollRectTest : public ControlWorldTest
{
protected:
    void Build(float contentWidth, float contentHeight, bool withViewport = true)
    {
        Ref<RectTransform> root = MakeRect("Scroll View", canvasTransform, 200, 100);
        Ref<Transform> parent = root;
        if (withViewport)
        {
            view = MakeRect("Viewport", root, 0, 0);
            view->set_anchorMin(Vector2(0, 0));
            view->set_anchorMax(Vector2(1, 1));
            view->set_pivot(Vector2(0, 1));
            view->set_sizeDelta(Vector2(0, 0));
            parent = view;
        }
        content = MakeRect("Content", parent, contentWidth, contentHeight);
        content->set_anchorMin(Vector2(0, 1));
        content->set_anchorMax(Vector2(0, 1));
        content->set_pivot(Vector2(0, 1));
        content->set_anchoredPosition(Vector2(0, 0));
        scroll = root->get_gameObject()->AddComponent<ScrollRect>();
        scroll->set_content(content);
        if (withViewport)
            scroll->set_viewport(view);
    }
    // A bar under the scroll rect, `w` × `h`, with its sliding area and handle.
    Ref<Scrollbar> Bar(const char* name, float w, float h, ScrollbarDirection direction)
    {
        Ref<RectTransform> rect = MakeRect(name, scroll->get_transform(), w, h);
        Ref<Scrollbar> bar = rect->get_gameObject()->AddComponent<Scrollbar>();
        Ref<RectTransform> area = MakeRect("Sliding Area", rect, 0, 0);
        area->set_anchorMin(Vector2(0, 0));
        area->set_anchorMax(Vector2(1, 1));
        bar->set_handleTransform(MakeRect("Handle", area, 0, 0));
        bar->set_direction(direction);
        return bar;
    }
    // A left-button pointer at a point of the view's plane.
    Ref<PointerEventInfo> At(float x, float y)
    {
        Ref<PointerEventInfo> e = Pointer(PointerButton::Left);
        Ref<RectTransform> plane = scroll->get_viewRect();
        e->set_position(RectTransformUtility::WorldToScreenPoint(nullptr, plane->TransformPoint(Vector3(x, y, 0))));
        return e;
    }
    void Drag(Vector2 from, Vector2 to)
    {
        scroll->ReceivePotentialDrag(At(from.x, from.y));
        scroll->ReceiveBeginDrag(At(from.x, from.y));
        scroll->ReceiveDrag(At(to.x, to.y));
    }
    Vector2 Position() { return content->get_anchoredPosition(); }

    Ref<ScrollRect> scroll;
    Ref<RectTransform> view;
    Ref<RectTransform> content;
};
using ScrollRectScrollbarsTest = ScrollRectTest;
} // namespace

TEST_F(ScrollRectTest, NormalizedPositionOfContentNoWiderThanTheView)
{
    // The view spans x 0..200 (pivot at its top left); the content is 100 wide.
    struct Case
    {
        float pivotX;
        float contentX;
        float expected;
    } cases[] = {
        {0.0f, 0.0f, 0.0f},   // grown to the right from the view's left edge: edges line up
        {0.0f, 30.0f, 0.0f},  // starts right of the view's left edge
        {0.0f, -30.0f, 1.0f}, // starts left of it
        {1.0f, 100.0f, 1.0f}, // pivot 1 grows to the left: the box starts at 100 - 200
        {0.5f, 50.0f, 1.0f},  // grown 50 each side from 0..100: starts at -50
        {0.5f, 100.0f, 0.0f}, // 50..150 grown to 0..200
    };
    Build(100, 300);
    for (const Case& c : cases)
    {
        content->set_pivot(Vector2(c.pivotX, 1));
        content->set_anchoredPosition(Vector2(c.contentX, 0));
        EXPECT_EQ(scroll->get_horizontalNormalizedPosition(), c.expected) << c.pivotX << " at " << c.contentX;
        // Any value lines the grown box up with the view's left edge.
        scroll->set_horizontalNormalizedPosition(0.7f);
        EXPECT_NEAR(scroll->get_contentBounds().get_min().x, scroll->get_viewBounds().get_min().x, 1e-3f)
            << c.pivotX << " at " << c.contentX;
    }
}

TEST_F(ScrollRectTest, NormalizedPositionsMapTheHiddenLengthAndAreNotClamped)
{
    Build(600, 300); // hidden: 400 across, 200 down
    struct Case
    {
        Vector2 set;
        Vector2 anchored;
    } cases[] = {
        {Vector2(0, 1), Vector2(0, 0)},      // left and top
        {Vector2(1, 0), Vector2(-400, 200)}, // right and bottom
        {Vector2(0.5f, 0.5f), Vector2(-200, 100)},
        {Vector2(-0.25f, 1.5f), Vector2(100, -100)}, // past the edges
    };
    for (const Case& c : cases)
    {
        scroll->set_normalizedPosition(c.set);
        EXPECT_NEAR(Position().x, c.anchored.x, 1e-3f);
        EXPECT_NEAR(Position().y, c.anchored.y, 1e-3f);
        EXPECT_NEAR(scroll->get_normalizedPosition().x, c.set.x, 1e-5f);
        EXPECT_NEAR(scroll->get_normalizedPosition().y, c.set.y, 1e-5f);
    }
}

TEST_F(ScrollRectTest, MovesOfAHundredthOfAUnitOrLessAreLeftUndone)
{
    Build(600, 300);
    scroll->set_horizontalNormalizedPosition(0.5f); // x = -200
    scroll->set_velocity(Vector2(30, 40));
    struct Case
    {
        float value;
        bool moves;
    } cases[] = {
        {0.5f + 0.009f / 400.0f, false},
        {0.5f - 0.009f / 400.0f, false},
        {0.5f + 0.05f / 400.0f, true},
    };
    for (const Case& c : cases)
    {
        const float before = Position().x;
        scroll->set_horizontalNormalizedPosition(c.value);
        EXPECT_EQ(Position().x != before, c.moves) << c.value;
        EXPECT_EQ(scroll->get_velocity().x, c.moves ? 0.0f : 30.0f) << c.value;
        EXPECT_EQ(scroll->get_velocity().y, 40.0f);
    }
}

TEST_F(ScrollRectTest, DragResistanceGrowsTowardsTheViewSize)
{
    struct Case
    {
        float overshoot, view, expected;
    } cases[] = {
        {0, 200, 0},
        {200, 200, 200 * (1 - 1 / 1.55f)}, // one view: 0.355 views
        {-200, 200, -200 * (1 - 1 / 1.55f)},
        {1e6f, 200, 199.927f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(ScrollRect::DragResistance(c.overshoot, c.view), c.expected, 0.01f) << c.overshoot;
}

TEST_F(ScrollRectTest, DragsFollowThePointerAndResistPastTheEdgesByMode)
{
    struct Case
    {
        ScrollBoundsMode mode;
        Vector2 to;       // from (100, -50), the view's centre
        Vector2 expected; // content anchored position
    } cases[] = {
        {ScrollBoundsMode::Elastic, Vector2(-100, -50), Vector2(-200, 0)},                // inside the bounds
        {ScrollBoundsMode::Elastic, Vector2(300, -50), Vector2(200 * 0.35484f, 0)},       // one view past the left edge
        {ScrollBoundsMode::Elastic, Vector2(100, 250), Vector2(0, 200 + 100 * 0.35484f)}, // one view past the bottom
        {ScrollBoundsMode::Clamped, Vector2(300, -50), Vector2(0, 0)},
        {ScrollBoundsMode::Clamped, Vector2(-900, 150), Vector2(-400, 200)}, // held at right and bottom
        {ScrollBoundsMode::Unbounded, Vector2(300, -150), Vector2(200, -100)},
    };
    Build(600, 300);
    for (const Case& c : cases)
    {
        content->set_anchoredPosition(Vector2(0, 0));
        scroll->set_boundsMode(c.mode);
        Drag(Vector2(100, -50), c.to);
        EXPECT_NEAR(Position().x, c.expected.x, 0.01f) << int(c.mode) << " to " << c.to.x;
        EXPECT_NEAR(Position().y, c.expected.y, 0.01f) << int(c.mode) << " to " << c.to.x;
        scroll->ReceiveEndDrag(At(c.to.x, c.to.y));
    }
}

TEST_F(ScrollRectTest, OtherButtonsAndAMissingContentAreIgnored)
{
    Build(600, 300);
    scroll->set_velocity(Vector2(50, 0));
    Ref<PointerEventInfo> right = At(100, -50);
    right->set_button(PointerButton::Right);
    scroll->ReceivePotentialDrag(right);
    scroll->ReceiveBeginDrag(right);
    EXPECT_EQ(scroll->get_velocity().x, 50.0f);
    EXPECT_FALSE(scroll->get_dragging());

    scroll->set_content(nullptr);
    EXPECT_FALSE(scroll->IsActive());
    scroll->ReceiveBeginDrag(At(100, -50));
    EXPECT_FALSE(scroll->get_dragging());
    scroll->LateUpdate(); // nothing to move
}

TEST_F(ScrollRectTest, HalfWideContentWithPivotZeroSpringsBackToTheLeftEdge)
{
    Build(100, 300);
    content->set_pivot(Vector2(0, 1));
    Drag(Vector2(100, -50), Vector2(150, -50));
    EXPECT_GT(Position().x, 0.0f); // followed the pointer by the resisted amount
    scroll->ReceiveEndDrag(At(150, -50));
    world.Run(2.0);
    EXPECT_NEAR(Position().x, 0.0f, 0.5f);
    EXPECT_EQ(scroll->get_velocity().x, 0.0f);
}

TEST_F(ScrollRectTest, ATinyOvershootWhoseSpringIsSlowerThanOneUnitIsLeftInPlace)
{
    Build(600, 300);
    Frame();
    content->set_anchoredPosition(Vector2(0.001f, -0.001f));
    scroll->LateUpdate();
    EXPECT_EQ(Position().x, 0.001f);
    EXPECT_EQ(Position().y, -0.001f);
    EXPECT_EQ(scroll->get_velocity().x, 0.0f);
    EXPECT_EQ(scroll->get_velocity().y, 0.0f);
}

TEST_F(ScrollRectTest, InertiaLeavesTheSlowdownRateOfTheSpeedAfterOneSecond)
{
    Build(100000, 300);
    scroll->set_boundsMode(ScrollBoundsMode::Unbounded);
    Frame();
    scroll->set_velocity(Vector2(-1000, 0));
    world.Run(1.0);
    EXPECT_NEAR(scroll->get_velocity().x, -135.0f, 1.0f);
    world.Run(3.0); // 135 * 0.135^3 < 1: stopped
    EXPECT_EQ(scroll->get_velocity().x, 0.0f);
    const float rest = Position().x;
    Frame();
    EXPECT_EQ(Position().x, rest);
}

TEST_F(ScrollRectTest, WithoutInertiaReleasedContentStopsAtOnce)
{
    Build(600, 300);
    scroll->set_inertia(false);
    Frame();
    Drag(Vector2(100, -50), Vector2(50, -50));
    Frame();
    scroll->ReceiveEndDrag(At(50, -50));
    scroll->set_velocity(Vector2(-500, 0));
    Frame();
    EXPECT_EQ(scroll->get_velocity().x, 0.0f);
    EXPECT_NEAR(Position().x, -50.0f, 0.01f);
}

TEST_F(ScrollRectTest, AClampedFlingStopsAtTheEdgeAndShrinksTheBarByTheCorrection)
{
    Build(200, 1000); // 900 hidden down
    scroll->set_boundsMode(ScrollBoundsMode::Clamped);
    Ref<Scrollbar> bar = Bar("Bar", 20, 100, ScrollbarDirection::BottomToTop);
    scroll->set_verticalScrollbar(bar);
    Frame();
    std::vector<float> sizes;
    bar->get_onValueChanged()->AddListener(scriptrt::Lambda([&](float) { sizes.push_back(bar->get_size()); }));
    scroll->set_velocity(Vector2(0, 20000));
    for (int i = 0; i < 300; ++i) // six seconds: the speed left at the edge decays under 1
    {
        Frame();
        ASSERT_LE(Position().y, 900.0f + 0.01f) << "frame " << i;
    }
    EXPECT_NEAR(Position().y, 900.0f, 0.01f);
    EXPECT_EQ(scroll->get_velocity().y, 0.0f);
    ASSERT_FALSE(sizes.empty());
    // The frame that hit the edge took off more than a frame's move: the handle shrank below the
    // view's share of the content.
    float smallest = 1;
    for (float s : sizes)
        smallest = std::fmin(smallest, s);
    EXPECT_LT(smallest, 0.1f - 1e-4f);
}

TEST_F(ScrollRectTest, TheWheelScrollsItsAxesAndASingleAxisViewTakesTheOther)
{
    struct Case
    {
        bool horizontal, vertical;
        Vector2 wheel;
        Vector2 moved;
    } cases[] = {
        {true, true, Vector2(0, -3), Vector2(0, 6)}, // wheel down: content up
        {true, true, Vector2(4, 0), Vector2(8, 0)},
        {false, true, Vector2(5, 0), Vector2(0, 10)}, // sideways wheel on a vertical list
        {false, true, Vector2(5, -7), Vector2(0, 14)},
        {true, false, Vector2(0, -3), Vector2(6, 0)},
    };
    Build(600, 300);
    scroll->set_wheelSensitivity(2);
    scroll->set_boundsMode(ScrollBoundsMode::Unbounded);
    for (const Case& c : cases)
    {
        scroll->set_horizontal(c.horizontal);
        scroll->set_vertical(c.vertical);
        content->set_anchoredPosition(Vector2(-100, 100));
        scroll->set_velocity(Vector2(7, 7));
        Ref<PointerEventInfo> e = At(100, -50);
        e->set_scrollDelta(c.wheel);
        scroll->ReceiveScroll(e);
        EXPECT_NEAR(Position().x, -100 + c.moved.x, 1e-3f) << c.wheel.x << "," << c.wheel.y;
        EXPECT_NEAR(Position().y, 100 + c.moved.y, 1e-3f) << c.wheel.x << "," << c.wheel.y;
        EXPECT_EQ(scroll->get_velocity().x, 7.0f);
    }
}

TEST_F(ScrollRectTest, AViewportAssignedAfterTheFirstLookupIsNotUsed)
{
    Build(600, 300, false);
    Ref<RectTransform> own = scroll->get_rectTransform();
    EXPECT_EQ(scroll->get_viewRect().object(), own.object());
    Ref<RectTransform> late = MakeRect("Late Viewport", own, 50, 50);
    scroll->set_viewport(late);
    EXPECT_EQ(scroll->get_viewRect().object(), own.object());
    scroll->RefreshBounds();
    EXPECT_EQ(scroll->get_viewBounds().get_size().x, 200.0f);
}

TEST_F(ScrollRectTest, AFrameOfNoTimeWhileDraggingKeepsTheVelocityFinite)
{
    Build(600, 300);
    Frame();
    Drag(Vector2(100, -50), Vector2(80, -50));
    world.Frame(0.0);
    EXPECT_TRUE(std::isfinite(scroll->get_velocity().x));
    EXPECT_TRUE(std::isfinite(scroll->get_velocity().y));
    scroll->ReceiveEndDrag(At(80, -50));
    Frame();
    EXPECT_TRUE(std::isfinite(Position().x));
    EXPECT_TRUE(std::isfinite(Position().y));
}

TEST_F(ScrollRectTest, PositionChangesAreReportedOnceAFrame)
{
    Build(600, 300);
    Frame();
    std::vector<Vector2> reports;
    scroll->get_onPositionChanged()->AddListener(scriptrt::Lambda([&](Vector2 v) { reports.push_back(v); }));
    Frame();
    EXPECT_TRUE(reports.empty()); // at rest
    scroll->set_normalizedPosition(Vector2(0.5f, 0.5f));
    Frame();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NEAR(reports[0].x, 0.5f, 1e-5f);
    EXPECT_NEAR(reports[0].y, 0.5f, 1e-5f);
}

TEST_F(ScrollRectScrollbarsTest, BarsFollowThePositionAndMoveTheContent)
{
    Build(800, 400);
    Ref<Scrollbar> h = Bar("Horizontal", 200, 20, ScrollbarDirection::LeftToRight);
    Ref<Scrollbar> v = Bar("Vertical", 20, 100, ScrollbarDirection::BottomToTop);
    scroll->set_horizontalScrollbar(h);
    scroll->set_verticalScrollbar(v);
    Pass();
    EXPECT_NEAR(h->get_size(), 0.25f, 1e-5f);
    EXPECT_NEAR(v->get_size(), 0.25f, 1e-5f);
    EXPECT_NEAR(h->get_value(), 0.0f, 1e-5f);
    EXPECT_NEAR(v->get_value(), 1.0f, 1e-5f);
    h->set_value(0.5f);
    v->set_value(0.0f);
    EXPECT_NEAR(Position().x, -300.0f, 1e-3f);
    EXPECT_NEAR(Position().y, 300.0f, 1e-3f);
}

TEST_F(ScrollRectScrollbarsTest, ContentPulledPastAnEdgeStaysThereWhileTheBarReadsItsEnd)
{
    Build(200, 400); // 300 hidden down
    Ref<Scrollbar> v = Bar("Vertical", 20, 100, ScrollbarDirection::BottomToTop);
    scroll->set_verticalScrollbar(v);
    scroll->set_verticalNormalizedPosition(0.02f); // y 294
    Frame();
    Drag(Vector2(100, -50), Vector2(100, 50)); // 100 more: 94 past the bottom end
    const float pulled = Position().y;
    EXPECT_GT(pulled, 300.0f + 20.0f);
    Frame(); // the bar's value drops from 0.02 to 0; its echo leaves the content where it is
    EXPECT_EQ(Position().y, pulled);
    EXPECT_EQ(v->get_value(), 0.0f);
    EXPECT_LT(v->get_size(), 100.0f / 400.0f); // the handle shrinks by the overshoot
    scroll->ReceiveEndDrag(At(100, 50));
    world.Run(1.0);
    EXPECT_NEAR(Position().y, 300.0f, 0.5f);
}

TEST_F(ScrollRectScrollbarsTest, AReassignedBarIsDetachedAndAHeldOneKeepsOneListener)
{
    Build(800, 400);
    Ref<Scrollbar> h = Bar("Horizontal", 200, 20, ScrollbarDirection::LeftToRight);
    scroll->set_horizontalScrollbar(h);
    scroll->set_horizontalScrollbar(h);
    h->set_value(0.5f);
    EXPECT_NEAR(Position().x, -300.0f, 1e-3f);
    scroll->set_horizontalScrollbar(nullptr);
    h->set_value(1.0f);
    EXPECT_NEAR(Position().x, -300.0f, 1e-3f);
}

TEST_F(ScrollRectScrollbarsTest, ZeroWideContentGivesAFullBar)
{
    Build(0, 400, false);
    Ref<Scrollbar> h = Bar("Horizontal", 200, 20, ScrollbarDirection::LeftToRight);
    scroll->set_horizontalScrollbar(h);
    h->set_size(0.3f);
    scroll->RefreshScrollbars(Vector2(0, 0));
    // Grown to the view's width, so no zero divides: the bar covers its track.
    EXPECT_EQ(h->get_size(), 1.0f);
}

// The player never leaves play mode (nothing clears its flag), so the answer outside it, always
// needed, is not reachable here.
TEST_F(ScrollRectScrollbarsTest, ScrollIsNeededPastAHundredthOfAUnit)
{
    struct Case
    {
        float extra;
        bool needed;
    } cases[] = {
        {0.005f, false},
        {0.05f, true},
        {-50.0f, false},
    };
    Build(200, 100);
    for (const Case& c : cases)
    {
        content->set_sizeDelta(Vector2(200 + c.extra, 100 + c.extra));
        scroll->RefreshBounds();
        EXPECT_EQ(scroll->get_horizontalScrollNeeded(), c.needed) << c.extra;
        EXPECT_EQ(scroll->get_verticalScrollNeeded(), c.needed) << c.extra;
    }
}

TEST_F(ScrollRectScrollbarsTest, BarsShownByModeAndNeed)
{
    struct Case
    {
        ScrollbarShowMode mode;
        float contentWidth;
        bool horizontalAxis;
        bool shown;
    } cases[] = {
        {ScrollbarShowMode::Always, 100, true, true},
        {ScrollbarShowMode::Always, 400, false, false},
        {ScrollbarShowMode::WhenNeeded, 100, true, false},
        {ScrollbarShowMode::WhenNeeded, 400, true, true},
        {ScrollbarShowMode::WhenNeededResizeView, 100, true, false},
    };
    Build(100, 100);
    Ref<Scrollbar> h = Bar("Horizontal", 200, 20, ScrollbarDirection::LeftToRight);
    scroll->set_horizontalScrollbar(h);
    for (const Case& c : cases)
    {
        scroll->set_horizontal(c.horizontalAxis);
        scroll->set_horizontalScrollbarMode(c.mode);
        content->set_sizeDelta(Vector2(c.contentWidth, 100));
        scroll->RefreshBounds();
        scroll->RefreshScrollbarVisibility();
        EXPECT_EQ(h->get_gameObject()->get_activeSelf(), c.shown) << int(c.mode) << " " << c.contentWidth;
    }
}

TEST_F(ScrollRectScrollbarsTest, ResizingBarsShrinkTheViewAndAReflowBringsTheSecond)
{
    struct Case
    {
        float gap;
        float threshold; // the content reflows wider below this view width
        Vector2 viewSizeDelta;
        bool horizontalShown;
        float verticalBarSizeDeltaY;
    } cases[] = {
        {0, 0, Vector2(-20, 0), false, 0},      // only taller: the view loses the bar's width
        {-3, 0, Vector2(-17, 0), false, 0},     // a negative gap overlaps the bar
        {0, 190, Vector2(-20, -20), true, -20}, // the narrower view reflows it wider: both bars
    };
    for (const Case& c : cases)
    {
        Build(200, 400);
        Ref<ReflowingContent> reflow = content->get_gameObject()->AddComponent<ReflowingContent>();
        reflow->threshold = c.threshold;
        reflow->narrow = 150;
        reflow->wide = 300;
        Ref<Scrollbar> h = Bar("Horizontal", 0, 20, ScrollbarDirection::LeftToRight);
        Ref<Scrollbar> v = Bar("Vertical", 20, 0, ScrollbarDirection::BottomToTop);
        scroll->set_horizontalScrollbar(h);
        scroll->set_verticalScrollbar(v);
        scroll->set_horizontalScrollbarMode(ScrollbarShowMode::WhenNeededResizeView);
        scroll->set_verticalScrollbarMode(ScrollbarShowMode::WhenNeededResizeView);
        scroll->set_verticalScrollbarGap(c.gap);
        Pass();
        Frame();
        EXPECT_EQ(view->get_sizeDelta().x, c.viewSizeDelta.x) << c.gap << " " << c.threshold;
        EXPECT_EQ(view->get_sizeDelta().y, c.viewSizeDelta.y) << c.gap << " " << c.threshold;
        EXPECT_EQ(h->get_gameObject()->get_activeSelf(), c.horizontalShown) << c.threshold;
        EXPECT_TRUE(v->get_gameObject()->get_activeSelf());
        EXPECT_EQ(scriptrt::As<RectTransform>(v->get_transform())->get_sizeDelta().y, c.verticalBarSizeDeltaY);
    }
}

TEST_F(ScrollRectScrollbarsTest, WithoutAViewportTheViewIsNotResized)
{
    Build(400, 400, false);
    Ref<Scrollbar> v = Bar("Vertical", 20, 0, ScrollbarDirection::BottomToTop);
    scroll->set_verticalScrollbar(v);
    scroll->set_verticalScrollbarMode(ScrollbarShowMode::WhenNeededResizeView);
    Pass();
    Frame();
    EXPECT_EQ(scroll->get_rectTransform()->get_sizeDelta().x, 200.0f);
    EXPECT_TRUE(v->get_gameObject()->get_activeSelf());
}
} // namespace UITests
