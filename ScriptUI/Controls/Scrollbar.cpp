#include "ScriptUI/Controls/Scrollbar.h"

#include "ScriptAPI/Camera.h"
#include "ScriptAPI/ComponentAttributes.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Mathf.h"
#include "ScriptAPI/RectTransform.h"
#include "ScriptAPI/RectTransformUtility.h"
#include "ScriptAPI/RequireComponent.h"
#include "ScriptAPI/SerializeField.h"
#include "ScriptAPI/Transform.h"
#include "ScriptAPI/ValueLimitsAttribute.h"
#include "ScriptAPI/WaitForEndOfFrame.h"
#include "ScriptUI/Core/PropertySetters.h"
#include "scriptrt/Coroutine.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

namespace QuellinEngine::UI
{
using EventSystems::Alive;
using EventSystems::AxisEventInfo;
using EventSystems::NavigationDirection;
using EventSystems::PointerButton;
using EventSystems::PointerEventInfo;

void Scrollbar::ctor()
{
    Selectable::ctor();
    m_Direction = ScrollbarDirection::LeftToRight;
    m_Value = 0.0f;
    m_Size = 0.2f;
    m_NumberOfSteps = 0;
    m_OnValueChanged = ScrollbarValueEvent::New();
    m_Offset = Vector2(0, 0);
}

void Scrollbar::set_handleTransform(Ref<RectTransform> value)
{
    if (!PropertySetters::SetReferenceIfChanged(m_HandleRect, value))
        return;
    RefreshCachedRects();
    RefreshVisuals();
}

void Scrollbar::set_direction(ScrollbarDirection value)
{
    if (PropertySetters::SetValueIfChanged(m_Direction, value))
        RefreshVisuals();
}

float Scrollbar::get_value()
{
    if (m_NumberOfSteps <= 1)
        return m_Value;
    const float steps = float(m_NumberOfSteps - 1);
    return Mathf::Round(m_Value * steps) / steps;
}

void Scrollbar::set_size(float value)
{
    if (PropertySetters::SetValueIfChanged(m_Size, Mathf::Clamp01(value)))
        RefreshVisuals();
}

void Scrollbar::set_stepCount(int32_t value)
{
    if (!PropertySetters::SetValueIfChanged(m_NumberOfSteps, value))
        return;
    SetValue(m_Value, true);
    RefreshVisuals();
}

void Scrollbar::SetValue(float input, bool notify)
{
    const float previous = m_Value;
    m_Value = Mathf::Clamp01(input);
    // Compared with the stepped reading: a move inside one step changes the stored value only.
    if (previous == get_value())
        return;
    RefreshVisuals();
    if (notify && m_OnValueChanged.object() != nullptr)
        m_OnValueChanged->Invoke(get_value());
}

void Scrollbar::RefreshCachedRects()
{
    m_ContainerRect = nullptr;
    if (Alive(m_HandleRect))
    {
        Ref<Transform> parent = m_HandleRect->get_parent();
        if (parent.object() != nullptr)
            m_ContainerRect = parent->GetComponent<RectTransform>();
    }
}

void Scrollbar::RefreshVisuals()
{
    m_Tracker.Clear();
    if (!Alive(m_ContainerRect) || !Alive(m_HandleRect))
        return;
    m_Tracker.Add(Ref<QuellinEngine::Object>(this), m_HandleRect, DrivenTransformProperties::Anchors);
    Vector2 anchorMin(0, 0);
    Vector2 anchorMax(1, 1);
    const float movement = get_value() * (1.0f - m_Size);
    const int32_t axis = get_axis();
    if (get_reversed())
    {
        anchorMin.set_Item(axis, 1.0f - movement - m_Size);
        anchorMax.set_Item(axis, 1.0f - movement);
    }
    else
    {
        anchorMin.set_Item(axis, movement);
        anchorMax.set_Item(axis, movement + m_Size);
    }
    m_HandleRect->set_anchorMin(anchorMin);
    m_HandleRect->set_anchorMax(anchorMax);
}

bool Scrollbar::CanDrag(const Ref<PointerEventInfo>& eventInfo)
{
    return IsActive() && IsInteractionAllowed() && eventInfo->get_button() == PointerButton::Left;
}

void Scrollbar::ReceiveBeginDrag(Ref<PointerEventInfo> eventInfo)
{
    isPointerDownAndNotDragging = false;
    if (!CanDrag(eventInfo) || !Alive(m_ContainerRect))
        return;
    m_Offset = Vector2(0, 0);
    Vector2 local;
    if (RectTransformUtility::RectangleContainsScreenPoint(m_HandleRect, eventInfo->get_position(),
                                                           eventInfo->get_enterEventCamera()) &&
        RectTransformUtility::ScreenPointToLocalPointInRectangle(m_HandleRect, eventInfo->get_position(),
                                                                 eventInfo->get_pressEventCamera(), local))
        m_Offset = local - m_HandleRect->get_rect().get_center();
}

void Scrollbar::ReceiveDrag(Ref<PointerEventInfo> eventInfo)
{
    if (CanDrag(eventInfo) && Alive(m_ContainerRect))
        DragTo(eventInfo);
}

void Scrollbar::ReceivePotentialDrag(Ref<PointerEventInfo> eventInfo)
{
    eventInfo->set_applyDragThreshold(false);
}

void Scrollbar::DragTo(Ref<PointerEventInfo> eventInfo)
{
    Vector2 local;
    if (eventInfo->get_button() != PointerButton::Left || !Alive(m_ContainerRect) ||
        !RectTransformUtility::ScreenPointToLocalPointInRectangle(m_ContainerRect, eventInfo->get_position(),
                                                                  eventInfo->get_pressEventCamera(), local))
        return;
    const Rect container = m_ContainerRect->get_rect();
    const Vector2 corner = local - m_Offset - container.get_position() -
                           (m_HandleRect->get_rect().get_size() - m_HandleRect->get_sizeDelta()) * 0.5f;
    const float length = get_axis() == 0 ? container.get_width() : container.get_height();
    const float remaining = length * (1.0f - m_Size);
    if (remaining <= 0.0f)
        return;
    switch (m_Direction)
    {
        case ScrollbarDirection::LeftToRight: SetValue(corner.x / remaining, true); break;
        case ScrollbarDirection::RightToLeft: SetValue(1.0f - corner.x / remaining, true); break;
        case ScrollbarDirection::BottomToTop: SetValue(corner.y / remaining, true); break;
        case ScrollbarDirection::TopToBottom: SetValue(1.0f - corner.y / remaining, true); break;
    }
}

void Scrollbar::ReceivePointerDown(Ref<PointerEventInfo> eventInfo)
{
    if (!CanDrag(eventInfo))
        return;
    Selectable::ReceivePointerDown(eventInfo);
    isPointerDownAndNotDragging = true;
    m_PointerDownRepeat = RepeatWhilePressed(eventInfo);
    StartCoroutine(m_PointerDownRepeat);
}

void Scrollbar::ReceivePointerUp(Ref<PointerEventInfo> eventInfo)
{
    Selectable::ReceivePointerUp(eventInfo);
    isPointerDownAndNotDragging = false;
}

Ref<System::Collections::IEnumerator> Scrollbar::RepeatWhilePressed(Ref<PointerEventInfo> eventInfo)
{
    while (isPointerDownAndNotDragging)
    {
        Vector2 local;
        if (Alive(m_HandleRect) &&
            !RectTransformUtility::RectangleContainsScreenPoint(m_HandleRect, eventInfo->get_position(),
                                                                eventInfo->get_enterEventCamera()) &&
            RectTransformUtility::ScreenPointToLocalPointInRectangle(m_HandleRect, eventInfo->get_position(),
                                                                     eventInfo->get_pressEventCamera(), local))
        {
            const float coordinate = get_axis() == 0 ? local.x : local.y;
            set_value(coordinate < 0.0f ? get_value() - m_Size : get_value() + m_Size);
        }
        co_yield WaitForEndOfFrame::New();
    }
    // The press ended or a drag began: the routine ends here, so its handle is let go.
    m_PointerDownRepeat = nullptr;
}

void Scrollbar::ReceiveMove(Ref<AxisEventInfo> eventInfo)
{
    if (!IsActive() || !IsInteractionAllowed())
    {
        Selectable::ReceiveMove(eventInfo);
        return;
    }
    const bool horizontal = get_axis() == 0;
    const bool reversed = get_reversed();
    const float step = get_keyStep();
    switch (eventInfo->get_moveDirection())
    {
        case NavigationDirection::Left:
            if (horizontal && FindNeighbourLeft().object() == nullptr)
                SetValue(reversed ? get_value() + step : get_value() - step, true);
            else
                Selectable::ReceiveMove(eventInfo);
            break;
        case NavigationDirection::Right:
            if (horizontal && FindNeighbourRight().object() == nullptr)
                SetValue(reversed ? get_value() - step : get_value() + step, true);
            else
                Selectable::ReceiveMove(eventInfo);
            break;
        case NavigationDirection::Up:
            if (!horizontal && FindNeighbourUp().object() == nullptr)
                SetValue(reversed ? get_value() - step : get_value() + step, true);
            else
                Selectable::ReceiveMove(eventInfo);
            break;
        case NavigationDirection::Down:
            if (!horizontal && FindNeighbourDown().object() == nullptr)
                SetValue(reversed ? get_value() + step : get_value() - step, true);
            else
                Selectable::ReceiveMove(eventInfo);
            break;
        case NavigationDirection::None: break;
    }
}

Ref<Selectable> Scrollbar::FindNeighbourLeft()
{
    if (get_navigation().get_mode() == NavigationMode::Automatic && get_axis() == 0)
        return nullptr;
    return Selectable::FindNeighbourLeft();
}

Ref<Selectable> Scrollbar::FindNeighbourRight()
{
    if (get_navigation().get_mode() == NavigationMode::Automatic && get_axis() == 0)
        return nullptr;
    return Selectable::FindNeighbourRight();
}

Ref<Selectable> Scrollbar::FindNeighbourUp()
{
    if (get_navigation().get_mode() == NavigationMode::Automatic && get_axis() == 1)
        return nullptr;
    return Selectable::FindNeighbourUp();
}

Ref<Selectable> Scrollbar::FindNeighbourDown()
{
    if (get_navigation().get_mode() == NavigationMode::Automatic && get_axis() == 1)
        return nullptr;
    return Selectable::FindNeighbourDown();
}

void Scrollbar::SetDirection(ScrollbarDirection direction, bool includeRectLayouts)
{
    const int32_t oldAxis = get_axis();
    const bool oldReversed = get_reversed();
    set_direction(direction);
    if (!includeRectLayouts)
        return;
    Ref<RectTransform> own = scriptrt::As<RectTransform>(get_transform());
    if (get_axis() != oldAxis)
        RectTransformUtility::FlipLayoutAxes(own, true, true);
    if (get_reversed() != oldReversed)
        RectTransformUtility::FlipLayoutOnAxis(own, get_axis(), true, true);
}

void Scrollbar::OnEnable()
{
    Selectable::OnEnable();
    RefreshCachedRects();
    SetValue(m_Value, false);
    RefreshVisuals();
}

void Scrollbar::OnDisable()
{
    m_Tracker.Clear();
    Selectable::OnDisable();
}

void Scrollbar::OnRectTransformDimensionsChange()
{
    Selectable::OnRectTransformDimensionsChange();
    if (IsActive())
        RefreshVisuals();
}
} // namespace QuellinEngine::UI

