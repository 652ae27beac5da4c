#include "ScriptUI/Controls/ScrollRect.h"

#include <cmath>

#include "ScriptAPI/Canvas.h"
#include "ScriptAPI/ComponentAttributes.h"
#include "ScriptAPI/DisallowMultipleComponent.h"
#include "ScriptAPI/Mathf.h"
#include "ScriptAPI/Matrix4x4.h"
#include "ScriptAPI/RectTransform.h"
#include "ScriptAPI/RectTransformUtility.h"
#include "ScriptAPI/RequireComponent.h"
#include "ScriptAPI/SerializeField.h"
#include "ScriptAPI/Time.h"
#include "ScriptAPI/Transform.h"
#include "ScriptUI/Controls/Scrollbar.h"
#include "ScriptUI/Layout/LayoutRebuildRequest.h"
#include "scriptrt/Array.h"
#include "scriptrt/Delegate.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

namespace QuellinEngine::UI
{
using EventSystems::Alive;
using EventSystems::PointerButton;
using EventSystems::PointerEventInfo;

void ScrollRect::ctor()
{
    m_Horizontal = true;
    m_Vertical = true;
    m_BoundsMode = ScrollBoundsMode::Elastic;
    m_Elasticity = 0.1f;
    m_Inertia = true;
    m_SlowdownRate = 0.135f;
    m_WheelSensitivity = 1.0f;
    m_HorizontalScrollbarMode = ScrollbarShowMode::Always;
    m_VerticalScrollbarMode = ScrollbarShowMode::Always;
    m_HorizontalScrollbarGap = 0;
    m_VerticalScrollbarGap = 0;
    m_OnPositionChanged = ScrollPositionEvent::New();
    m_PointerStart = Vector2(0, 0);
    m_ContentStartPosition = Vector2(0, 0);
    m_PrevPosition = Vector2(0, 0);
    m_Velocity = Vector2(0, 0);
    m_Corners = scriptrt::Array<Vector3>::New(4);
}

void ScrollRect::set_viewport(Ref<RectTransform> value)
{
    m_Viewport = value;
    MarkLayoutAndLinksDirty();
}

void ScrollRect::set_horizontalScrollbarMode(ScrollbarShowMode value)
{
    m_HorizontalScrollbarMode = value;
    MarkLayoutAndLinksDirty();
}

void ScrollRect::set_verticalScrollbarMode(ScrollbarShowMode value)
{
    m_VerticalScrollbarMode = value;
    MarkLayoutAndLinksDirty();
}

void ScrollRect::set_horizontalScrollbarGap(float value)
{
    m_HorizontalScrollbarGap = value;
    MarkLayoutDirty();
}

void ScrollRect::set_verticalScrollbarGap(float value)
{
    m_VerticalScrollbarGap = value;
    MarkLayoutDirty();
}

Ref<RectTransform> ScrollRect::get_rectTransform()
{
    if (m_Rect.object() == nullptr)
        m_Rect = GetComponent<RectTransform>();
    return m_Rect;
}

Ref<RectTransform> ScrollRect::get_viewRect()
{
    // Resolved once: a viewport assigned after the first lookup does not replace the cache.
    if (!Alive(m_ViewRect))
    {
        m_ViewRect = m_Viewport;
        if (!Alive(m_ViewRect))
            m_ViewRect = scriptrt::Cast<RectTransform>(Component::get_transform());
    }
    return m_ViewRect;
}

bool ScrollRect::IsActive()
{
    return UIComponentBase::IsActive() && Alive(m_Content);
}

void ScrollRect::MarkLayoutDirty()
{
    if (IsActive())
        LayoutRebuildRequest::MarkForRebuild(get_rectTransform());
}

void ScrollRect::MarkLayoutAndLinksDirty()
{
    if (!IsActive())
        return;
    CanvasRebuildRegistry::QueueForLayoutRebuild(Ref<ICanvasRebuildable>(this));
    MarkLayoutDirty();
}

void ScrollRect::OnRectTransformDimensionsChange()
{
    MarkLayoutDirty();
}

void ScrollRect::RefreshBounds()
{
    const Rect view = get_viewRect()->get_rect();
    m_ViewBounds.ctor(Vector3(view.get_center().x, view.get_center().y, 0),
                      Vector3(view.get_size().x, view.get_size().y, 0));
    m_ContentBounds = ComputeContentBounds();
    if (!Alive(m_Content))
        return;
    Vector3 size = m_ContentBounds.get_size();
    Vector3 center = m_ContentBounds.get_center();
    GrowContentBoundsToView(m_ViewBounds, m_Content->get_pivot(), size, center);
    m_ContentBounds.set_size(size);
    m_ContentBounds.set_center(center);
}

Bounds ScrollRect::ComputeContentBounds()
{
    if (!Alive(m_Content))
        return Bounds{Vector3(0, 0, 0), Vector3(0, 0, 0)};
    m_Content->GetWorldCorners(m_Corners);
    const Matrix4x4 toView = get_viewRect()->get_worldToLocalMatrix();
    Vector3 min(3.4028235e38f, 3.4028235e38f, 3.4028235e38f);
    Vector3 max(-3.4028235e38f, -3.4028235e38f, -3.4028235e38f);
    for (int32_t i = 0; i < 4; ++i)
    {
        const Vector3 p = toView.MultiplyPoint3x4((*m_Corners)[i]);
        min = Vector3::Min(p, min);
        max = Vector3::Max(p, max);
    }
    Bounds box{min, Vector3(0, 0, 0)};
    box.Encapsulate(max);
    return box;
}

void ScrollRect::GrowContentBoundsToView(const Bounds& viewBounds, Vector2 contentPivot, Vector3& contentSize,
                                         Vector3& contentCenter)
{
    const Vector3 excess = viewBounds.get_size() - contentSize;
    if (excess.x > 0)
    {
        contentCenter.x -= excess.x * (contentPivot.x - 0.5f);
        contentSize.x = viewBounds.get_size().x;
    }
    if (excess.y > 0)
    {
        contentCenter.y -= excess.y * (contentPivot.y - 0.5f);
        contentSize.y = viewBounds.get_size().y;
    }
}

Vector2 ScrollRect::ComputeEdgeOffset(Vector2 delta)
{
    Vector2 offset(0, 0);
    if (m_BoundsMode == ScrollBoundsMode::Unbounded)
        return offset;
    const Vector3 viewMin = m_ViewBounds.get_min();
    const Vector3 viewMax = m_ViewBounds.get_max();
    if (m_Horizontal)
    {
        const float min = m_ContentBounds.get_min().x + delta.x;
        const float max = m_ContentBounds.get_max().x + delta.x;
        if (min > viewMin.x)
            offset.x = viewMin.x - min;
        else if (max < viewMax.x)
            offset.x = viewMax.x - max;
    }
    if (m_Vertical)
    {
        const float min = m_ContentBounds.get_min().y + delta.y;
        const float max = m_ContentBounds.get_max().y + delta.y;
        if (max < viewMax.y)
            offset.y = viewMax.y - max;
        else if (min > viewMin.y)
            offset.y = viewMin.y - min;
    }
    return offset;
}

float ScrollRect::DragResistance(float overshoot, float viewSize)
{
    const float sign = overshoot >= 0 ? 1.0f : -1.0f;
    return (1.0f - 1.0f / (std::fabs(overshoot) * 0.55f / viewSize + 1.0f)) * viewSize * sign;
}

void ScrollRect::EnsureLayoutBuilt()
{
    if (!m_LayoutBuilt && !CanvasRebuildRegistry::IsLayoutRebuildRunning())
        Canvas::ForceUpdateCanvases();
}

void ScrollRect::MoveContentTo(Vector2 position)
{
    const Vector2 current = m_Content->get_anchoredPosition();
    if (!m_Horizontal)
        position.x = current.x;
    if (!m_Vertical)
        position.y = current.y;
    if (position != current)
    {
        m_Content->set_anchoredPosition(position);
        RefreshBounds();
    }
}

void ScrollRect::ReceivePotentialDrag(Ref<PointerEventInfo> eventInfo)
{
    if (eventInfo->get_button() != PointerButton::Left)
        return;
    m_Velocity = Vector2(0, 0);
}

void ScrollRect::ReceiveBeginDrag(Ref<PointerEventInfo> eventInfo)
{
    if (eventInfo->get_button() != PointerButton::Left || !IsActive())
        return;
    RefreshBounds();
    m_PointerStart = Vector2(0, 0);
    RectTransformUtility::ScreenPointToLocalPointInRectangle(get_viewRect(), eventInfo->get_position(),
                                                             eventInfo->get_pressEventCamera(), m_PointerStart);
    m_ContentStartPosition = m_Content->get_anchoredPosition();
    m_Dragging = true;
}

void ScrollRect::ReceiveEndDrag(Ref<PointerEventInfo> eventInfo)
{
    if (eventInfo->get_button() != PointerButton::Left)
        return;
    m_Dragging = false;
}

void ScrollRect::ReceiveDrag(Ref<PointerEventInfo> eventInfo)
{
    if (eventInfo->get_button() != PointerButton::Left || !IsActive())
        return;
    Vector2 cursor;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(get_viewRect(), eventInfo->get_position(),
                                                                  eventInfo->get_pressEventCamera(), cursor))
        return;
    RefreshBounds();
    Vector2 position = m_ContentStartPosition + (cursor - m_PointerStart);
    const Vector2 offset = ComputeEdgeOffset(position - m_Content->get_anchoredPosition());
    position = position + offset;
    if (m_BoundsMode == ScrollBoundsMode::Elastic)
    {
        const Vector3 viewSize = m_ViewBounds.get_size();
        if (offset.x != 0)
            position.x -= DragResistance(offset.x, viewSize.x);
        if (offset.y != 0)
            position.y -= DragResistance(offset.y, viewSize.y);
    }
    MoveContentTo(position);
}

