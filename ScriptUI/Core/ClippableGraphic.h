#pragma once
// QuellinEngine.UI.ClippableGraphic: the graphic that takes part in masking. Under stencil masks
// it renders with a stencil-testing copy of its material from the StencilMaterialCache (drawn
// only inside every enclosing mask); under a RectMask2D it is one of the mask's clip targets,
// receives the clip rectangle on its renderer and culls itself when wholly outside. Images, raw
// images and texts derive from it.
//
//     graphic->set_maskable(false);                         // masks and rect masks leave it alone
//     graphic->get_cullStateChanged()->AddListener(cb);     // told each time its cull flag flips
#include <cstdint>

#include "ScriptAPI/Events/PersistentEvent.h"
#include "ScriptAPI/Rect.h"
#include "ScriptAPI/Vector3.h"
#include "ScriptUI/Core/Graphic.h"

namespace QuellinEngine
{
class GameObject;
}

namespace QuellinEngine::UI
{
class RectMask2D;

// Told by masks when a mask above is enabled or disabled.
class IStencilMaskable : public scriptrt::Interface
{
    SCRIPT_INTERFACE(IStencilMaskable);

public:
    virtual void RefreshMasking() = 0;
};

// What a rect mask needs of the elements it clips.
class IRectClippable : public scriptrt::Interface
{
    SCRIPT_INTERFACE(IRectClippable);

public:
    virtual Ref<GameObject> get_gameObject() = 0;
    virtual void RefreshClipping() = 0;
    virtual Ref<RectTransform> get_rectTransform() = 0;
    virtual void Cull(Rect clipRect, bool validRect) = 0;
    virtual void ReceiveClipRect(Rect clipRect, bool validRect) = 0;
};

// Raised with the renderer's new cull flag (the engine's one-argument persistent event).
using CullStateChangedEvent = Events::PersistentEvent1<bool>;

class ClippableGraphic : public Graphic, public IStencilMaskable, public IRectClippable, public IRenderMaterialModifier
{
    SCRIPT_CLASS(ClippableGraphic, Graphic);

public:
    void ctor();

    bool get_maskable() { return m_Maskable; }
    void set_maskable(bool value);
    Ref<CullStateChangedEvent> get_cullStateChanged() { return m_OnCullStateChanged; }
    void set_cullStateChanged(Ref<CullStateChangedEvent> value) { m_OnCullStateChanged = value; }

    Ref<Material> ModifyMaterial(Ref<Material> baseMaterial) override;
    void Cull(Rect clipRect, bool validRect) override;
    void ReceiveClipRect(Rect clipRect, bool validRect) override;
    void RefreshClipping() override;
    void RefreshMasking() override;
    Ref<GameObject> get_gameObject() override { return Component::get_gameObject(); }
    Ref<RectTransform> get_rectTransform() override { return Graphic::get_rectTransform(); }

    void OnEnable() override;
    void OnDisable() override;
    void OnTransformParentChanged() override;
    void OnCanvasHierarchyChanged() override;

    // The cached stencil depth and the rect mask this graphic is registered with.
    int32_t get_stencilLevel() { return m_StencilValue; }
    Ref<RectMask2D> get_parentRectMask() { return m_ParentMask; }
    Ref<Material> get_stencilMaterial() { return m_MaskMaterial; }

protected:
    bool m_ShouldRecalculateStencil;
    Ref<Material> m_MaskMaterial;
    Ref<RectMask2D> m_ParentMask;
    bool m_Maskable;
    Ref<CullStateChangedEvent> m_OnCullStateChanged;
    int32_t m_StencilValue;
    Ref<scriptrt::Array<Vector3>> m_Corners;

private:
    friend struct scriptrt::Reflect<ClippableGraphic>;
    Rect get_outerCanvasRect();
    void RefreshCull(bool cull);
    void RefreshClipParent();
};
} // namespace QuellinEngine::UI
