#include "ScriptUI/Core/ClippableGraphic.h"

#include "ScriptAPI/Canvas.h"
#include "ScriptAPI/CanvasRenderer.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Material.h"
#include "ScriptAPI/RectTransform.h"
#include "ScriptAPI/SerializeField.h"
#include "ScriptAPI/Transform.h"
#include "ScriptUI/Core/Mask.h"
#include "ScriptUI/Core/RectMask2D.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine::UI
{
void ClippableGraphic::ctor()
{
    // Set before the graphic part, which may already ask for the material.
    m_ShouldRecalculateStencil = true;
    m_Maskable = true;
    m_OnCullStateChanged = CullStateChangedEvent::New();
    m_Corners = scriptrt::Array<Vector3>::New(4);
    Graphic::ctor();
}

void ClippableGraphic::set_maskable(bool value)
{
    if (value == m_Maskable)
        return;
    m_Maskable = value;
    m_ShouldRecalculateStencil = true;
    MarkMaterialDirty();
}

Ref<Material> ClippableGraphic::ModifyMaterial(Ref<Material> baseMaterial)
{
    if (m_ShouldRecalculateStencil)
    {
        Ref<Transform> sortRoot = MaskHierarchy::FindSortRootCanvas(get_transform());
        m_StencilValue = m_Maskable ? MaskHierarchy::CountStencilDepth(get_transform(), sortRoot) : 0;
        m_ShouldRecalculateStencil = false;
    }
    Ref<Mask> ownMask = GetComponent<Mask>();
    if (m_StencilValue <= 0)
        return baseMaterial;
    if (ownMask.object() != nullptr && ownMask->IsActive())
        return baseMaterial;
    const int32_t bits = (1 << m_StencilValue) - 1;
    Ref<Material> masked = StencilMaterialCache::Add(baseMaterial, bits, StencilOp::Keep, CompareFunction::Equal,
                                                     ColorWriteMask::All, bits, 0);
    StencilMaterialCache::Remove(m_MaskMaterial);
    m_MaskMaterial = masked;
    return m_MaskMaterial;
}

Rect ClippableGraphic::get_outerCanvasRect()
{
    Ref<RectTransform> rect = get_rectTransform();
    rect->GetWorldCorners(m_Corners);
    Ref<Canvas> canvas = get_owningCanvas();
    if (canvas.object() != nullptr)
    {
        Ref<Transform> root = canvas->get_rootCanvas()->get_transform();
        for (int32_t i = 0; i < 4; ++i)
            (*m_Corners)[i] = root->InverseTransformPoint((*m_Corners)[i]);
    }
    const Vector3 c0 = (*m_Corners)[0], c2 = (*m_Corners)[2];
    return Rect(c0.x, c0.y, c2.x - c0.x, c2.y - c0.y);
}

void ClippableGraphic::Cull(Rect clipRect, bool validRect)
{
    Ref<CanvasRenderer> renderer = get_canvasRenderer();
    if (renderer.object() == nullptr || !renderer->get_hasMoved())
        return;
    const bool cull = !validRect || !clipRect.Overlaps(get_outerCanvasRect(), true);
    RefreshCull(cull);
}

void ClippableGraphic::RefreshCull(bool cull)
{
    Ref<CanvasRenderer> renderer = get_canvasRenderer();
    if (renderer.object() == nullptr)
        return;
    const bool was = renderer->get_cull();
    renderer->set_cull(cull);
    if (was == cull)
        return;
    if (m_OnCullStateChanged.object() != nullptr)
        m_OnCullStateChanged->Invoke(cull);
    MarkGeometryDirty();
}

void ClippableGraphic::ReceiveClipRect(Rect clipRect, bool validRect)
{
    Ref<CanvasRenderer> renderer = get_canvasRenderer();
    if (renderer.object() == nullptr)
        return;
    if (validRect)
        renderer->EnableRectClipping(clipRect);
    else
        renderer->DisableRectClipping();
}

void ClippableGraphic::RefreshClipping()
{
    RefreshClipParent();
}

void ClippableGraphic::RefreshMasking()
{
    m_ShouldRecalculateStencil = true;
    MarkMaterialDirty();
}

void ClippableGraphic::RefreshClipParent()
{
    Ref<RectMask2D> newParent =
        m_Maskable && IsActive() ? MaskHierarchy::FindClipperFor(Ref<IRectClippable>(this)) : Ref<RectMask2D>();
    const bool newActive = newParent.object() != nullptr && newParent->IsActive();
    if (m_ParentMask.object() != nullptr && (newParent.object() != m_ParentMask.object() || !newActive))
    {
        m_ParentMask->DetachClippable(Ref<IRectClippable>(this));
        RefreshCull(false);
    }
    if (newActive)
        newParent->AttachClippable(Ref<IRectClippable>(this));
    m_ParentMask = newParent;
}

void ClippableGraphic::OnEnable()
{
    Graphic::OnEnable();
    m_ShouldRecalculateStencil = true;
    RefreshClipParent();
    MarkMaterialDirty();
    if (GetComponent<Mask>().object() != nullptr)
        MaskHierarchy::NotifyStencilChange(Ref<Component>(this));
}

void ClippableGraphic::OnDisable()
{
    Graphic::OnDisable();
    m_ShouldRecalculateStencil = true;
    MarkMaterialDirty();
    RefreshClipParent();
    StencilMaterialCache::Remove(m_MaskMaterial);
    m_MaskMaterial = nullptr;
    if (GetComponent<Mask>().object() != nullptr)
        MaskHierarchy::NotifyStencilChange(Ref<Component>(this));
}

void ClippableGraphic::OnTransformParentChanged()
{
    Graphic::OnTransformParentChanged();
    if (!get_isActiveAndEnabled())
        return;
    m_ShouldRecalculateStencil = true;
    RefreshClipParent();
    MarkMaterialDirty();
}

void ClippableGraphic::OnCanvasHierarchyChanged()
{
    Graphic::OnCanvasHierarchyChanged();
    if (!get_isActiveAndEnabled())
        return;
    m_ShouldRecalculateStencil = true;
    RefreshClipParent();
    MarkMaterialDirty();
}
} // namespace QuellinEngine::UI

