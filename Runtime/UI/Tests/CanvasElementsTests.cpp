#include <algorithm>

#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/Callbacks/PlayerLoopCallbacks.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/UI/RectTransformUtility.h"
#include "Runtime/UI/Tests/UITestScene.h"
#include "Tests/Support/LogRecorder.h"

namespace uitests
{
using UICanvas = ::UI::Canvas;
using UIRenderer = ::UI::CanvasRenderer;

// Element collection, the frame update and the renderer's syncing, on a canvas over 320 x 240.
class CanvasElements : public UIScene
{
protected:
    void SetUp() override
    {
        UIScene::SetUp();
        rootObject = MakeUIObject("root", nullptr);
        root = AddCanvas(rootObject, UICanvas::kScreenSpaceOverlay);
        material = NewMaterial();
        quad = Quad(10, 10);
    }
    UIRenderer* Element(const char* name, GameObject* parent, float x, float y)
    {
        return AddRenderer(MakeUIObject(name, parent, Vector2f(x, y), Vector2f(10, 10)), quad, material);
    }
    uint32_t DrawnVertices(UICanvas& canvas)
    {
        uint32_t n = 0;
        for (const CanvasDrawCall& call : canvas.GetBatchData().drawCalls)
            n += call.vertexCount;
        return n;
    }
    GameObject* rootObject = nullptr;
    UICanvas* root = nullptr;
    Material* material = nullptr;
    Mesh* quad = nullptr;
};

TEST_F(CanvasElements, APopElementFollowsItsDescendantsAndCountsTwice)
{
    UIRenderer* parent = Element("parent", rootObject, 0, 0);
    parent->SetHasPopInstruction(true);
    parent->SetPopMaterialCount(1);
    parent->SetPopMaterial(material, 0);
    UIRenderer* child = Element("child", &parent->GetGameObject(), 20, 0);
    Frame();
    EXPECT_EQ(parent->GetMainSlot().elementIndex, 0);
    EXPECT_EQ(child->GetMainSlot().elementIndex, 1);
    EXPECT_EQ(parent->GetPopSlot().elementIndex, 2);
    // The pop instruction counts the renderer's geometry twice.
    EXPECT_EQ(root->VertexTotal(), 12);
    EXPECT_EQ(root->IndexTotal(), 18);
    EXPECT_EQ(DrawnVertices(*root), 12u);
}

TEST_F(CanvasElements, NestedCanvasesGetMarkersAndDepthsInDrawingOrder)
{
    UIRenderer* r0 = Element("r0", rootObject, 0, 0);
    GameObject* emptyObject = MakeUIObject("empty", rootObject);
    UICanvas* empty = AddCanvas(emptyObject, -1);
    GameObject* aObject = MakeUIObject("a", rootObject);
    UICanvas* a = AddCanvas(aObject, -1);
    UIRenderer* a0 = Element("a0", aObject, 0, 0);
    UIRenderer* r1 = Element("r1", rootObject, 30, 0);
    GameObject* bObject = MakeUIObject("b", rootObject);
    UICanvas* b = AddCanvas(bObject, -1);
    UIRenderer* b0 = Element("b0", bObject, 60, 0);
    Frame();
    ASSERT_EQ(a->GetParentCanvas(), root);
    const dynamic_array<CanvasElement>& elements = root->GetElements();
    ASSERT_EQ(elements.size(), 4u);
    EXPECT_FALSE(elements[0].nestedCanvasMarker);
    EXPECT_TRUE(elements[1].nestedCanvasMarker);
    EXPECT_FALSE(elements[2].nestedCanvasMarker);
    EXPECT_TRUE(elements[3].nestedCanvasMarker);
    // The canvas with no renderer has no marker and sorts last.
    EXPECT_EQ(empty->GetNestedOrderKey(), -1.0f);
    ASSERT_EQ(root->GetNestedCanvases().size(), 3u);
    EXPECT_EQ(root->GetNestedCanvases()[0], a);
    EXPECT_EQ(root->GetNestedCanvases()[1], b);
    EXPECT_EQ(root->GetNestedCanvases()[2], empty);
    EXPECT_EQ(r0->GetAbsoluteDepth(), 0);
    EXPECT_EQ(a0->GetAbsoluteDepth(), 1);
    EXPECT_EQ(r1->GetAbsoluteDepth(), 2);
    EXPECT_EQ(b0->GetAbsoluteDepth(), 3);
    // Markers stand in the root's commands for the nested canvases.
    int markers = 0;
    for (const CanvasDrawCommand& command : root->GetBatchData().commands)
        markers += command.nestedCanvasMarker;
    EXPECT_EQ(markers, 2);
    EXPECT_EQ(DrawnVertices(*a), 4u);
}

TEST_F(CanvasElements, ACanvasFadedToZeroSchedulesNothingButKeepsItsElements)
{
    Element("r0", rootObject, 0, 0);
    UI::CanvasGroup* group = AddGroup(rootObject, 0.0f);
    Frame();
    EXPECT_TRUE(root->GetBatchData().drawCalls.empty());
    EXPECT_EQ(root->GetElements().size(), 1u);
    group->SetAlpha(0.5f);
    root->RaiseFlags(UI::kCanvasRebuildBatches);
    Frame();
    ASSERT_EQ(root->GetBatchData().drawCalls.size(), 1u);
    EXPECT_EQ(VertexBytes(*root)[27], 128);
}

TEST_F(CanvasElements, GroupsBetweenAnElementAndItsCanvasMultiplyIntoItsAlpha)
{
    struct Case
    {
        bool innerIgnoresParents;
        bool outerEnabled;
        float expected;
    };
    const Case cases[] = {{false, true, 0.25f}, {true, true, 0.5f}, {false, false, 0.5f}};
    for (const Case& c : cases)
    {
        GameObject* outer = MakeUIObject("outer", rootObject);
        UI::CanvasGroup* outerGroup = AddGroup(outer, 0.5f);
        outerGroup->SetEnabled(c.outerEnabled);
        GameObject* inner = MakeUIObject("inner", outer);
        AddGroup(inner, 0.5f)->SetIgnoreParentGroups(c.innerIgnoresParents);
        UIRenderer* r = Element("r", inner, 0, 0);
        Frame();
        ASSERT_TRUE(r->GetMainSlot().IsAttached());
        EXPECT_FLOAT_EQ(root->GetElements()[r->GetMainSlot().elementIndex].inheritedAlpha, c.expected)
            << c.innerIgnoresParents << c.outerEnabled;
        DestroyObjectChecked(outer, true);
        Frame();
    }
}

// The renderer's own behaviour, on the same canvas.
class CanvasRenderer : public CanvasElements
{
};

TEST_F(CanvasRenderer, OneSyncWritesEveryPendingChangeIntoTheElement)
{
    UIRenderer* r = Element("r", rootObject, 5, 6);
    Frame();
    struct Case
    {
        const char* what;
        void (*change)(UIRenderer&);
        bool (*check)(const CanvasElement&);
    };
    const Case cases[] = {
        {"colour", [](UIRenderer& x) { x.SetColor(ColorRGBAf(1, 0, 0, 0.5f)); },
         [](const CanvasElement& e) { return e.color.r == 1 && e.color.g == 0 && e.color.a == 0.5f; }},
        {"clip", [](UIRenderer& x) { x.EnableRectClipping(Vector4f(1, 2, 3, 4)); },
         [](const CanvasElement& e) { return e.clipEnabled == 1 && e.clipRect.z == 3; }},
        {"cull", [](UIRenderer& x) { x.SetCull(true); }, [](const CanvasElement& e) { return e.cull == 1; }},
        {"materials", [](UIRenderer& x) { x.SetMaterial(nullptr, 0); },
         [](const CanvasElement& e) { return e.materials[0] == 0 && e.usedCount == 1; }},
        {"matrix",
         [](UIRenderer& x) {
             static_cast<RectTransform*>(x.GetGameObject().GetTransformComponent())
                 ->SetAnchoredPosition(Vector2f(50, 60));
         },
         // The root's rect is centred on its pivot: its lower-left corner is (-160, -120).
         [](const CanvasElement& e) {
             return e.matrix.GetPosition() == Vector3f(-110, -60, 0) && e.canvasBounds.m_Max.x == -100;
         }},
        {"mesh", [](UIRenderer& x) { x.SetMesh(nullptr); },
         [](const CanvasElement& e) { return e.meshData == nullptr && e.submeshes[0].indexCount == 0; }},
    };
    for (const Case& c : cases)
    {
        c.change(*r);
        EXPECT_NE(r->GetDirtyFlags() & UI::kRendererNeedsRebuild, 0) << c.what;
        Frame();
        EXPECT_EQ(r->GetDirtyFlags(), 0) << c.what;
        EXPECT_TRUE(c.check(root->GetElements()[r->GetMainSlot().elementIndex])) << c.what;
    }
    // Culled and meshless: the canvas totals follow.
    EXPECT_EQ(root->VertexTotal(), 0);
}

TEST_F(CanvasRenderer, EdgeCases)
{
    UIRenderer* r = Element("r", rootObject, 0, 0);
    EXPECT_EQ(r->GetAbsoluteDepth(), -1); // before the first collection
    Frame();
    EXPECT_EQ(r->GetAbsoluteDepth(), 0);
    // The same colour again still queues and rebuilds.
    r->SetColor(r->GetColor());
    EXPECT_EQ(GetCanvasManager().GetDirtyRendererCount(*root), 1u);
    Frame();
    EXPECT_FALSE(root->GetFlags() & UI::kCanvasRebuildBatches);
    // hasMoved holds from a transform change to the next sync.
    Rect(&r->GetGameObject()).SetAnchoredPosition(Vector2f(3, 3));
    EXPECT_TRUE(r->GetHasMoved());
    Frame();
    EXPECT_FALSE(r->GetHasMoved());
    {
        LogRecorder log;
        r->SetMaterial(material, 1);
        r->SetPopMaterial(material, 0);
        EXPECT_EQ(log.Count(kLogTypeError, "Failed setting material. Index is out of bounds."), 2u);
    }
    // Leaving the canvas: depth -1 again.
    r->GetGameObject().SetActive(false);
    Frame();
    EXPECT_EQ(r->GetAbsoluteDepth(), -1);
}

TEST_F(CanvasRenderer, AMeshOfTenSubmeshesWithTwoMaterialsDrawsTwoRecords)
{
    Mesh* mesh = Quad(10, 10);
    mesh->SetSubMeshCount(10, false);
    const uint32_t indices[6] = {0, 1, 2, 2, 3, 0};
    for (int i = 0; i < 10; ++i)
        mesh->SetIndices32(indices, 6, i, kPrimitiveTriangles, true);
    UIRenderer* r = nullptr;
    {
        LogRecorder log;
        r = AddRenderer(MakeUIObject("r", rootObject), mesh, material);
        EXPECT_EQ(log.Count(kLogTypeWarning, "has more than the 8 submeshes"), 1u);
    }
    r->SetMaterialCount(2);
    r->SetMaterial(material, 1);
    Frame();
    EXPECT_EQ(root->GetElements()[0].usedCount, 2);
    EXPECT_EQ(DrawnVertices(*root), 8u);
}

TEST_F(CanvasElements, DestroyedPartsNeverCrashTheBatches)
{
    UIRenderer* r = Element("r", rootObject, 0, 0);
    Mesh* mesh = Quad(20, 20);
    r->SetMesh(mesh);
    Frame();
    // The mesh goes: the renderer keeps the data it took.
    assets.erase(std::find(assets.begin(), assets.end(), mesh));
    DestroyObjectChecked(mesh, true);
    root->RaiseFlags(UI::kCanvasRebuildBatches);
    Frame();
    EXPECT_EQ(DrawnVertices(*root), 4u);
    // The material goes: nothing is drawn, nothing breaks.
    Material* doomed = NewMaterial();
    r->SetMaterial(doomed, 0);
    Frame();
    assets.erase(std::find(assets.begin(), assets.end(), doomed));
    DestroyObjectChecked(doomed, true);
    root->RaiseFlags(UI::kCanvasRebuildBatches);
    Frame();
    EXPECT_EQ(DrawnVertices(*root), 0u);
    r->SetMaterial(material, 0);
    // A renderer and then the canvas destroyed while their jobs run.
    for (int i = 0; i < 50; ++i)
        Element("more", rootObject, float(i), 0);
    GetCanvasManager().WillRenderCanvases();
    DestroyObjectChecked(&r->GetGameObject(), true);
    GetCanvasManager().WillRenderCanvases();
    const size_t listed = GetCanvasManager().GetListedCanvases().size();
    DestroyObjectChecked(rootObject, true);
    roots.erase(std::find(roots.begin(), roots.end(), rootObject));
    Frame();
    EXPECT_EQ(GetCanvasManager().GetListedCanvases().size(), listed - 1);
}

TEST_F(CanvasElements, ADeviceGoingAwayReleasesEveryCanvasBatchAndTheNextFrameRebuilds)
{
    Element("r0", rootObject, 0, 0);
    Frame();
    ASSERT_NE(root->GetBatchData().vertexBuffer, nullptr);
    InvokeGfxDeviceCleanupCallbacks(device);
    EXPECT_EQ(root->GetBatchData().vertexBuffer, nullptr);
    EXPECT_TRUE(root->GetBatchData().drawCalls.empty());
    Frame();
    ASSERT_NE(root->GetBatchData().vertexBuffer, nullptr);
    EXPECT_EQ(DrawnVertices(*root), 4u);
}

TEST_F(CanvasElements, TheFrameHooksAreInstalledInTheirSlots)
{
    for (int slot :
         {int(kPlayerLoopCanvasEarlyLayout), int(kPlayerLoopCanvasLateLayout), int(kPlayerLoopCanvasCameraPlacement),
          int(kPlayerLoopCanvasWillRender), int(kPlayerLoopCanvasOnscreenCameras),
          int(kPlayerLoopCanvasOffscreenCameras), int(kPlayerLoopCanvasOverlays)})
        EXPECT_NE(PlayerLoopCallbacks[slot], nullptr) << slot;
    // The early layout runs before the input update (slot 23) and lays out a new overlay root.
    GameObject* go = MakeUIObject("late", nullptr, Vector2f(0, 0), Vector2f(1, 1));
    AddCanvas(go, UICanvas::kScreenSpaceOverlay);
    PlayerLoopCallbacks[kPlayerLoopCanvasEarlyLayout]();
    EXPECT_EQ(Rect(go).GetSizeDelta(), Vector2f(320, 240));
}

class CanvasGroup : public UIScene
{
};

TEST_F(CanvasGroup, AlphaIsClampedAndOnlyAnEnabledGroupOnAnActiveObjectNotifies)
{
    GameObject* canvasObject = MakeUIObject("root", nullptr);
    AddCanvas(canvasObject, UICanvas::kScreenSpaceOverlay);
    GameObject* panel = MakeUIObject("panel", canvasObject);
    UIRenderer* r = AddRenderer(MakeUIObject("r", panel), Quad(5, 5), NewMaterial());
    UI::CanvasGroup* group = AddGroup(panel, 1.0f);
    Frame();
    group->SetAlpha(1.5f);
    EXPECT_EQ(group->GetAlpha(), 1.0f);
    EXPECT_NE(r->GetDirtyFlags() & UI::kRendererInheritedAlpha, 0); // notified although clamped to 1
    Frame();
    group->SetEnabled(false);
    Frame();
    group->SetAlpha(0.2f);
    EXPECT_EQ(r->GetDirtyFlags() & UI::kRendererInheritedAlpha, 0);
    group->SetEnabled(true);
    Frame();
    panel->SetActive(false);
    Frame();
    group->SetAlpha(0.3f);
    EXPECT_EQ(r->GetDirtyFlags() & UI::kRendererInheritedAlpha, 0);
    EXPECT_TRUE(group->GetBlocksRaycasts());
    group->CheckConsistency();
    EXPECT_EQ(group->GetAlpha(), 0.3f);
}

class RectTransformUtility : public UIScene
{
};

TEST_F(RectTransformUtility, ScreenPointsOnTheBorderAreInsideAndRectsBehindTheCameraAreNot)
{
    GameObject* go = MakeUIObject("rect", nullptr, Vector2f(10, 20), Vector2f(100, 50));
    RectTransform* rect = &Rect(go);
    struct Case
    {
        Vector2f point;
        bool inside;
    };
    const Case cases[] = {
        {{10, 20}, true}, {{110, 70}, true}, {{60, 45}, true}, {{9.9f, 30}, false}, {{60, 70.1f}, false}};
    for (const Case& c : cases)
        EXPECT_EQ(::RectTransformUtility::RectangleContainsScreenPoint(rect, c.point, nullptr), c.inside)
            << c.point.x << "," << c.point.y;
    EXPECT_FALSE(::RectTransformUtility::RectangleContainsScreenPoint(nullptr, Vector2f(0, 0), nullptr));

    GameObject* cameraObject = CreateGameObjectWithTransform("camera");
    roots.push_back(cameraObject);
    auto* camera = static_cast<Camera*>(AddComponentOfClass(*cameraObject, 20));
    Transform& t = *static_cast<Transform*>(cameraObject->GetTransformComponent());
    Rect(go).SetAnchoredPosition(Vector2f(-50, -25));
    t.SetPosition(Vector3f(0, 0, -10));
    EXPECT_TRUE(::RectTransformUtility::RectangleContainsScreenPoint(rect, Vector2f(160, 120), camera));
    t.SetPosition(Vector3f(0, 0, 10)); // the rect is behind the camera now
    EXPECT_FALSE(::RectTransformUtility::RectangleContainsScreenPoint(rect, Vector2f(160, 120), camera));
}

TEST_F(RectTransformUtility, SnappingFollowsThePixelGridOfAPixelPerfectCanvas)
{
    GameObject* canvasObject = MakeUIObject("root", nullptr);
    UICanvas* canvas = AddCanvas(canvasObject, UICanvas::kScreenSpaceOverlay);
    canvas->SetScaleFactor(2.0f);
    Frame();
    GameObject* element = MakeUIObject("e", canvasObject);
    Transform* t = static_cast<Transform*>(element->GetTransformComponent());
    const Rectf canvasRect = Rect(canvasObject).GetRect();
    const Vector3f origin = Rect(canvasObject).TransformPoint(Vector3f(canvasRect.x, canvasRect.y, 0));
    t->SetPosition(origin);
    // Pixel perfect off: unchanged.
    EXPECT_EQ(::RectTransformUtility::PixelAdjustPoint(Vector2f(10.3f, 0), t, canvas), Vector2f(10.3f, 0));
    const Rectf before = Rect(element).GetRect();
    const Rectf same = ::RectTransformUtility::PixelAdjustRect(&Rect(element), canvas);
    EXPECT_EQ(same.x, before.x);
    EXPECT_EQ(same.width, before.width);
    canvas->SetPixelPerfect(true);
    struct Case
    {
        float x, snapped;
    };
    for (const Case& c : {Case{10.3f, 10.5f}, Case{10.2f, 10.0f}, Case{-0.3f, -0.5f}})
        EXPECT_NEAR(::RectTransformUtility::PixelAdjustPoint(Vector2f(c.x, 0), t, canvas).x, c.snapped, 1e-4f) << c.x;
    EXPECT_EQ(::RectTransformUtility::PixelAdjustRect(nullptr, canvas).width, 0.0f);
    // World space never snaps.
    canvas->SetRenderMode(UICanvas::kWorldSpace);
    EXPECT_NEAR(::RectTransformUtility::PixelAdjustPoint(Vector2f(10.3f, 0), t, canvas).x, 10.3f, 1e-6f);
}

TEST_F(RectTransformUtility, AnchorsWithinTenUnitsInTheLastPlaceChangeNothing)
{
    GameObject* go = MakeUIObject("rect", nullptr);
    RectTransform& rect = Rect(go);
    rect.SetAnchorMin(Vector2f(0.25f, 0.25f));
    const float nudged = std::nextafter(std::nextafter(0.25f, 1.0f), 1.0f);
    rect.SetAnchorMin(Vector2f(nudged, 0.25f));
    EXPECT_EQ(rect.GetAnchorMin().x, 0.25f);
    rect.SetAnchorMax(Vector2f(0.75f, 0.5f));
    EXPECT_EQ(rect.GetAnchorMax(), Vector2f(0.75f, 0.5f));
}
} // namespace uitests