void ScrollRect::ReceiveScroll(Ref<PointerEventInfo> eventInfo)
{
    if (!IsActive())
        return;
    EnsureLayoutBuilt();
    RefreshBounds();
    Vector2 delta = eventInfo->get_scrollDelta();
    delta.y = -delta.y;
    // A sideways wheel scrolls a view that scrolls only the other way.
    if (m_Vertical && !m_Horizontal)
    {
        if (std::fabs(delta.x) > std::fabs(delta.y))
            delta.y = delta.x;
        delta.x = 0;
    }
    if (m_Horizontal && !m_Vertical)
    {
        if (std::fabs(delta.y) > std::fabs(delta.x))
            delta.x = delta.y;
        delta.y = 0;
    }
    const Vector2 current = m_Content->get_anchoredPosition();
    Vector2 position = current + delta * m_WheelSensitivity;
    if (m_BoundsMode == ScrollBoundsMode::Clamped)
        position = position + ComputeEdgeOffset(position - current);
    MoveContentTo(position);
    RefreshBounds();
}

void ScrollRect::LateUpdate()
{
    if (!Alive(m_Content))
        return;
    EnsureLayoutBuilt();
    RefreshScrollbarVisibility();
    RefreshBounds();
    const float dt = Time::get_unscaledDeltaTime();
    Vector2 offset = ComputeEdgeOffset(Vector2(0, 0));
    const Vector2 zero(0, 0);
    if (!m_Dragging && (offset != zero || m_Velocity != zero))
    {
        Vector2 position = m_Content->get_anchoredPosition();
        for (int32_t axis = 0; axis < 2; ++axis)
        {
            if (m_BoundsMode == ScrollBoundsMode::Elastic && offset.get_Item(axis) != 0)
            {
                float speed = m_Velocity.get_Item(axis);
                const float from = m_Content->get_anchoredPosition().get_Item(axis);
                position.set_Item(
                    axis, Mathf::SmoothDamp(from, from + offset.get_Item(axis), speed, m_Elasticity, INFINITY, dt));
                if (std::fabs(speed) < 1)
                    speed = 0;
                m_Velocity.set_Item(axis, speed);
            }
            else if (m_Inertia)
            {
                float speed = m_Velocity.get_Item(axis) * Mathf::Pow(m_SlowdownRate, dt);
                if (std::fabs(speed) < 1)
                    speed = 0;
                m_Velocity.set_Item(axis, speed);
                position.set_Item(axis, position.get_Item(axis) + speed * dt);
            }
            else
                m_Velocity.set_Item(axis, 0);
        }
        if (m_Velocity != zero)
        {
            if (m_BoundsMode == ScrollBoundsMode::Clamped)
            {
                offset = ComputeEdgeOffset(position - m_Content->get_anchoredPosition());
                position = position + offset;
            }
            MoveContentTo(position);
        }
    }
    // A frame of no time measures no speed: dividing by it would give an infinite or NaN velocity
    // that throws the content out of reach.
    if (m_Dragging && m_Inertia && dt > 0)
    {
        const Vector2 measured = (m_Content->get_anchoredPosition() - m_PrevPosition) / dt;
        const float weight = Mathf::Clamp01(dt * 10);
        const Vector3 blended =
            Vector3::Lerp(Vector3(m_Velocity.x, m_Velocity.y, 0), Vector3(measured.x, measured.y, 0), weight);
        m_Velocity = Vector2(blended.x, blended.y);
    }
    if (m_ViewBounds != m_PrevViewBounds || m_ContentBounds != m_PrevContentBounds ||
        m_Content->get_anchoredPosition() != m_PrevPosition)
    {
        RefreshScrollbars(offset);
        m_OnPositionChanged->Invoke(get_normalizedPosition());
        RememberFrameState();
    }
}