SCRIPT_REFLECT(QuellinEngine::UI::IStencilMaskable, "QuellinEngine.UI", SCRIPT_METHOD(RefreshMasking));
SCRIPT_REFLECT(QuellinEngine::UI::IRectClippable, "QuellinEngine.UI", SCRIPT_PROPERTY(gameObject),
               SCRIPT_METHOD(RefreshClipping), SCRIPT_PROPERTY(rectTransform), SCRIPT_METHOD(Cull),
               SCRIPT_METHOD(ReceiveClipRect));
SCRIPT_REFLECT(QuellinEngine::UI::ClippableGraphic, "QuellinEngine.UI",
               SCRIPT_PRIVATE_FIELD(m_ShouldRecalculateStencil, SCRIPT_NONSERIALIZED),
               SCRIPT_PRIVATE_FIELD(m_MaskMaterial, SCRIPT_NONSERIALIZED),
               SCRIPT_PRIVATE_FIELD(m_ParentMask, SCRIPT_NONSERIALIZED),
               SCRIPT_PRIVATE_FIELD(m_Maskable, SCRIPT_NONSERIALIZED),
               SCRIPT_PRIVATE_FIELD(m_OnCullStateChanged, SCRIPT_ATTR(QuellinEngine::SerializeField)),
               SCRIPT_PRIVATE_FIELD(m_StencilValue, SCRIPT_NONSERIALIZED),
               SCRIPT_PRIVATE_FIELD(m_Corners, SCRIPT_NONSERIALIZED),
               SCRIPT_IMPLEMENTS(QuellinEngine::UI::IStencilMaskable),
               SCRIPT_IMPLEMENTS(QuellinEngine::UI::IRectClippable),
               SCRIPT_IMPLEMENTS(QuellinEngine::UI::IRenderMaterialModifier), SCRIPT_PROPERTY(maskable),
               SCRIPT_PROPERTY(cullStateChanged), SCRIPT_METHOD(ModifyMaterial), SCRIPT_METHOD(Cull),
               SCRIPT_METHOD(ReceiveClipRect), SCRIPT_METHOD(RefreshClipping), SCRIPT_METHOD(RefreshMasking));
