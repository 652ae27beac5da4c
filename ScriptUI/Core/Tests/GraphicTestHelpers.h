#pragma once
// Shared fixtures of the graphic, mask and raw image tests: a canvas on an overlay, graphics
// under it, and a test graphic that records its uploads and can emit any number of vertices.
#include <string>

#include "ScriptAPI/Canvas.h"
#include "ScriptAPI/CanvasGroup.h"
#include "ScriptAPI/CanvasRenderer.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/RectTransform.h"
#include "ScriptUI/Core/ClippableGraphic.h"
#include "ScriptUI/Core/Tests/UITestWorld.h"
#include "ScriptUI/Core/VertexHelper.h"

namespace UITests
{
// A plain graphic: the default quad (or `extraVertices` loose vertices) on either mesh path.
class TestGraphic : public QuellinEngine::UI::Graphic
{
    SCRIPT_CLASS(TestGraphic, QuellinEngine::UI::Graphic);

public:
    void ctor() { Graphic::ctor(); }
    void UseVertexHelper(bool on) { set_legacyMeshPath(!on); }
    void OnPopulateMesh(Ref<QuellinEngine::UI::VertexHelper> vh) override;
    using Graphic::OnPopulateMesh;
    void UploadGeometry() override
    {
        ++geometryUploads;
        Graphic::UploadGeometry();
    }
    void UploadMaterial() override
    {
        ++materialUploads;
        Graphic::UploadMaterial();
    }

    int32_t extraVertices;
    int32_t geometryUploads;
    int32_t materialUploads;
};

// A clippable graphic drawing the default quad through the vertex helper.
class TestClippable : public QuellinEngine::UI::ClippableGraphic
{
    SCRIPT_CLASS(TestClippable, QuellinEngine::UI::ClippableGraphic);

public:
    void ctor()
    {
        ClippableGraphic::ctor();
        set_legacyMeshPath(false);
    }
};

// What the native renderer holds, which the script side does not read back.
struct NativeRendererState
{
    bool cull;
    bool popInstruction;
    int32_t popMaterialCount;
    float boundsMaxY; // of the mesh it was last given
};
NativeRendererState NativeState(const Ref<QuellinEngine::CanvasRenderer>& renderer);
void SetIgnoreParentGroups(const Ref<QuellinEngine::CanvasGroup>& group, bool value);
// A copy of the canvas material carrying the six stencil settings, as the UI shaders' materials do
// (the tests' built-in shader has none of them).
Ref<QuellinEngine::Material> StencilReadyMaterial(const char* name = "UI test material");

class GraphicWorldTest : public UIWorldTest
{
protected:
    void SetUp() override;
    // A root overlay canvas of 400 x 300.
    Ref<QuellinEngine::Canvas> MakeCanvas(const char* name = "Canvas");
    // A child with a canvas renderer and a component T, `w` × `h` at the parent's centre.
    template<class T>
    Ref<T> Add(const char* name, Ref<QuellinEngine::Transform> parent, float w = 100, float h = 50)
    {
        Ref<QuellinEngine::RectTransform> rect = MakeRect(name, parent, w, h);
        rect->get_gameObject()->template AddComponent<QuellinEngine::CanvasRenderer>();
        return rect->get_gameObject()->template AddComponent<T>();
    }
    void Pass() { QuellinEngine::Canvas::ForceUpdateCanvases(); }
};
} // namespace UITests