void ScrollRect::RememberFrameState()
{
    m_PrevPosition = Alive(m_Content) ? m_Content->get_anchoredPosition() : Vector2(0, 0);
    m_PrevViewBounds = m_ViewBounds;
    m_PrevContentBounds = m_ContentBounds;
}

Vector2 ScrollRect::get_normalizedPosition()
{
    const float x = get_horizontalNormalizedPosition();
    return Vector2(x, get_verticalNormalizedPosition());
}

void ScrollRect::set_normalizedPosition(Vector2 value)
{
    SetNormalizedPositionOnAxis(value.x, 0);
    SetNormalizedPositionOnAxis(value.y, 1);
}

float ScrollRect::get_horizontalNormalizedPosition()
{
    RefreshBounds();
    const float contentSize = m_ContentBounds.get_size().x;
    const float viewSize = m_ViewBounds.get_size().x;
    const float viewMin = m_ViewBounds.get_min().x;
    const float contentMin = m_ContentBounds.get_min().x;
    if (contentSize <= viewSize)
        return viewMin > contentMin ? 1.0f : 0.0f;
    return (viewMin - contentMin) / (contentSize - viewSize);
}

float ScrollRect::get_verticalNormalizedPosition()
{
    RefreshBounds();
    const float contentSize = m_ContentBounds.get_size().y;
    const float viewSize = m_ViewBounds.get_size().y;
    const float viewMin = m_ViewBounds.get_min().y;
    const float contentMin = m_ContentBounds.get_min().y;
    if (contentSize <= viewSize)
        return viewMin > contentMin ? 1.0f : 0.0f;
    return (viewMin - contentMin) / (contentSize - viewSize);
}

