#include "ScriptUI/Core/RectMask2D.h"

#include "ScriptAPI/Camera.h"
#include "ScriptAPI/Canvas.h"
#include "ScriptAPI/ComponentAttributes.h"
#include "ScriptAPI/DisallowMultipleComponent.h"
#include "ScriptAPI/RectTransform.h"
#include "ScriptAPI/RectTransformUtility.h"
#include "ScriptAPI/RequireComponent.h"
#include "ScriptAPI/Transform.h"
#include "ScriptUI/Core/ClippableGraphic.h"
#include "ScriptUI/Core/Mask.h"
#include "ScriptUI/Core/RecyclePool.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

namespace QuellinEngine::UI
{
void CanvasRectCalculator::ctor()
{
    m_WorldCorners = scriptrt::Array<Vector3>::New(4);
    m_CanvasCorners = scriptrt::Array<Vector3>::New(4);
}

Rect CanvasRectCalculator::ComputeCanvasRect(Ref<RectTransform> t, Ref<Canvas> c)
{
    if (c.object() == nullptr || t.object() == nullptr)
        return Rect(0, 0, 0, 0);
    t->GetWorldCorners(m_WorldCorners);
    Ref<Transform> canvasTransform = c->GetComponent<Transform>();
    for (int32_t i = 0; i < 4; ++i)
        (*m_CanvasCorners)[i] = canvasTransform->InverseTransformPoint((*m_WorldCorners)[i]);
    const Vector3 c0 = (*m_CanvasCorners)[0], c2 = (*m_CanvasCorners)[2];
    return Rect(c0.x, c0.y, c2.x - c0.x, c2.y - c0.y);
}

void RectMask2D::ctor()
{
    rectCalculator = scriptrt::Make<CanvasRectCalculator>();
    clippedElements = OrderedHashList<Ref<IRectClippable>>::New();
    clipChain = MaskList::New();
}

Ref<RectTransform> RectMask2D::get_rectTransform()
{
    if (m_RectTransform.object() == nullptr)
        m_RectTransform = GetComponent<RectTransform>();
    return m_RectTransform;
}

Rect RectMask2D::get_canvasSpaceRect()
{
    Ref<System::Collections::Generic::List<Ref<Canvas>>> canvases = SharedListPool<Ref<Canvas>>::Acquire();
    GetComponentsInParent<Canvas>(false, canvases);
    Ref<Canvas> outermost = canvases->get_Count() > 0 ? canvases->get_Item(canvases->get_Count() - 1) : nullptr;
    SharedListPool<Ref<Canvas>>::Recycle(canvases);
    return rectCalculator->ComputeCanvasRect(get_rectTransform(), outermost);
}

void RectMask2D::AttachClippable(Ref<IRectClippable> clippable)
{
    if (clippable.object() == nullptr)
        return;
    clipListStale = true;
    clippedElements->AddIfAbsent(clippable);
    pushPending = true;
}

void RectMask2D::DetachClippable(Ref<IRectClippable> clippable)
{
    if (clippable.object() == nullptr)
        return;
    clipListStale = true;
    clippable->ReceiveClipRect(Rect(0, 0, 0, 0), false);
    clippedElements->Remove(clippable);
    pushPending = true;
}

bool RectMask2D::AcceptsRaycastAt(Vector2 sp, Ref<Camera> eventCamera)
{
    if (!get_isActiveAndEnabled())
        return true;
    return RectTransformUtility::RectangleContainsScreenPoint(get_rectTransform(), sp, eventCamera);
}

void RectMask2D::ApplyClipping()
{
    if (clipListStale)
    {
        MaskHierarchy::CollectEnclosingRectMasks(Ref<RectMask2D>(this), clipChain);
        clipListStale = false;
    }
    bool valid = false;
    const Rect clip = ClipRectMath::FindCombinedClipRect(clipChain, valid);
    const bool changed = clip.m_XMin != pushedClipRect.m_XMin || clip.m_YMin != pushedClipRect.m_YMin ||
                         clip.m_Width != pushedClipRect.m_Width || clip.m_Height != pushedClipRect.m_Height;
    // Once a target came or went the push is repeated every pass (pushPending stays set).
    if (changed || pushPending)
    {
        for (int32_t i = 0; i < clippedElements->get_Count(); ++i)
            clippedElements->Get(i)->ReceiveClipRect(clip, valid);
        pushedClipRect = clip;
        pushedClipValid = valid;
    }
    for (int32_t i = 0; i < clippedElements->get_Count(); ++i)
        clippedElements->Get(i)->Cull(pushedClipRect, pushedClipValid);
}

void RectMask2D::OnEnable()
{
    UIComponentBase::OnEnable();
    clipListStale = true;
    RectClipperRegistry::AddClipper(Ref<IRectClipper>(this));
    MaskHierarchy::NotifyRectMaskStateChanged(Ref<Component>(this));
}

void RectMask2D::OnDisable()
{
    UIComponentBase::OnDisable();
    clippedElements->Clear();
    clipChain->Clear();
    RectClipperRegistry::RemoveClipper(Ref<IRectClipper>(this));
    MaskHierarchy::NotifyRectMaskStateChanged(Ref<Component>(this));
}

void RectMask2D::OnTransformParentChanged()
{
    UIComponentBase::OnTransformParentChanged();
    clipListStale = true;
}

void RectMask2D::OnCanvasHierarchyChanged()
{
    UIComponentBase::OnCanvasHierarchyChanged();
    clipListStale = true;
}
} // namespace QuellinEngine::UI

SCRIPT_REFLECT(QuellinEngine::UI::CanvasRectCalculator, "QuellinEngine.UI", SCRIPT_PRIVATE_FIELD(m_WorldCorners),
               SCRIPT_PRIVATE_FIELD(m_CanvasCorners), SCRIPT_METHOD(ComputeCanvasRect));
SCRIPT_REFLECT(QuellinEngine::UI::RectMask2D, "QuellinEngine.UI", SCRIPT_PRIVATE_FIELD(rectCalculator),
               SCRIPT_PRIVATE_FIELD(m_RectTransform), SCRIPT_PRIVATE_FIELD(clippedElements),
               SCRIPT_PRIVATE_FIELD(clipListStale), SCRIPT_PRIVATE_FIELD(clipChain),
               SCRIPT_PRIVATE_FIELD(pushedClipRect), SCRIPT_PRIVATE_FIELD(pushedClipValid),
               SCRIPT_PRIVATE_FIELD(pushPending), SCRIPT_IMPLEMENTS(QuellinEngine::UI::IRectClipper),
               SCRIPT_IMPLEMENTS(QuellinEngine::IRaycastLocationFilter), SCRIPT_PROPERTY(canvasSpaceRect),
               SCRIPT_PROPERTY(rectTransform), SCRIPT_METHOD(AttachClippable), SCRIPT_METHOD(DetachClippable),
               SCRIPT_METHOD(AcceptsRaycastAt), SCRIPT_METHOD(ApplyClipping),
               SCRIPT_ATTR(QuellinEngine::RequireComponent,
                           QuellinEngine::TypeObjectOf<QuellinEngine::RectTransform>()),
               SCRIPT_ATTR(QuellinEngine::DisallowMultipleComponent),
               SCRIPT_ATTR(QuellinEngine::ComponentMenuPathAttribute, "UI/Rect Mask 2D"_s, 13));
