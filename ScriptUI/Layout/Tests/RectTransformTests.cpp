// The rect transform's script-side members: offsets, corners with their short-array error, inset
// and size from a parent edge, size with current anchors under a rect or a plain parent, and the
// reapply event with its native call.
#include <gtest/gtest.h>

#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/RectTransform.h"
#include "ScriptAPI/RectTransformUtility.h"
#include "ScriptUI/Core/Tests/UITestWorld.h"
#include "Tests/Support/LogRecorder.h"
#include "scriptrt/Delegate.h"

namespace UITests
{
namespace
{
using namespace QuellinEngine;

class RectTransformTest : public UIWorldTest
{
};

TEST_F(RectTransformTest, InsetAndSizeFromEachParentEdge)
{
    struct Case
    {
        RectTransform::Edge edge;
        int axis;
        float anchor, position;
    };
    const Case cases[] = {
        {RectTransform::Edge::Top, 1, 1, -35},
        {RectTransform::Edge::Bottom, 1, 0, 35},
        {RectTransform::Edge::Left, 0, 0, 35},
        {RectTransform::Edge::Right, 0, 1, -35},
    };
    Ref<RectTransform> parent = MakeRect("parent", nullptr, 200, 200);
    for (const Case& c : cases)
    {
        Ref<RectTransform> rect = MakeRect("child", parent);
        rect->SetInsetAndSizeFromParentEdge(c.edge, 10, 50);
        EXPECT_EQ(rect->get_anchorMin().get_Item(c.axis), c.anchor) << int(c.edge);
        EXPECT_EQ(rect->get_anchorMax().get_Item(c.axis), c.anchor) << int(c.edge);
        EXPECT_EQ(rect->get_sizeDelta().get_Item(c.axis), 50) << int(c.edge);
        EXPECT_EQ(rect->get_anchoredPosition().get_Item(c.axis), c.position) << int(c.edge);
    }
}

TEST_F(RectTransformTest, SizeWithCurrentAnchorsUnderARectAndAPlainParent)
{
    Ref<RectTransform> parent = MakeRect("parent", nullptr, 200, 100);
    Ref<RectTransform> rect = MakeRect("child", parent);
    rect->set_anchorMin(Vector2{0.25f, 0});
    rect->set_anchorMax(Vector2{0.75f, 1});
    rect->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, 150);
    EXPECT_EQ(rect->get_sizeDelta().x, 50);
    EXPECT_EQ(rect->get_rect().m_Width, 150);

    Ref<GameObject> plain = GameObject::New("plain"_s);
    Ref<RectTransform> under = MakeRect("under");
    under->SetParent(plain->get_transform(), false);
    under->set_anchorMin(Vector2{0, 0});
    under->set_anchorMax(Vector2{1, 1});
    under->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, 42);
    EXPECT_EQ(under->get_sizeDelta().y, 42);
    EXPECT_THROW(under->SetSizeWithCurrentAnchors(RectTransform::Axis(2), 1),
                 scriptrt::Catch<System::IndexOutOfRangeException>);
}

TEST_F(RectTransformTest, OffsetsCornersAndTheShortArray)
{
    Ref<RectTransform> parent = MakeRect("parent", nullptr, 200, 100);
    Ref<RectTransform> rect = MakeRect("child", parent, 40, 20);
    rect->set_anchorMin(Vector2{0, 0});
    rect->set_anchorMax(Vector2{0, 0});
    rect->set_anchoredPosition(Vector2{30, 20});
    EXPECT_EQ(rect->get_offsetMin(), (Vector2{10, 10}));
    rect->set_offsetMin(Vector2{0, 0});
    EXPECT_EQ(rect->get_sizeDelta(), (Vector2{50, 30}));
    rect->set_offsetMax(Vector2{100, 50});
    EXPECT_EQ(rect->get_sizeDelta(), (Vector2{100, 50}));
    EXPECT_EQ(rect->get_offsetMin(), (Vector2{0, 0}));

    Ref<scriptrt::Array<Vector3>> corners = scriptrt::Array<Vector3>::New(5);
    (*corners)[4] = Vector3{9, 9, 9};
    rect->GetLocalCorners(corners);
    EXPECT_EQ((*corners)[0], (Vector3{-50, -25, 0}));
    EXPECT_EQ((*corners)[2], (Vector3{50, 25, 0}));
    EXPECT_EQ((*corners)[4], (Vector3{9, 9, 9})); // past the fourth: untouched
    rect->GetWorldCorners(corners);
    EXPECT_EQ((*corners)[0], rect->TransformPoint(Vector3{-50, -25, 0}));

    LogRecorder log;
    Ref<scriptrt::Array<Vector3>> shortArray = scriptrt::Array<Vector3>::New(3);
    rect->GetLocalCorners(shortArray);
    rect->GetWorldCorners(nullptr);
    EXPECT_EQ(log.Count(kLogTypeError, "GetLocalCorners"), 1u);
    EXPECT_EQ(log.Count(kLogTypeError, "GetWorldCorners"), 1u);
    EXPECT_EQ((*shortArray)[0], (Vector3{0, 0, 0}));
}

