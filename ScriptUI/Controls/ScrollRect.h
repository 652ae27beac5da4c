#pragma once
// QuellinEngine.UI.ScrollRect ("UI/Scroll Rect"): moves a larger `content` inside a smaller
// `viewport` by drag, wheel and two optional scrollbars. Released content coasts (inertia),
// springs back from the edges (Elastic) or stops at them (Clamped); the position reads 0..1 per
// axis. As a layout group driver it shrinks the viewport for scrollbars shown only when needed.
//
//     Ref<ScrollRect> list = view->AddComponent<ScrollRect>();
//     list->set_content(items);
//     list->set_viewport(viewport);
//     list->set_verticalScrollbar(bar);
//     list->set_verticalScrollbarMode(ScrollbarShowMode::WhenNeededResizeView);
//     list->set_verticalNormalizedPosition(1);            // the top
#include <cstdint>

#include "ScriptAPI/Bounds.h"
#include "ScriptAPI/DrivenRectTracker.h"
#include "ScriptAPI/Events/PersistentEvent.h"
#include "ScriptAPI/Vector2.h"
#include "ScriptUI/Core/CanvasRebuildRegistry.h"
#include "ScriptUI/EventSystems/EventReceivers.h"
#include "ScriptUI/EventSystems/UIComponentBase.h"
#include "ScriptUI/Layout/LayoutInterfaces.h"

namespace QuellinEngine
{
class RectTransform;
}