void ScrollRect::SetNormalizedPositionOnAxis(float value, int32_t axis)
{
    EnsureLayoutBuilt();
    RefreshBounds();
    if (!Alive(m_Content))
        return;
    const float hidden = m_ContentBounds.get_size().get_Item(axis) - m_ViewBounds.get_size().get_Item(axis);
    const float targetMin = m_ViewBounds.get_min().get_Item(axis) - value * hidden;
    Vector3 local = m_Content->get_localPosition();
    const float current = local.get_Item(axis);
    const float next = current + targetMin - m_ContentBounds.get_min().get_Item(axis);
    if (std::fabs(current - next) <= 0.01f)
        return;
    local.set_Item(axis, next);
    m_Content->set_localPosition(local);
    m_Velocity.set_Item(axis, 0);
    RefreshBounds();
}

void ScrollRect::Rebuild(CanvasRebuildStage executing)
{
    if (executing == CanvasRebuildStage::LayoutPrepare)
        RefreshCachedLinks();
    else if (executing == CanvasRebuildStage::LayoutFinish)
    {
        RefreshBounds();
        RefreshScrollbars(Vector2(0, 0));
        RememberFrameState();
        m_LayoutBuilt = true;
    }
}

void ScrollRect::OnEnable()
{
    UIComponentBase::OnEnable();
    AttachListener(m_HorizontalScrollbar, 0);
    AttachListener(m_VerticalScrollbar, 1);
    CanvasRebuildRegistry::QueueForLayoutRebuild(Ref<ICanvasRebuildable>(this));
}

