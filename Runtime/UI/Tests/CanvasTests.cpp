#include <cmath>

#include "Runtime/Camera/Camera.h"
#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/UI/Tests/UITestScene.h"

namespace uitests
{
using UICanvas = ::UI::Canvas;

class Canvas : public UIScene
{
};

TEST_F(Canvas, AnOverlayRootCoversTheScreenAtItsScaleFactor)
{
    GameObject* go = MakeUIObject("root", nullptr, Vector2f(5, 7), Vector2f(10, 10));
    UICanvas* canvas = AddCanvas(go, UICanvas::kScreenSpaceOverlay);
    canvas->SetScaleFactor(2.0f);
    Frame();
    RectTransform& rect = Rect(go);
    EXPECT_EQ(rect.GetSizeDelta(), Vector2f(160, 120));
    EXPECT_EQ(rect.GetLocalPosition(), Vector3f(160, 120, 0));
    EXPECT_EQ(rect.GetLocalScale(), Vector3f(2, 2, 2));
    EXPECT_EQ(rect.GetPivot(), Vector2f(0.5f, 0.5f));
    EXPECT_TRUE(canvas->IsRootCanvas());
}

TEST_F(Canvas, AScreenCameraRootSitsAtItsPlaneDistanceScaledToTheViewport)
{
    GameObject* cameraObject = CreateGameObjectWithTransform("camera");
    roots.push_back(cameraObject);
    auto* camera = static_cast<Camera*>(AddComponentOfClass(*cameraObject, 20));
    camera->SetFov(60);
    GameObject* go = MakeUIObject("root", nullptr);
    UICanvas* canvas = AddCanvas(go, UICanvas::kScreenSpaceCamera);
    canvas->SetWorldCamera(camera->GetInstanceID());
    canvas->SetPlaneDistance(100);
    Frame();
    ASSERT_EQ(canvas->GetRenderMode(), UICanvas::kScreenSpaceCamera);
    const float expected = float(200.0 * std::tan(3.1415927 / 6.0) / 240.0);
    EXPECT_NEAR(Rect(go).GetLocalScale().x, expected, 1e-6f);
    const Vector3f p = Rect(go).GetPosition();
    EXPECT_NEAR(p.z, 100.0f, 1e-3f);
    EXPECT_NEAR(p.x, 0.0f, 1e-3f);

    // Without its camera the canvas lays out as an overlay; its stored mode stays.
    DestroyObjectChecked(cameraObject, true);
    roots.erase(roots.begin());
    Frame();
    EXPECT_EQ(canvas->GetRenderMode(), UICanvas::kScreenSpaceOverlay);
    EXPECT_EQ(canvas->GetStoredRenderMode(), UICanvas::kScreenSpaceCamera);
    EXPECT_EQ(Rect(go).GetLocalPosition(), Vector3f(160, 120, 0));
}

TEST_F(Canvas, SettersClampAndNestedCanvasesReadTheirRoot)
{
    GameObject* rootObject = MakeUIObject("root", nullptr);
    UICanvas* root = AddCanvas(rootObject, UICanvas::kScreenSpaceOverlay);
    GameObject* childObject = MakeUIObject("child", rootObject);
    UICanvas* child = AddCanvas(childObject, -1);
    ASSERT_EQ(child->GetParentCanvas(), root);

    root->SetScaleFactor(0.0f);
    EXPECT_EQ(root->GetScaleFactor(), 0.0001f);
    root->SetScaleFactor(std::nanf(""));
    EXPECT_EQ(root->GetScaleFactor(), 0.0001f);
    root->CheckConsistency();
    EXPECT_EQ(root->GetScaleFactor(), 0.001f);
    child->SetScaleFactor(3.0f); // applies to the root
    EXPECT_EQ(root->GetScaleFactor(), 3.0f);

    root->SetSortingOrder(5);
    child->SetSortingOrder(9); // nested without override: ignored
    EXPECT_EQ(child->GetSortingOrder(), 5);
    EXPECT_EQ(child->GetStoredSortingOrder(), 0);
    EXPECT_EQ(GetCanvasManager().GetRenderOrder(*child), int32_t(GetCanvasManager().GetListedCanvases().size()));
    child->SetOverrideSorting(true);
    child->SetSortingOrder(9);
    EXPECT_EQ(child->GetSortingOrder(), 9);
    EXPECT_TRUE(GetCanvasManager().IsListed(*child));
    EXPECT_EQ(child->GetRenderMode(), UICanvas::kScreenSpaceOverlay); // the root's
    root->SetOverrideSorting(true);                                   // ignored on a root
    EXPECT_FALSE(root->GetOverrideSorting());
}

// Override sorting set while the canvas's object is inactive (a list or window set up by code
// before it shows): it has no parent yet, and the value was dropped as if it were a root, so once
// shown it drew inside its parent's batches, beneath the parent's later siblings.
TEST_F(Canvas, OverrideSortingSetWhileInactiveHoldsOnceTheCanvasIsShown)
{
    GameObject* rootObject = MakeUIObject("root", nullptr);
    UICanvas* root = AddCanvas(rootObject, UICanvas::kScreenSpaceOverlay);
    root->SetSortingOrder(5);
    GameObject* listObject = MakeUIObject("list", rootObject);
    listObject->SetActive(false);
    UICanvas* list = AddCanvas(listObject, -1);
    ASSERT_EQ(list->GetParentCanvas(), nullptr);
    list->SetOverrideSorting(true);
    list->SetSortingOrder(300);
    EXPECT_TRUE(list->GetOverrideSorting());
    listObject->SetActive(true);
    ASSERT_EQ(list->GetParentCanvas(), root);
    EXPECT_TRUE(list->GetOverrideSorting());
    EXPECT_EQ(list->GetSortingOrder(), 300);
    EXPECT_TRUE(GetCanvasManager().IsListed(*list));
    EXPECT_TRUE(root->GetNestedCanvases().empty());
    EXPECT_GT(GetCanvasManager().GetRenderOrder(*list), GetCanvasManager().GetRenderOrder(*root));
    // Cleared while hidden again, it goes back inside its parent's batches when shown.
    listObject->SetActive(false);
    list->SetOverrideSorting(false);
    listObject->SetActive(true);
    EXPECT_FALSE(GetCanvasManager().IsListed(*list));
    ASSERT_EQ(root->GetNestedCanvases().size(), 1u);
    EXPECT_EQ(list->GetSortingOrder(), 5);
}

// Objects destroyed one by one, children first, without being deactivated (as a test scene or a
// torn-down world does): the nested canvas leaves its parent's list, which the parent's own
// destruction then walked with the dead canvas still in it.
TEST_F(Canvas, ANestedCanvasDestroyedWithoutDeactivationLeavesItsParentsList)
{
    GameObject* rootObject = MakeUIObject("root", nullptr);
    UICanvas* root = AddCanvas(rootObject, UICanvas::kScreenSpaceOverlay);
    GameObject* childObject = MakeUIObject("child", rootObject);
    UICanvas* child = AddCanvas(childObject, -1);
    ASSERT_EQ(child->GetParentCanvas(), root);
    ASSERT_EQ(root->GetNestedCanvases().size(), 1u);
    roots.clear();
    for (GameObject* go : {childObject, rootObject})
    {
        for (int32_t c = go->GetComponentCount() - 1; c >= 0; --c)
        {
            Object* component = &go->GetComponentAtIndex(c);
            Object::Destroy(component);
            if (go == childObject && component == child)
            {
                EXPECT_TRUE(root->GetNestedCanvases().empty());
            }
        }
        Object::Destroy(go);
    }
}

TEST_F(Canvas, CheckConsistencyGivesAPlainTransformObjectARectTransform)
{
    GameObject* go = CreateGameObjectWithTransform("plain");
    roots.push_back(go);
    UICanvas* canvas = AddCanvas(go, UICanvas::kScreenSpaceOverlay);
    canvas->CheckConsistency();
    RectTransform* rect = go->QueryComponent<RectTransform>();
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(go->GetTransformComponent(), rect);
    Frame();
    EXPECT_EQ(rect->GetSizeDelta(), Vector2f(320, 240));
}

TEST_F(Canvas, ACanvasWhoseObjectHoldsItsCameraIsNeverMovedInFrontOfIt)
{
    GameObject* go = MakeUIObject("root", nullptr, Vector2f(3, 4));
    GameObject* cameraObject = CreateGameObjectWithTransform("camera");
    static_cast<Transform*>(cameraObject->GetTransformComponent())
        ->SetParent(static_cast<Transform*>(go->GetTransformComponent()), Transform::kLocalPositionStays);
    static_cast<Transform*>(cameraObject->GetTransformComponent())->SetLocalPosition(Vector3f(0, 0, -50));
    auto* camera = static_cast<Camera*>(AddComponentOfClass(*cameraObject, 20));
    UICanvas* canvas = AddCanvas(go, UICanvas::kScreenSpaceCamera);
    const Vector3f before = Rect(go).GetPosition();
    canvas->SetWorldCamera(camera->GetInstanceID());
    Frame();
    EXPECT_EQ(Rect(go).GetPosition(), before);
}

class CanvasManager : public UIScene
{
};

TEST_F(CanvasManager, ListedCanvasesOrderByModeDistanceOrderAndIdentifier)
{
    GameObject* cameraObject = CreateGameObjectWithTransform("camera");
    roots.push_back(cameraObject);
    auto* camera = static_cast<Camera*>(AddComponentOfClass(*cameraObject, 20));
    struct Spec
    {
        int32_t mode;
        float planeDistance;
        int16_t order;
    };
    // Listed in this order after a full sort.
    const Spec specs[] = {
        {UICanvas::kScreenSpaceOverlay, 100, -3}, {UICanvas::kScreenSpaceOverlay, 100, 0},
        {UICanvas::kScreenSpaceOverlay, 100, 0},  {UICanvas::kScreenSpaceOverlay, 100, 7},
        {UICanvas::kScreenSpaceCamera, 50, 0},    {UICanvas::kScreenSpaceCamera, 10, 99},
        {UICanvas::kWorldSpace, 100, 5},          {UICanvas::kWorldSpace, 100, -5},
    };
    std::vector<UICanvas*> made;
    for (int i = 7; i >= 0; --i)
    {
        UICanvas* canvas = AddCanvas(MakeUIObject("c", nullptr), specs[i].mode);
        canvas->SetWorldCamera(camera->GetInstanceID());
        canvas->SetPlaneDistance(specs[i].planeDistance);
        canvas->SetSortingOrder(specs[i].order);
        made.insert(made.begin(), canvas);
    }
    // The two equal overlays by instance identifier: the earlier-made (later in `specs`) first.
    std::swap(made[1], made[2]);
    if (made[1]->GetInstanceID() > made[2]->GetInstanceID())
        std::swap(made[1], made[2]);
    // World canvases tie on everything but the identifier.
    if (made[6]->GetInstanceID() > made[7]->GetInstanceID())
        std::swap(made[6], made[7]);
    ::CanvasManager& manager = GetCanvasManager();
    manager.SortCanvases();
    std::vector<UICanvas*> listed;
    for (UICanvas* c : manager.GetListedCanvases())
        if (std::find(made.begin(), made.end(), c) != made.end())
            listed.push_back(c);
    EXPECT_EQ(listed, made);
    for (size_t i = 0; i + 1 < made.size(); ++i)
    {
        EXPECT_TRUE(UI::CompareListedCanvases(made[i], made[i + 1])) << i;
        EXPECT_FALSE(UI::CompareListedCanvases(made[i + 1], made[i])) << i;
    }
}

TEST_F(CanvasManager, EqualOverlayOrdersKeepTheirInsertionOrderUntilAFullSort)
{
    UICanvas* a = AddCanvas(MakeUIObject("a", nullptr), UICanvas::kScreenSpaceOverlay);
    UICanvas* b = AddCanvas(MakeUIObject("b", nullptr), UICanvas::kScreenSpaceOverlay);
    ::CanvasManager& manager = GetCanvasManager();
    // Re-list b before a: insertion puts it after every overlay of equal order.
    manager.RemoveCanvas(*a);
    manager.AddCanvas(*a);
    EXPECT_LT(manager.GetRenderOrder(*b), manager.GetRenderOrder(*a));
    manager.SortCanvases();
    UICanvas* first = a->GetInstanceID() < b->GetInstanceID() ? a : b;
    UICanvas* second = first == a ? b : a;
    EXPECT_LT(manager.GetRenderOrder(*first), manager.GetRenderOrder(*second));
    // Re-listing puts the canvas after its equals whatever its identifier.
    manager.RemoveCanvas(*first);
    manager.AddCanvas(*first);
    EXPECT_LT(manager.GetRenderOrder(*second), manager.GetRenderOrder(*first));
}

TEST_F(CanvasManager, SortingKeysOrderLayerValueThenOrderAsUnsigned)
{
    struct Case
    {
        int32_t layer, order;
        uint32_t key;
    };
    const Case cases[] = {{0, 0, 0x80008000u}, {-1, 32767, 0x7FFFFFFFu}, {0, -32768, 0x80000000u}, {1, 0, 0x80018000u}};
    for (const Case& c : cases)
        EXPECT_EQ(UI::ComputeCanvasSortingKey(c.layer, c.order), c.key) << c.layer << " " << c.order;
    EXPECT_LT(UI::ComputeCanvasSortingKey(-1, 32767), UI::ComputeCanvasSortingKey(0, -32768));
}
} // namespace uitests
