// Layout: the query's resolution rules, the rebuild request's walk and passes, and the linear
// groups' numbers (shares of the surplus, the aligned block, overflow, exclusions, cross axis).
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ScriptAPI/Canvas.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptUI/Core/CanvasRebuildRegistry.h"
#include "ScriptUI/Core/Tests/UITestWorld.h"
#include "ScriptUI/Layout/LayoutGroupBase.h"
#include "ScriptUI/Layout/LayoutQuery.h"
#include "ScriptUI/Layout/LayoutRebuildRequest.h"
#include "ScriptUI/Layout/Tests/LayoutTestHelpers.h"
#include "scriptrt/Reflect.h"

namespace UITests
{
std::vector<std::string> g_LayoutCalls;

// A priority-0 source with fixed sizes, as a group or a text would report them.
class FixedSource : public QuellinEngine::EventSystems::UIComponentBase, public QuellinEngine::UI::ILayoutSource
{
    SCRIPT_CLASS(FixedSource, QuellinEngine::EventSystems::UIComponentBase);

public:
    float minW, prefW, flexW;
    void MeasureHorizontal() override { g_LayoutCalls.push_back(get_name()->ToUTF8() + ":measure"); }
    void MeasureVertical() override {}
    float get_minWidth() override { return minW; }
    float get_preferredWidth() override { return prefW; }
    float get_flexibleWidth() override { return flexW; }
    float get_minHeight() override { return -1; }
    float get_preferredHeight() override { return -1; }
    float get_flexibleHeight() override { return -1; }
    int32_t get_priority() override { return 0; }
};

// Records its arrange calls; a self driver or a plain one.
class RecordingSelfDriver : public QuellinEngine::EventSystems::UIComponentBase,
                            public QuellinEngine::UI::ILayoutSelfDriver
{
    SCRIPT_CLASS(RecordingSelfDriver, QuellinEngine::EventSystems::UIComponentBase);

public:
    void ArrangeHorizontal() override { g_LayoutCalls.push_back("self:h"); }
    void ArrangeVertical() override { g_LayoutCalls.push_back("self:v"); }
};
} // namespace UITests

namespace UITests
{
// Changes its group's spacing while the layout measures it.
class MarkingSource : public FixedSource
{
    SCRIPT_CLASS(MarkingSource, FixedSource);

public:
    Ref<QuellinEngine::UI::LinearLayoutGroup> group;
    void MeasureHorizontal() override
    {
        if (group.object() != nullptr)
            group->set_spacing(7);
    }
};
} // namespace UITests

SCRIPT_REFLECT(UITests::MarkingSource, "UITests", SCRIPT_FIELD(group));
SCRIPT_REFLECT(UITests::FixedSource, "UITests", SCRIPT_FIELD(minW), SCRIPT_FIELD(prefW), SCRIPT_FIELD(flexW),
               SCRIPT_IMPLEMENTS(QuellinEngine::UI::ILayoutSource));
SCRIPT_REFLECT(UITests::RecordingSelfDriver, "UITests", SCRIPT_IMPLEMENTS(QuellinEngine::UI::ILayoutSelfDriver));