SCRIPT_REFLECT(QuellinEngine::UI::ScrollbarValueEvent, "QuellinEngine.UI", SCRIPT_CTOR(), SCRIPT_SERIALIZABLE,
               SCRIPT_NESTED_IN(QuellinEngine::UI::Scrollbar));
#define UI_SCROLLBAR_FIELD(FIELD, ...) \
    SCRIPT_PRIVATE_FIELD(FIELD, SCRIPT_ATTR(QuellinEngine::SerializeField) __VA_OPT__(, ) __VA_ARGS__)
SCRIPT_REFLECT(
    QuellinEngine::UI::Scrollbar, "QuellinEngine.UI", UI_SCROLLBAR_FIELD(m_HandleRect), UI_SCROLLBAR_FIELD(m_Direction),
    UI_SCROLLBAR_FIELD(m_Value, SCRIPT_ATTR(QuellinEngine::ValueLimitsAttribute, 0.0f, 1.0f)),
    UI_SCROLLBAR_FIELD(m_Size, SCRIPT_ATTR(QuellinEngine::ValueLimitsAttribute, 0.0f, 1.0f)),
    UI_SCROLLBAR_FIELD(m_NumberOfSteps, SCRIPT_ATTR(QuellinEngine::ValueLimitsAttribute, 0.0f, 11.0f)),
    UI_SCROLLBAR_FIELD(m_OnValueChanged), SCRIPT_PRIVATE_FIELD(m_ContainerRect), SCRIPT_PRIVATE_FIELD(m_Offset),
    SCRIPT_PRIVATE_FIELD(m_PointerDownRepeat), SCRIPT_PRIVATE_FIELD(isPointerDownAndNotDragging), SCRIPT_CTOR(),
    SCRIPT_IMPLEMENTS(QuellinEngine::EventSystems::IBeginDragReceiver),
    SCRIPT_IMPLEMENTS(QuellinEngine::EventSystems::IDragReceiver),
    SCRIPT_IMPLEMENTS(QuellinEngine::EventSystems::IPotentialDragReceiver),
    SCRIPT_IMPLEMENTS(QuellinEngine::UI::ICanvasRebuildable), SCRIPT_PROPERTY(handleTransform),
    SCRIPT_PROPERTY(direction), SCRIPT_PROPERTY(value), SCRIPT_PROPERTY(size), SCRIPT_PROPERTY(stepCount),
    SCRIPT_PROPERTY(onValueChanged), SCRIPT_PROPERTY(keyStep), SCRIPT_PROPERTY(axis), SCRIPT_PROPERTY(reversed),
    SCRIPT_PROPERTY(transform), SCRIPT_METHOD(Rebuild), SCRIPT_METHOD(LayoutRebuildDone),
    SCRIPT_METHOD(GraphicRebuildDone), SCRIPT_METHOD(WasDestroyed), SCRIPT_METHOD(ReceiveBeginDrag),
    SCRIPT_METHOD(ReceiveDrag), SCRIPT_METHOD(ReceivePotentialDrag), SCRIPT_METHOD(SetDirection),
    SCRIPT_ATTR(QuellinEngine::RequireComponent, QuellinEngine::TypeObjectOf<QuellinEngine::RectTransform>()),
    SCRIPT_ATTR(QuellinEngine::ComponentMenuPathAttribute, "UI/Scrollbar"_s, 34));
