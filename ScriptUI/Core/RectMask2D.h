#pragma once
// QuellinEngine.UI.RectMask2D: clips everything below it to its own rectangle without the
// stencil buffer. Clippable graphics register with the nearest active rect mask above them; once
// per canvas update, between layout and the graphic uploads, the mask intersects its rectangle
// with those of the rect masks above it, pushes the result to its targets' renderers and lets
// each target cull itself when it lies wholly outside. Rectangles are in the local space of the
// outermost canvas.
//
//     scrollView->AddComponent<RectMask2D>();      // its content is clipped from the next pass on
#include "ScriptAPI/CanvasGroup.h"
#include "ScriptAPI/Rect.h"
#include "ScriptAPI/Vector3.h"
#include "ScriptUI/Core/OrderedHashList.h"
#include "ScriptUI/Core/RectClipperRegistry.h"
#include "ScriptUI/EventSystems/UIComponentBase.h"

namespace QuellinEngine
{
class Camera;
class Canvas;
class RectTransform;
} // namespace QuellinEngine

namespace QuellinEngine::UI
{
class IRectClippable;

// A rect transform's rectangle in the local space of a canvas.
class CanvasRectCalculator : public System::Object
{
    SCRIPT_CLASS(CanvasRectCalculator, System::Object);

public:
    void ctor();
    // The zero rectangle without a canvas.
    Rect ComputeCanvasRect(Ref<RectTransform> t, Ref<Canvas> c);

private:
    Ref<scriptrt::Array<Vector3>> m_WorldCorners;
    Ref<scriptrt::Array<Vector3>> m_CanvasCorners;
};

class RectMask2D : public EventSystems::UIComponentBase, public IRectClipper, public IRaycastLocationFilter
{
    SCRIPT_CLASS(RectMask2D, EventSystems::UIComponentBase);

public:
    using MaskList = System::Collections::Generic::List<Ref<RectMask2D>>;

    void ctor();

    // The mask's rectangle in the space of the outermost canvas above it (zero without one).
    Rect get_canvasSpaceRect();
    Ref<RectTransform> get_rectTransform();
    // Nothing for none; a clippable already attached stays once.
    void AttachClippable(Ref<IRectClippable> clippable);
    // Nothing for none; the clippable's renderer stops clipping.
    void DetachClippable(Ref<IRectClippable> clippable);
    bool AcceptsRaycastAt(Vector2 sp, Ref<Camera> eventCamera) override;
    void ApplyClipping() override;

    void OnEnable() override;
    void OnDisable() override;
    void OnTransformParentChanged() override;
    void OnCanvasHierarchyChanged() override;

    int32_t get_clipTargetCount() { return clippedElements->get_Count(); }
    Rect get_pushedClipRect() { return pushedClipRect; }
    bool get_pushedClipValid() { return pushedClipValid; }

private:
    friend struct scriptrt::Reflect<RectMask2D>;
    Ref<CanvasRectCalculator> rectCalculator;
    Ref<RectTransform> m_RectTransform;
    Ref<OrderedHashList<Ref<IRectClippable>>> clippedElements;
    bool clipListStale;
    Ref<MaskList> clipChain;
    Rect pushedClipRect;
    bool pushedClipValid;
    bool pushPending;
};
} // namespace QuellinEngine::UI