namespace UITests
{
namespace
{
using namespace QuellinEngine;
using namespace QuellinEngine::UI;

class LayoutQueryTest : public UIWorldTest
{
};
class LayoutRebuildRequestTest : public UIWorldTest
{
protected:
    void SetUp() override
    {
        UIWorldTest::SetUp();
        Canvas::ForceUpdateCanvases();
    }
    static int32_t Queued() { return LayoutRebuildRequest::GetRequestPool()->get_countActive(); }
};
class LinearLayoutGroupTest : public UIWorldTest
{
};

TEST_F(LayoutQueryTest, PriorityWinsOutrightLargestAmongEqualsPreferredNeverBelowMinimum)
{
    struct Case
    {
        const char* what;
        std::vector<Sizes> elements; // priority 1
        bool withSource;             // priority 0: min 80, preferred 90, flexible 1
        float min, preferred, flexible;
    };
    const Case cases[] = {
        {"no sources", {}, false, 0, 0, 0},
        {"element beats a larger priority-0 minimum", {{50, -1, -1}}, true, 50, 90, 1},
        {"largest of two elements", {{-1, 100, -1}, {-1, 120, -1}}, false, 0, 120, 0},
        {"unset element leaves the source's value", {{-1, -1, -1}}, true, 80, 90, 1},
        {"preferred raised to the minimum", {{50, 30, -1}}, false, 50, 50, 0},
        {"a set flexible 0 wins", {{-1, -1, 0}}, true, 80, 90, 0},
    };
    for (const Case& c : cases)
    {
        Ref<RectTransform> rect = MakeRect(c.what);
        for (const Sizes& s : c.elements)
            AddElement(rect, s);
        if (c.withSource)
        {
            Ref<FixedSource> source = rect->get_gameObject()->AddComponent<FixedSource>();
            source->minW = 80;
            source->prefW = 90;
            source->flexW = 1;
        }
        EXPECT_EQ(LayoutQuery::MinWidth(rect), c.min) << c.what;
        EXPECT_EQ(LayoutQuery::PreferredWidth(rect), c.preferred) << c.what;
        EXPECT_EQ(LayoutQuery::FlexibleWidth(rect), c.flexible) << c.what;
    }
    EXPECT_EQ(LayoutQuery::MinWidth(nullptr), 0);
}

TEST_F(LayoutQueryTest, ADisabledElementIsIgnored)
{
    Ref<RectTransform> rect = MakeRect("disabled");
    Ref<LayoutElement> e = AddElement(rect, {40, 60, 2});
    e->set_enabled(false);
    EXPECT_EQ(LayoutQuery::PreferredWidth(rect), 0);
    e->set_enabled(true);
    EXPECT_EQ(LayoutQuery::PreferredWidth(rect), 60);
}

TEST_F(LayoutRebuildRequestTest, OneRequestForNestedGroupsAndADisabledDriverStopsTheWalk)
{
    Ref<RectTransform> outer = MakeRect("outer", nullptr, 300, 300);
    Ref<RectTransform> middle = MakeRect("middle", outer), inner = MakeRect("inner", middle);
    Ref<RectTransform> leaf = MakeRect("leaf", inner);
    outer->get_gameObject()->AddComponent<VerticalLayoutGroup>();
    Ref<HorizontalLayoutGroup> g1 = middle->get_gameObject()->AddComponent<HorizontalLayoutGroup>();
    inner->get_gameObject()->AddComponent<VerticalLayoutGroup>();
    Canvas::ForceUpdateCanvases();
    ASSERT_EQ(Queued(), 0);

    LayoutRebuildRequest::MarkForRebuild(leaf);
    LayoutRebuildRequest::MarkForRebuild(inner); // same chain: refused, back to the pool
    EXPECT_EQ(Queued(), 1);
    Canvas::ForceUpdateCanvases();
    EXPECT_EQ(Queued(), 0);
    // The outer group laid out the whole chain: the leaf fills the inner group.
    EXPECT_EQ(leaf->get_rect().m_Width, inner->get_rect().m_Width);
    EXPECT_GT(leaf->get_rect().m_Width, 0);

    g1->set_enabled(false); // the middle group's driver is off: the walk stops at the inner group
    Canvas::ForceUpdateCanvases();
    LayoutRebuildRequest::MarkForRebuild(leaf);
    EXPECT_EQ(Queued(), 1);
    Canvas::ForceUpdateCanvases();

    Ref<RectTransform> loose = MakeRect("loose");
    LayoutRebuildRequest::MarkForRebuild(loose); // no driver, no group above
    EXPECT_EQ(Queued(), 0);
    loose->get_gameObject()->AddComponent<RecordingSelfDriver>();
    Canvas::ForceUpdateCanvases();
    LayoutRebuildRequest::MarkForRebuild(loose); // a self driver alone queues itself
    EXPECT_EQ(Queued(), 1);
    Canvas::ForceUpdateCanvases();
    EXPECT_EQ(Queued(), 0);
}

TEST_F(LayoutRebuildRequestTest, SelfDriverFirstMeasureBottomUpAndRebuildNowLeavesNothingQueued)
{
    Ref<RectTransform> root = MakeRect("root", nullptr, 200, 100);
    Ref<RectTransform> child = MakeRect("child", root);
    root->get_gameObject()->AddComponent<HorizontalLayoutGroup>();
    root->get_gameObject()->AddComponent<RecordingSelfDriver>();
    child->get_gameObject()->AddComponent<FixedSource>()->prefW = 50;
    Canvas::ForceUpdateCanvases();
    g_LayoutCalls.clear();
    LayoutRebuildRequest::RebuildNow(root);
    EXPECT_EQ(Queued(), 0);
    ASSERT_EQ(g_LayoutCalls.size(), 3u);
    EXPECT_EQ(g_LayoutCalls[0], "child:measure");
    EXPECT_EQ(g_LayoutCalls[1], "self:h"); // before the group's own arrange
    EXPECT_EQ(g_LayoutCalls[2], "self:v");
    EXPECT_EQ(PlacedIn(child).width, 200); // expanded by the group
}

TEST_F(LinearLayoutGroupTest, MainAxisSharesAlignsAndOverflows)
{
    struct Case
    {
        float width;
        bool flexibleMiddle;
        TextAnchor placement;
        float widths[3], xs[3];
    };
    const float third = 280.0f / 3.0f;
    const Case cases[] = {
        {300, true, TextAnchor::UpperLeft, {third, third, third}, {0, third + 10, 2 * third + 20}},
        {400, true, TextAnchor::UpperLeft, {100, 180, 100}, {0, 110, 300}},
        {400, false, TextAnchor::UpperCenter, {100, 100, 100}, {40, 150, 260}},
        {100, true, TextAnchor::UpperLeft, {50, 50, 50}, {0, 60, 120}}, // below the minimum: overflow
    };
    for (const Case& c : cases)
    {
        Ref<RectTransform> row = MakeRect("row", nullptr, c.width, 50);
        Ref<HorizontalLayoutGroup> group = row->get_gameObject()->AddComponent<HorizontalLayoutGroup>();
        group->set_spacing(10);
        group->set_expandChildWidth(false);
        group->set_childPlacement(c.placement);
        Ref<RectTransform> kids[3];
        for (int i = 0; i < 3; ++i)
        {
            kids[i] = MakeRect("cell", row);
            AddElement(kids[i], {50, 100, (i == 1 && c.flexibleMiddle) ? 1.0f : -1.0f});
        }
        LayoutRebuildRequest::RebuildNow(row);
        EXPECT_EQ(group->get_minWidth(), 170);
        EXPECT_EQ(group->get_preferredWidth(), 320);
        EXPECT_EQ(group->get_flexibleWidth(), c.flexibleMiddle ? 1 : 0);
        for (int i = 0; i < 3; ++i)
        {
            const Placed p = PlacedIn(kids[i]);
            EXPECT_NEAR(p.width, c.widths[i], 1e-3) << c.width << " child " << i;
            EXPECT_NEAR(p.x, c.xs[i], 1e-3) << c.width << " child " << i;
            EXPECT_NEAR(p.height, 50, 1e-3); // cross axis, expanded
        }
        Object::DestroyImmediate(row->get_gameObject());
    }
}

TEST_F(LinearLayoutGroupTest, ExclusionsInactiveChildrenEmptyGroupsAndCrossAxis)
{
    Ref<RectTransform> column = MakeRect("column", nullptr, 200, 300);
    Ref<VerticalLayoutGroup> group = column->get_gameObject()->AddComponent<VerticalLayoutGroup>();
    group->set_padding(RectOffset::New(10, 20, 5, 5));
    LayoutRebuildRequest::RebuildNow(column);
    EXPECT_EQ(group->get_minWidth(), 30); // padding only
    EXPECT_EQ(group->get_minHeight(), 10);
    EXPECT_EQ(group->get_flexibleHeight(), 0);

    group->set_expandChildWidth(false);
    group->set_childPlacement(TextAnchor::UpperRight);
    Ref<RectTransform> flexible = MakeRect("flexible", column), fixed = MakeRect("fixed", column);
    Ref<RectTransform> hidden = MakeRect("hidden", column), excluded = MakeRect("excluded", column);
    AddElement(flexible, {40, 60, 1}, {20, 20, -1});
    AddElement(fixed, {40, 60, -1}, {20, 20, -1});
    hidden->get_gameObject()->SetActive(false);
    Ref<LayoutElement> exclusion = AddElement(excluded, {}, {20, 20, -1});
    exclusion->set_excludeFromLayout(true);
    exclusion->set_enabled(false); // excluded even when disabled
    LayoutRebuildRequest::RebuildNow(column);
    EXPECT_EQ(group->get_children()->get_Count(), 2);
    const Placed f = PlacedIn(flexible), g = PlacedIn(fixed);
    EXPECT_EQ(f.width, 170); // the inner width
    EXPECT_EQ(f.x, 10);
    EXPECT_EQ(g.width, 60); // clamped to its preferred, placed by the right column
    EXPECT_EQ(g.x, 10 + 110);
    EXPECT_EQ(f.y, 5);
    EXPECT_EQ(g.y, 5 + f.height);

    // A second exclusion component reporting false brings the child back.
    AddElement(excluded, {}, {});
    LayoutRebuildRequest::RebuildNow(column);
    EXPECT_EQ(group->get_children()->get_Count(), 3);
}

TEST_F(LinearLayoutGroupTest, ChildrenChangesAndRootResizesMarkTheGroupANestedResizeDoesNot)
{
    Ref<RectTransform> row = MakeRect("row", nullptr, 100, 20);
    row->get_gameObject()->AddComponent<HorizontalLayoutGroup>();
    Ref<RectTransform> inner = MakeRect("inner", row);
    inner->get_gameObject()->AddComponent<HorizontalLayoutGroup>();
    Canvas::ForceUpdateCanvases();
    Ref<LayoutRebuildRequest::Pool> pool = LayoutRebuildRequest::GetRequestPool();
    ASSERT_EQ(pool->get_countActive(), 0);
    MakeRect("added", row); // OnTransformChildrenChanged
    EXPECT_EQ(pool->get_countActive(), 1);
    Canvas::ForceUpdateCanvases();
    row->set_sizeDelta(Vector2{150, 20}); // a root group's own size
    EXPECT_EQ(pool->get_countActive(), 1);
    Canvas::ForceUpdateCanvases();
    EXPECT_EQ(PlacedIn(inner).width + PlacedIn(scriptrt::As<RectTransform>(row->GetChild(1))).width, 150);
    inner->set_sizeDelta(Vector2{10, 10}); // a nested group's size is its parent's to set
    EXPECT_EQ(pool->get_countActive(), 0);
}

TEST_F(LinearLayoutGroupTest, FieldChangesMarkOnlyOnRealChangeAndMarksDuringLayoutWait)
{
    Ref<RectTransform> row = MakeRect("row", nullptr, 100, 20);
    Ref<HorizontalLayoutGroup> group = row->get_gameObject()->AddComponent<HorizontalLayoutGroup>();
    Canvas::ForceUpdateCanvases();
    Ref<LayoutRebuildRequest::Pool> pool = LayoutRebuildRequest::GetRequestPool();
    group->set_spacing(0);
    EXPECT_EQ(pool->get_countActive(), 0);
    group->set_padding(RectOffset::New(0, 0, 0, 0)); // a new object with equal numbers
    EXPECT_EQ(pool->get_countActive(), 1);
    Canvas::ForceUpdateCanvases();

    // A mark from inside the layout stages waits for the next frame.
    Ref<RectTransform> child = MakeRect("marking", row);
    Ref<MarkingSource> marking = child->get_gameObject()->AddComponent<MarkingSource>();
    marking->group = group;
    row->get_gameObject()->AddComponent<RecordingSelfDriver>();
    LayoutRebuildRequest::MarkForRebuild(row);
    Canvas::ForceUpdateCanvases();
    EXPECT_EQ(group->get_spacing(), 7);
    EXPECT_EQ(pool->get_countActive(), 0); // not queued into the running pass
    g_LayoutCalls.clear();
    Frame();
    // Queued by the coroutine a frame later, and rebuilt when that frame's canvases render.
    Canvas::ForceUpdateCanvases();
    EXPECT_EQ(std::count(g_LayoutCalls.begin(), g_LayoutCalls.end(), "self:h"), 1);
}
} // namespace
} // namespace UITests
