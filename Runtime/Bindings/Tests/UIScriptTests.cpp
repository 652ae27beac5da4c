// QuellinEngine.Canvas, CanvasGroup and CanvasRenderer as script code sees them: the stream
// conversions between UI vertex lists and vertex streams (with their checks), the sorting order's
// 16 bits, the root's values read through a nested canvas, the raycast filter answer and the
// will-render event raised by the canvas manager.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/Bindings/Tests/BindingsTestEnvironment.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasManager.h"
#include "ScriptAPI/Canvas.h"
#include "ScriptAPI/CanvasGroup.h"
#include "ScriptAPI/CanvasRenderer.h"
#include "scriptrt/Delegate.h"

using scriptrt::Ref;
using ScriptCanvas = QuellinEngine::Canvas;
using QuellinEngine::CanvasRenderer;
using QuellinEngine::Color32;
using QuellinEngine::UIVertex;
using QuellinEngine::Vector2;
using QuellinEngine::Vector3;
using QuellinEngine::Vector4;
using System::Collections::Generic::List;

namespace
{
template<class T>
Ref<List<T>> NewList()
{
    return List<T>::New();
}

UIVertex Vertex(float x)
{
    UIVertex v{};
    v.position = Vector3(x, x + 1, 0);
    v.normal = Vector3(0, 0, -1);
    v.color = Color32(uint8_t(x), 2, 3, 4);
    v.uv0 = Vector2(x, 0);
    v.uv1 = Vector2(0, x);
    v.tangent = Vector4(1, 0, 0, -1);
    return v;
}

struct Streams
{
    Ref<List<Vector3>> positions = NewList<Vector3>();
    Ref<List<Color32>> colors = NewList<Color32>();
    Ref<List<Vector2>> uv0s = NewList<Vector2>();
    Ref<List<Vector2>> uv1s = NewList<Vector2>();
    Ref<List<Vector3>> normals = NewList<Vector3>();
    Ref<List<Vector4>> tangents = NewList<Vector4>();
    Ref<List<int32_t>> indices = NewList<int32_t>();
};

int s_WillRender = 0;
} // namespace

TEST(UIScript, SplittingAndCreatingStreamsFollowTheLists)
{
    Ref<List<UIVertex>> verts = NewList<UIVertex>();
    Streams s;
    for (float x : {10.0f, 20.0f, 30.0f})
        verts->Add(Vertex(x));
    CanvasRenderer::SplitUIVertexStreams(verts, s.positions, s.colors, s.uv0s, s.uv1s, s.normals, s.tangents,
                                         s.indices);
    ASSERT_EQ(s.positions->get_Count(), 3);
    EXPECT_EQ(s.positions->get_Item(2).x, 30.0f);
    EXPECT_EQ(s.colors->get_Item(1).r, 20);
    EXPECT_EQ(s.uv1s->get_Item(0).y, 10.0f);
    EXPECT_EQ(s.indices->get_Item(2), 2);

    // Indices [2, 0]: the third vertex and the first.
    s.indices->Clear();
    s.indices->Add(2);
    s.indices->Add(0);
    Ref<List<UIVertex>> built = NewList<UIVertex>();
    CanvasRenderer::CreateUIVertexStream(built, s.positions, s.colors, s.uv0s, s.uv1s, s.normals, s.tangents,
                                         s.indices);
    ASSERT_EQ(built->get_Count(), 2);
    EXPECT_EQ(built->get_Item(0).position.x, 30.0f);
    EXPECT_EQ(built->get_Item(1).position.x, 10.0f);

    // An empty split keeps the arrays and still counts a change.
    verts->Clear();
    const int32_t capacity = s.positions->get_Capacity();
    CanvasRenderer::AddUIVertexStream(verts, s.positions, s.colors, s.uv0s, s.uv1s, s.normals, s.tangents);
    EXPECT_EQ(s.positions->get_Count(), 0);
    EXPECT_EQ(s.positions->get_Capacity(), capacity);
}