void ScrollRect::OnDisable()
{
    CanvasRebuildRegistry::DequeueFromRebuild(Ref<ICanvasRebuildable>(this));
    DetachListener(m_HorizontalScrollbar, 0);
    DetachListener(m_VerticalScrollbar, 1);
    m_LayoutBuilt = false;
    m_Tracker.Clear();
    m_Velocity = Vector2(0, 0);
    LayoutRebuildRequest::MarkForRebuild(get_rectTransform());
    UIComponentBase::OnDisable();
}
} // namespace QuellinEngine::UI

SCRIPT_REFLECT(QuellinEngine::UI::ScrollPositionEvent, "QuellinEngine.UI", SCRIPT_CTOR(), SCRIPT_SERIALIZABLE,
               SCRIPT_NESTED_IN(QuellinEngine::UI::ScrollRect));
#define UI_SCROLLRECT_FIELD(FIELD) SCRIPT_PRIVATE_FIELD(FIELD, SCRIPT_ATTR(QuellinEngine::SerializeField))
SCRIPT_REFLECT(
    QuellinEngine::UI::ScrollRect, "QuellinEngine.UI", UI_SCROLLRECT_FIELD(m_Content),
    UI_SCROLLRECT_FIELD(m_Horizontal), UI_SCROLLRECT_FIELD(m_Vertical), UI_SCROLLRECT_FIELD(m_BoundsMode),
    UI_SCROLLRECT_FIELD(m_Elasticity), UI_SCROLLRECT_FIELD(m_Inertia), UI_SCROLLRECT_FIELD(m_SlowdownRate),
    UI_SCROLLRECT_FIELD(m_WheelSensitivity), UI_SCROLLRECT_FIELD(m_Viewport),
    UI_SCROLLRECT_FIELD(m_HorizontalScrollbar), UI_SCROLLRECT_FIELD(m_VerticalScrollbar),
    UI_SCROLLRECT_FIELD(m_HorizontalScrollbarMode), UI_SCROLLRECT_FIELD(m_VerticalScrollbarMode),
    UI_SCROLLRECT_FIELD(m_HorizontalScrollbarGap), UI_SCROLLRECT_FIELD(m_VerticalScrollbarGap),
    UI_SCROLLRECT_FIELD(m_OnPositionChanged), SCRIPT_PRIVATE_FIELD(m_PointerStart, SCRIPT_NONSERIALIZED),
    SCRIPT_PRIVATE_FIELD(m_ContentStartPosition, SCRIPT_NONSERIALIZED),
    SCRIPT_PRIVATE_FIELD(m_ViewRect, SCRIPT_NONSERIALIZED), SCRIPT_PRIVATE_FIELD(m_Velocity, SCRIPT_NONSERIALIZED),
    SCRIPT_PRIVATE_FIELD(m_Dragging, SCRIPT_NONSERIALIZED), SCRIPT_PRIVATE_FIELD(m_PrevPosition, SCRIPT_NONSERIALIZED),
    SCRIPT_PRIVATE_FIELD(m_LayoutBuilt, SCRIPT_NONSERIALIZED), SCRIPT_PRIVATE_FIELD(m_Rect, SCRIPT_NONSERIALIZED),
    SCRIPT_PRIVATE_FIELD(m_HBarRect, SCRIPT_NONSERIALIZED), SCRIPT_PRIVATE_FIELD(m_VBarRect, SCRIPT_NONSERIALIZED),
    SCRIPT_PRIVATE_FIELD(m_Corners, SCRIPT_NONSERIALIZED), SCRIPT_PRIVATE_FIELD(m_ContentBounds, SCRIPT_NONSERIALIZED),
    SCRIPT_PRIVATE_FIELD(m_ViewBounds, SCRIPT_NONSERIALIZED),
    SCRIPT_PRIVATE_FIELD(m_PrevContentBounds, SCRIPT_NONSERIALIZED),
    SCRIPT_PRIVATE_FIELD(m_PrevViewBounds, SCRIPT_NONSERIALIZED),
    SCRIPT_PRIVATE_FIELD(m_HBarResizesView, SCRIPT_NONSERIALIZED),
    SCRIPT_PRIVATE_FIELD(m_VBarResizesView, SCRIPT_NONSERIALIZED),
    SCRIPT_PRIVATE_FIELD(m_HBarHeight, SCRIPT_NONSERIALIZED), SCRIPT_PRIVATE_FIELD(m_VBarWidth, SCRIPT_NONSERIALIZED),
    SCRIPT_PRIVATE_FIELD(m_SettingScrollbars, SCRIPT_NONSERIALIZED), SCRIPT_CTOR(),
    SCRIPT_IMPLEMENTS(QuellinEngine::EventSystems::IPotentialDragReceiver),
    SCRIPT_IMPLEMENTS(QuellinEngine::EventSystems::IBeginDragReceiver),
    SCRIPT_IMPLEMENTS(QuellinEngine::EventSystems::IDragReceiver),
    SCRIPT_IMPLEMENTS(QuellinEngine::EventSystems::IEndDragReceiver),
    SCRIPT_IMPLEMENTS(QuellinEngine::EventSystems::IScrollReceiver),
    SCRIPT_IMPLEMENTS(QuellinEngine::UI::ICanvasRebuildable), SCRIPT_IMPLEMENTS(QuellinEngine::UI::ILayoutSource),
    SCRIPT_IMPLEMENTS(QuellinEngine::UI::ILayoutGroupDriver), SCRIPT_PROPERTY(content), SCRIPT_PROPERTY(horizontal),
    SCRIPT_PROPERTY(vertical), SCRIPT_PROPERTY(boundsMode), SCRIPT_PROPERTY(elasticity), SCRIPT_PROPERTY(inertia),
    SCRIPT_PROPERTY(slowdownRate), SCRIPT_PROPERTY(wheelSensitivity), SCRIPT_PROPERTY(viewport),
    SCRIPT_PROPERTY(horizontalScrollbar), SCRIPT_PROPERTY(verticalScrollbar), SCRIPT_PROPERTY(horizontalScrollbarMode),
    SCRIPT_PROPERTY(verticalScrollbarMode), SCRIPT_PROPERTY(horizontalScrollbarGap),
    SCRIPT_PROPERTY(verticalScrollbarGap), SCRIPT_PROPERTY(onPositionChanged), SCRIPT_PROPERTY(velocity),
    SCRIPT_PROPERTY(normalizedPosition), SCRIPT_PROPERTY(horizontalNormalizedPosition),
    SCRIPT_PROPERTY(verticalNormalizedPosition), SCRIPT_PROPERTY(transform), SCRIPT_PROPERTY(minWidth),
    SCRIPT_PROPERTY(preferredWidth), SCRIPT_PROPERTY(flexibleWidth), SCRIPT_PROPERTY(minHeight),
    SCRIPT_PROPERTY(preferredHeight), SCRIPT_PROPERTY(flexibleHeight), SCRIPT_PROPERTY(priority),
    SCRIPT_METHOD(SetHorizontalFromScrollbar), SCRIPT_METHOD(SetVerticalFromScrollbar),
    SCRIPT_METHOD(SetNormalizedPositionOnAxis), SCRIPT_METHOD(Rebuild), SCRIPT_METHOD(LayoutRebuildDone),
    SCRIPT_METHOD(GraphicRebuildDone), SCRIPT_METHOD(WasDestroyed), SCRIPT_METHOD(HaltScrolling),
    SCRIPT_METHOD(ReceiveScroll), SCRIPT_METHOD(ReceivePotentialDrag), SCRIPT_METHOD(ReceiveBeginDrag),
    SCRIPT_METHOD(ReceiveEndDrag), SCRIPT_METHOD(ReceiveDrag), SCRIPT_METHOD(MoveContentTo), SCRIPT_METHOD(LateUpdate),
    SCRIPT_METHOD(MeasureHorizontal), SCRIPT_METHOD(MeasureVertical), SCRIPT_METHOD(ArrangeHorizontal),
    SCRIPT_METHOD(ArrangeVertical),
    SCRIPT_ATTR(QuellinEngine::RequireComponent, QuellinEngine::TypeObjectOf<QuellinEngine::RectTransform>()),
    SCRIPT_ATTR(QuellinEngine::ComponentMenuPathAttribute, "UI/Scroll Rect"_s, 37),
    SCRIPT_ATTR(QuellinEngine::DisallowMultipleComponent));
