#pragma once
// QuellinEngine.UI.Graphic: the base of every drawable UI element. It keeps the tint colour, the
// material and the raycast switch, tracks what is dirty, registers with its owning canvas, and in
// the rebuild pass generates its mesh into the shared VertexHelper, lets the mesh modifiers on
// its object change it and hands mesh, material and texture to its CanvasRenderer; it also
// answers the graphic raycaster's hit test and runs colour cross-fades on the renderer.
//
//     class Swatch : public Graphic
//     {
//         void OnPopulateMesh(Ref<VertexHelper> vh) override { ... append vertices ... }
//     };
//     graphic->set_color(Color(1, 0, 0, 1));        // queued; rebuilt once in the next pass
//     graphic->FadeToAlpha(0, 0.25f, true);          // renderer colour, unscaled time
#include <cstdint>

#include "ScriptAPI/Color.h"
#include "ScriptAPI/Events/EventAction.h"
#include "ScriptAPI/Rect.h"
#include "ScriptAPI/Vector2.h"
#include "ScriptUI/Core/CanvasRebuildRegistry.h"
#include "ScriptUI/Core/MaterialModifiers.h"
#include "ScriptUI/Core/Tweens.h"
#include "ScriptUI/EventSystems/UIComponentBase.h"

namespace QuellinEngine
{
class Camera;
class Canvas;
class CanvasRenderer;
class Material;
class Mesh;
class RectTransform;
class Texture;
class Texture2D;
struct UIVertex;
} // namespace QuellinEngine

namespace QuellinEngine::UI
{
class VertexHelper;

class Graphic : public EventSystems::UIComponentBase, public ICanvasRebuildable
{
    SCRIPT_CLASS(Graphic, EventSystems::UIComponentBase);

public:
    using Listener = Events::EventAction;
    using ListenerList = System::Collections::Generic::List<Ref<Listener>>;

    struct Statics
    {
        Ref<Material> s_DefaultUI;
        Ref<Texture2D> s_WhiteTexture;
        Ref<Mesh> s_Mesh;
        Ref<VertexHelper> s_VertexHelper;
    };
    static Statics& S();

    // The name the shared work mesh carries.
    static constexpr const char* kWorkMeshName = "Shared UI Mesh";

    void ctor();

    virtual Color get_color() { return m_Color; }
    virtual void set_color(Color value);
    virtual bool get_receivesRaycasts() { return m_RaycastTarget; }
    virtual void set_receivesRaycasts(bool value) { m_RaycastTarget = value; }

    virtual void MarkAllDirty();
    virtual void MarkLayoutDirty();
    virtual void MarkGeometryDirty();
    virtual void MarkMaterialDirty();

    virtual Ref<Material> get_fallbackMaterial();
    virtual Ref<Material> get_material();
    virtual void set_material(Ref<Material> value);
    virtual Ref<Material> get_renderMaterial();
    virtual Ref<Texture> get_textureForRendering();

    void Rebuild(CanvasRebuildStage update) override;
    void LayoutRebuildDone() override {}
    void GraphicRebuildDone() override {}
    Ref<Transform> get_transform() override { return Component::get_transform(); }
    bool WasDestroyed() override { return UIComponentBase::WasDestroyed(); }

    virtual void UploadMaterial();
    virtual void UploadGeometry();
    // Obsolete hooks of older mesh code, kept for derived graphics that still override them.
    virtual void OnFillVBO(Ref<System::Collections::Generic::List<UIVertex>> vbo) {}
    virtual void OnPopulateMesh(Ref<Mesh> m);
    virtual void OnPopulateMesh(Ref<VertexHelper> vh);
    virtual void SnapToNativeSize() {}
    virtual bool IsRaycastHit(Vector2 sp, Ref<Camera> eventCamera);
    virtual void FadeToColor(Color targetColor, float duration, bool ignoreTimeScale, bool useAlpha);
    virtual void FadeToColor(Color targetColor, float duration, bool ignoreTimeScale, bool useAlpha, bool useRGB);
    virtual void FadeToAlpha(float alpha, float duration, bool ignoreTimeScale);

    void OnEnable() override;
    void OnDisable() override;
    void OnRectTransformDimensionsChange() override;
    void OnBeforeTransformParentChanged() override;
    void OnTransformParentChanged() override;
    void OnDidApplyAnimationProperties() override;
    void OnCanvasHierarchyChanged() override;

    Ref<RectTransform> get_rectTransform();
    Ref<CanvasRenderer> get_canvasRenderer();
    Ref<Canvas> get_owningCanvas();
    // The renderer's absolute depth; -1 while no canvas has drawn the element.
    int32_t get_renderDepth();
    bool get_geometryDirty() { return m_VertsDirty; }
    bool get_materialDirty() { return m_MaterialDirty; }

    void AddLayoutDirtyListener(Ref<Listener> action) { AddListener(m_OnDirtyLayoutCallback, action); }
    void RemoveLayoutDirtyListener(Ref<Listener> action) { RemoveListener(m_OnDirtyLayoutCallback, action); }
    void AddGeometryDirtyListener(Ref<Listener> action) { AddListener(m_OnDirtyVertsCallback, action); }
    void RemoveGeometryDirtyListener(Ref<Listener> action) { RemoveListener(m_OnDirtyVertsCallback, action); }
    void AddMaterialDirtyListener(Ref<Listener> action) { AddListener(m_OnDirtyMaterialCallback, action); }
    void RemoveMaterialDirtyListener(Ref<Listener> action) { RemoveListener(m_OnDirtyMaterialCallback, action); }

    // The rect, snapped to pixels on a pixel-perfect screen-space canvas.
    Rect GetPixelSnappedRect();
    Vector2 SnapPointToPixels(Vector2 point);
    static Color BlackWithAlpha(float alpha) { return Color(0, 0, 0, alpha); }

    static Ref<Material> get_defaultGraphicMaterial();
    static Ref<Mesh> get_sharedWorkMesh();
    static Ref<VertexHelper> get_sharedVertexHelper();
    static Ref<Texture2D> get_whiteTexture() { return S().s_WhiteTexture; }

    // The colour cross-fade runner (bound to this graphic).
    Ref<TweenCoroutineRunner<ColorTween>> get_colorTweenRunner() { return m_ColorTweenRunner; }

protected:
    bool get_legacyMeshPath() { return m_UseLegacyMeshGeneration; }
    void set_legacyMeshPath(bool value) { m_UseLegacyMeshGeneration = value; }

    Ref<Material> m_Material;
    Color m_Color;
    bool m_RaycastTarget;

private:
    friend struct scriptrt::Reflect<Graphic>;
    static void AddListener(Ref<ListenerList>& list, Ref<Listener> action);
    static void RemoveListener(Ref<ListenerList>& list, Ref<Listener> action);
    static void Fire(const Ref<ListenerList>& list);
    void FindOwningCanvas();
    void GenerateMesh();
    void GenerateMeshLegacy();
    bool SnapsToPixels(const Ref<Canvas>& canvas);

    Ref<RectTransform> m_RectTransform;
    Ref<CanvasRenderer> m_CanvasRender;
    Ref<Canvas> m_Canvas;
    bool m_VertsDirty;
    bool m_MaterialDirty;
    Ref<ListenerList> m_OnDirtyLayoutCallback;
    Ref<ListenerList> m_OnDirtyVertsCallback;
    Ref<ListenerList> m_OnDirtyMaterialCallback;
    Ref<TweenCoroutineRunner<ColorTween>> m_ColorTweenRunner;
    bool m_UseLegacyMeshGeneration;
};
} // namespace QuellinEngine::UI