TEST(UIScript, StreamIndicesOutsideTheListsRaiseAndWriteNothing)
{
    Ref<List<UIVertex>> verts = NewList<UIVertex>();
    verts->Add(Vertex(1));
    Streams s;
    CanvasRenderer::AddUIVertexStream(verts, s.positions, s.colors, s.uv0s, s.uv1s, s.normals, s.tangents);
    for (int32_t bad : {-1, 1, 7})
    {
        s.indices->Clear();
        s.indices->Add(0);
        s.indices->Add(bad);
        Ref<List<UIVertex>> out = NewList<UIVertex>();
        out->Add(Vertex(5));
        EXPECT_EQ(RaisedBy([&] {
                      CanvasRenderer::CreateUIVertexStream(out, s.positions, s.colors, s.uv0s, s.uv1s, s.normals,
                                                           s.tangents, s.indices);
                  }).rfind("System.ArgumentOutOfRangeException", 0),
                  0u)
            << bad;
        ASSERT_EQ(out->get_Count(), 1) << bad;
        EXPECT_EQ(out->get_Item(0).position.x, 5.0f) << bad;
    }
}

TEST(UIScript, CanvasPropertiesReachTheRootAndTheEventRunsOncePerFrame)
{
    GameObject& rootObject = MakeGameObject("root");
    AddComponentByClassName(rootObject, "RectTransform", nullptr);
    auto* root = static_cast<UI::Canvas*>(AddComponentOfClass(rootObject, 223));
    GameObject& childObject = MakeGameObject("child");
    AddComponentByClassName(childObject, "RectTransform", nullptr);
    static_cast<Transform*>(childObject.GetTransformComponent())
        ->SetParent(static_cast<Transform*>(rootObject.GetTransformComponent()), Transform::kLocalPositionStays);
    auto* child = static_cast<UI::Canvas*>(AddComponentOfClass(childObject, 223));
    Ref<ScriptCanvas> scriptRoot(static_cast<ScriptCanvas*>(WrapperOf(root)));
    Ref<ScriptCanvas> scriptChild(static_cast<ScriptCanvas*>(WrapperOf(child)));

    scriptRoot->set_sortingOrder(40000);
    EXPECT_EQ(scriptRoot->get_sortingOrder(), -25536);
    EXPECT_EQ(scriptChild->get_sortingOrder(), -25536);
    scriptChild->set_scaleFactor(2.5f);
    EXPECT_EQ(scriptChild->get_scaleFactor(), 2.5f);
    EXPECT_EQ(scriptRoot->get_scaleFactor(), 2.5f);
    EXPECT_FALSE(scriptChild->get_isRootCanvas());
    EXPECT_EQ(scriptChild->get_rootCanvas().get(), scriptRoot.get());
    EXPECT_EQ(scriptChild->get_renderOrder(), int32_t(GetCanvasManager().GetListedCanvases().size()));

    s_WillRender = 0;
    Ref<ScriptCanvas::WillRenderCanvases> handler = scriptrt::Lambda([] { ++s_WillRender; });
    ScriptCanvas::add_willRenderCanvases(handler);
    GetCanvasManager().WillRenderCanvases();
    EXPECT_EQ(s_WillRender, 1);
    ScriptCanvas::ForceUpdateCanvases();
    EXPECT_EQ(s_WillRender, 2);
    ScriptCanvas::remove_willRenderCanvases(handler);
    GetCanvasManager().WillRenderCanvases();
    EXPECT_EQ(s_WillRender, 2);
    DestroyGameObject(rootObject);
}

TEST(UIScript, ACanvasGroupAnswersTheRaycastFilterWithItsBlockingSwitch)
{
    GameObject& go = MakeGameObject("group");
    Component* group = AddComponentOfClass(go, 225);
    Ref<QuellinEngine::CanvasGroup> script(static_cast<QuellinEngine::CanvasGroup*>(WrapperOf(group)));
    EXPECT_TRUE(script->AcceptsRaycast(Vector2(0, 0), nullptr));
    script->set_blocksRaycasts(false);
    EXPECT_FALSE(script->AcceptsRaycastAt(Vector2(5, 5), nullptr));
    script->set_alpha(-3.0f);
    EXPECT_EQ(script->get_alpha(), 0.0f);
    DestroyGameObject(go);
}