namespace QuellinEngine::UI
{
class Scrollbar;

enum class ScrollBoundsMode : int32_t
{
    Unbounded = 0,
    Elastic = 1,
    Clamped = 2,
};
SCRIPT_ENUM(ScrollBoundsMode, "QuellinEngine.UI", Unbounded, Elastic, Clamped);

// When a bound scrollbar's object is active.
enum class ScrollbarShowMode : int32_t
{
    Always = 0,               // while its axis scrolls
    WhenNeeded = 1,           // while the content overflows the view on its axis
    WhenNeededResizeView = 2, // as WhenNeeded, and the view gives up the bar's thickness and gap
};
SCRIPT_ENUM(ScrollbarShowMode, "QuellinEngine.UI", Always, WhenNeeded, WhenNeededResizeView);

class ScrollPositionEvent : public Events::PersistentEvent1<Vector2>
{
    SCRIPT_CLASS(ScrollPositionEvent, Events::PersistentEvent1<Vector2>);
};

class ScrollRect : public EventSystems::UIComponentBase,
                   public EventSystems::IPotentialDragReceiver,
                   public EventSystems::IBeginDragReceiver,
                   public EventSystems::IDragReceiver,
                   public EventSystems::IEndDragReceiver,
                   public EventSystems::IScrollReceiver,
                   public ICanvasRebuildable,
                   public ILayoutSource,
                   public ILayoutGroupDriver
{
    SCRIPT_CLASS(ScrollRect, EventSystems::UIComponentBase);

public:
    void ctor();

    Ref<RectTransform> get_content() { return m_Content; }
    void set_content(Ref<RectTransform> value) { m_Content = value; }
    bool get_horizontal() { return m_Horizontal; }
    void set_horizontal(bool value) { m_Horizontal = value; }
    bool get_vertical() { return m_Vertical; }
    void set_vertical(bool value) { m_Vertical = value; }
    ScrollBoundsMode get_boundsMode() { return m_BoundsMode; }
    void set_boundsMode(ScrollBoundsMode value) { m_BoundsMode = value; }
    float get_elasticity() { return m_Elasticity; }
    void set_elasticity(float value) { m_Elasticity = value; }
    bool get_inertia() { return m_Inertia; }
    void set_inertia(bool value) { m_Inertia = value; }
    float get_slowdownRate() { return m_SlowdownRate; }
    void set_slowdownRate(float value) { m_SlowdownRate = value; }
    float get_wheelSensitivity() { return m_WheelSensitivity; }
    void set_wheelSensitivity(float value) { m_WheelSensitivity = value; }
    Ref<RectTransform> get_viewport() { return m_Viewport; }
    void set_viewport(Ref<RectTransform> value);
    Ref<Scrollbar> get_horizontalScrollbar() { return m_HorizontalScrollbar; }
    void set_horizontalScrollbar(Ref<Scrollbar> value);
    Ref<Scrollbar> get_verticalScrollbar() { return m_VerticalScrollbar; }
    void set_verticalScrollbar(Ref<Scrollbar> value);
    ScrollbarShowMode get_horizontalScrollbarMode() { return m_HorizontalScrollbarMode; }
    void set_horizontalScrollbarMode(ScrollbarShowMode value);
    ScrollbarShowMode get_verticalScrollbarMode() { return m_VerticalScrollbarMode; }
    void set_verticalScrollbarMode(ScrollbarShowMode value);
    float get_horizontalScrollbarGap() { return m_HorizontalScrollbarGap; }
    void set_horizontalScrollbarGap(float value);
    float get_verticalScrollbarGap() { return m_VerticalScrollbarGap; }
    void set_verticalScrollbarGap(float value);
    Ref<ScrollPositionEvent> get_onPositionChanged() { return m_OnPositionChanged; }
    void set_onPositionChanged(Ref<ScrollPositionEvent> value) { m_OnPositionChanged = value; }

    // Content units per second.
    Vector2 get_velocity() { return m_Velocity; }
    void set_velocity(Vector2 value) { m_Velocity = value; }
    Vector2 get_normalizedPosition();
    void set_normalizedPosition(Vector2 value);
    // Not clamped: content pulled past an edge reads below 0 or above 1.
    float get_horizontalNormalizedPosition();
    void set_horizontalNormalizedPosition(float value) { SetNormalizedPositionOnAxis(value, 0); }
    float get_verticalNormalizedPosition();
    void set_verticalNormalizedPosition(float value) { SetNormalizedPositionOnAxis(value, 1); }
    // The scrollbars' value listeners. The echo of a bar set from here is ignored: the bar holds
    // its value in [0, 1], so the echo of content pulled past an edge would snap it back.
    void SetHorizontalFromScrollbar(float value)
    {
        if (!m_SettingScrollbars)
            SetNormalizedPositionOnAxis(value, 0);
    }
    void SetVerticalFromScrollbar(float value)
    {
        if (!m_SettingScrollbars)
            SetNormalizedPositionOnAxis(value, 1);
    }
    // Moves the content on `axis` (0 x, 1 y) so that the position reads `value`; a move of 0.01
    // units or less is left undone, which also ends the echo of a scrollbar set from here.
    void SetNormalizedPositionOnAxis(float value, int32_t axis);

    // ICanvasRebuildable: links in LayoutPrepare, bounds and scrollbars in LayoutFinish.
    virtual void Rebuild(CanvasRebuildStage executing) override;
    virtual void LayoutRebuildDone() override {}
    virtual void GraphicRebuildDone() override {}
    Ref<Transform> get_transform() override { return Component::get_transform(); }
    bool WasDestroyed() override { return UIComponentBase::WasDestroyed(); }

    virtual void HaltScrolling() { m_Velocity = Vector2(0, 0); }
    void ReceiveScroll(Ref<EventSystems::PointerEventInfo> eventInfo) override;
    void ReceivePotentialDrag(Ref<EventSystems::PointerEventInfo> eventInfo) override;
    void ReceiveBeginDrag(Ref<EventSystems::PointerEventInfo> eventInfo) override;
    void ReceiveEndDrag(Ref<EventSystems::PointerEventInfo> eventInfo) override;
    void ReceiveDrag(Ref<EventSystems::PointerEventInfo> eventInfo) override;
    // The one place where drag, wheel and motion move the content; an axis that does not scroll
    // keeps its coordinate.
    virtual void MoveContentTo(Vector2 position);

    void LateUpdate();

    // ILayoutSource: the scroll rect sets no size of its own.
    void MeasureHorizontal() override {}
    void MeasureVertical() override {}
    float get_minWidth() override { return -1; }
    float get_preferredWidth() override { return -1; }
    float get_flexibleWidth() override { return -1; }
    float get_minHeight() override { return -1; }
    float get_preferredHeight() override { return -1; }
    float get_flexibleHeight() override { return -1; }
    int32_t get_priority() override { return -1; }
    // ILayoutGroupDriver: fits the view to the scrollbars that resize it, then lays the bars out.
    void ArrangeHorizontal() override;
    void ArrangeVertical() override;

    bool IsActive() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnRectTransformDimensionsChange() override;

    // The steps of the motion, public for their tests.
    void RefreshBounds();
    Bounds ComputeContentBounds();
    static void GrowContentBoundsToView(const Bounds& viewBounds, Vector2 contentPivot, Vector3& contentSize,
                                        Vector3& contentCenter);
    Vector2 ComputeEdgeOffset(Vector2 delta);
    static float DragResistance(float overshoot, float viewSize);
    void EnsureLayoutBuilt();
    bool get_horizontalScrollNeeded();
    bool get_verticalScrollNeeded();
    void RefreshCachedLinks();
    void RefreshScrollbarVisibility();
    void RefreshScrollbars(Vector2 offset);
    void LayOutScrollbars();
    bool get_dragging() { return m_Dragging; }
    Bounds get_viewBounds() { return m_ViewBounds; }
    Bounds get_contentBounds() { return m_ContentBounds; }
    Ref<RectTransform> get_viewRect();
    Ref<RectTransform> get_rectTransform();

private:
    friend struct scriptrt::Reflect<ScrollRect>;
    void MarkLayoutDirty();
    void MarkLayoutAndLinksDirty();
    void RememberFrameState();
    void AttachListener(const Ref<Scrollbar>& bar, int32_t axis);
    void DetachListener(const Ref<Scrollbar>& bar, int32_t axis);
    // View bounds from the view's rect, content bounds not grown: the layout passes' reading.
    void MeasureUngrown();

    Ref<RectTransform> m_Content;
    bool m_Horizontal;
    bool m_Vertical;
    ScrollBoundsMode m_BoundsMode;
    float m_Elasticity;
    bool m_Inertia;
    float m_SlowdownRate;
    float m_WheelSensitivity;
    Ref<RectTransform> m_Viewport;
    Ref<Scrollbar> m_HorizontalScrollbar;
    Ref<Scrollbar> m_VerticalScrollbar;
    ScrollbarShowMode m_HorizontalScrollbarMode;
    ScrollbarShowMode m_VerticalScrollbarMode;
    float m_HorizontalScrollbarGap;
    float m_VerticalScrollbarGap;
    Ref<ScrollPositionEvent> m_OnPositionChanged;

    Vector2 m_PointerStart;
    Vector2 m_ContentStartPosition;
    Ref<RectTransform> m_ViewRect;
    Bounds m_ContentBounds;
    Bounds m_ViewBounds;
    Vector2 m_Velocity;
    bool m_Dragging;
    Vector2 m_PrevPosition;
    Bounds m_PrevContentBounds;
    Bounds m_PrevViewBounds;
    bool m_LayoutBuilt;
    bool m_HBarResizesView;
    bool m_VBarResizesView;
    float m_HBarHeight;
    float m_VBarWidth;
    Ref<RectTransform> m_Rect;
    Ref<RectTransform> m_HBarRect;
    Ref<RectTransform> m_VBarRect;
    [[no_unique_address]] DrivenRectTracker m_Tracker; // empty: takes no room among the registered fields
    Ref<scriptrt::Array<Vector3>> m_Corners;
    bool m_SettingScrollbars; // RefreshScrollbars is setting the bars' values
};
} // namespace QuellinEngine::UI