TEST_F(RectTransformTest, TheNativeReapplyCallReachesTheEventSubscribers)
{
    Ref<RectTransform> rect = MakeRect("driven");
    int calls = 0;
    RectTransform* seen = nullptr;
    Ref<ReapplyDrivenProperties> handler(scriptrt::Lambda([&](Ref<RectTransform> driven) {
        ++calls;
        seen = driven.get();
    }));
    RectTransform::add_reapplyDrivenProperties(handler);
    RectTransform::SendReapplyDrivenProperties(rect);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seen, rect.get());
    RectTransform::remove_reapplyDrivenProperties(handler);
    RectTransform::SendReapplyDrivenProperties(rect);
    EXPECT_EQ(calls, 1);
}
class RectTransformUtilityTest : public UIWorldTest
{
};

TEST_F(RectTransformUtilityTest, ScreenPointsWithoutACameraAndAMiss)
{
    const Ray ray = RectTransformUtility::ScreenPointToRay(nullptr, Vector2{12, 34});
    EXPECT_EQ(ray.get_origin(), (Vector3{12, 34, -100}));
    EXPECT_EQ(ray.get_direction(), (Vector3{0, 0, 1}));
    EXPECT_EQ(RectTransformUtility::WorldToScreenPoint(nullptr, Vector3{5, 6, 7}), (Vector2{5, 6}));

    Ref<RectTransform> rect = MakeRect("panel", nullptr, 100, 100);
    rect->set_position(Vector3{10, 20, 5});
    Vector2 local{9, 9};
    EXPECT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(rect, Vector2{15, 18}, nullptr, local));
    EXPECT_EQ(local, (Vector2{5, -2}));

    rect->set_position(Vector3{10, 20, -150}); // behind the ray's origin: a miss
    Vector3 world{1, 1, 1};
    EXPECT_FALSE(RectTransformUtility::ScreenPointToWorldPointInRectangle(rect, Vector2{15, 18}, nullptr, world));
    EXPECT_EQ(world, (Vector3{0, 0, 0}));
    EXPECT_FALSE(RectTransformUtility::ScreenPointToLocalPointInRectangle(rect, Vector2{15, 18}, nullptr, local));
    EXPECT_EQ(local, (Vector2{0, 0}));
}

TEST_F(RectTransformUtilityTest, FlipsRecursivelyChildrenWithoutKeptPositioning)
{
    Ref<RectTransform> parent = MakeRect("parent", nullptr, 200, 100);
    Ref<RectTransform> child = MakeRect("child", parent, 40, 20);
    for (const Ref<RectTransform>& r : {parent, child})
    {
        r->set_anchorMin(Vector2{0.1f, 0.2f});
        r->set_anchorMax(Vector2{0.3f, 0.6f});
        r->set_pivot(Vector2{0.25f, 0.5f});
        r->set_anchoredPosition(Vector2{7, 3});
    }
    RectTransformUtility::FlipLayoutOnAxis(parent, 0, true, true);
    EXPECT_EQ(parent->get_pivot(), (Vector2{0.75f, 0.5f}));
    EXPECT_EQ(parent->get_anchoredPosition(), (Vector2{7, 3})); // kept
    EXPECT_EQ(child->get_pivot(), (Vector2{0.75f, 0.5f}));
    EXPECT_EQ(child->get_anchoredPosition(), (Vector2{-7, 3})); // children never keep it
    EXPECT_NEAR(child->get_anchorMin().x, 0.7f, 1e-6);
    EXPECT_NEAR(child->get_anchorMax().x, 0.9f, 1e-6);

    RectTransformUtility::FlipLayoutAxes(child, false, false);
    EXPECT_EQ(child->get_sizeDelta(), (Vector2{20, 40}));
    EXPECT_EQ(child->get_anchoredPosition(), (Vector2{3, -7}));
    RectTransformUtility::FlipLayoutOnAxis(nullptr, 0, false, true); // nothing
    EXPECT_THROW(RectTransformUtility::FlipLayoutOnAxis(parent, 2, false, false),
                 scriptrt::Catch<System::IndexOutOfRangeException>);
}
} // namespace
} // namespace UITests
