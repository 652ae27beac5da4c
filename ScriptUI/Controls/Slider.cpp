#include "ScriptUI/Controls/Slider.h"

#include "ScriptAPI/Camera.h"
#include "ScriptAPI/ComponentAttributes.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Mathf.h"
#include "ScriptAPI/RectTransform.h"
#include "ScriptAPI/RectTransformUtility.h"
#include "ScriptAPI/RequireComponent.h"
#include "ScriptAPI/SerializeField.h"
#include "ScriptAPI/Transform.h"
#include "ScriptUI/Core/Image.h"
#include "ScriptUI/Core/PropertySetters.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

namespace QuellinEngine::UI
{
using EventSystems::Alive;
using EventSystems::AxisEventInfo;
using EventSystems::NavigationDirection;
using EventSystems::PointerButton;
using EventSystems::PointerEventInfo;

void Slider::ctor()
{
    Selectable::ctor();
    m_Direction = SliderDirection::LeftToRight;
    m_MinValue = 0.0f;
    m_MaxValue = 1.0f;
    m_Value = 0.0f;
    m_OnValueChanged = SliderValueEvent::New();
    m_Offset = Vector2(0, 0);
}

void Slider::set_fillTransform(Ref<RectTransform> value)
{
    if (!PropertySetters::SetReferenceIfChanged(m_FillRect, value))
        return;
    RefreshCachedRects();
    RefreshVisuals();
}

void Slider::set_handleTransform(Ref<RectTransform> value)
{
    if (!PropertySetters::SetReferenceIfChanged(m_HandleRect, value))
        return;
    RefreshCachedRects();
    RefreshVisuals();
}

void Slider::set_direction(SliderDirection value)
{
    if (PropertySetters::SetValueIfChanged(m_Direction, value))
        RefreshVisuals();
}

void Slider::set_minValue(float value)
{
    if (!PropertySetters::SetValueIfChanged(m_MinValue, value))
        return;
    SetValue(m_Value, true);
    RefreshVisuals();
}

void Slider::set_maxValue(float value)
{
    if (!PropertySetters::SetValueIfChanged(m_MaxValue, value))
        return;
    SetValue(m_Value, true);
    RefreshVisuals();
}

void Slider::set_wholeNumbersOnly(bool value)
{
    if (!PropertySetters::SetValueIfChanged(m_WholeNumbers, value))
        return;
    SetValue(m_Value, true);
    RefreshVisuals();
}

float Slider::get_value()
{
    return m_WholeNumbers ? Mathf::Round(m_Value) : m_Value;
}

float Slider::get_normalizedValue()
{
    if (Mathf::Approximately(m_MinValue, m_MaxValue))
        return 0.0f;
    return Mathf::InverseLerp(m_MinValue, m_MaxValue, get_value());
}

void Slider::set_normalizedValue(float value)
{
    set_value(m_MinValue + (m_MaxValue - m_MinValue) * Mathf::Clamp01(value));
}

float Slider::get_keyStep()
{
    return m_WholeNumbers ? 1.0f : (m_MaxValue - m_MinValue) * 0.1f;
}

float Slider::ClampToRange(float x)
{
    float result = x < m_MinValue ? m_MinValue : (x > m_MaxValue ? m_MaxValue : x);
    if (m_WholeNumbers)
        result = Mathf::Round(result);
    return result;
}

void Slider::SetValue(float input, bool notify)
{
    const float next = ClampToRange(input);
    if (m_Value == next)
        return;
    m_Value = next;
    RefreshVisuals();
    if (notify && m_OnValueChanged.object() != nullptr)
        m_OnValueChanged->Invoke(next);
}

void Slider::RefreshCachedRects()
{
    if (Alive(m_FillRect))
    {
        m_FillTransform = m_FillRect->get_transform();
        m_FillImage = m_FillRect->GetComponent<Image>();
        Ref<Transform> parent = m_FillTransform->get_parent();
        if (parent.object() != nullptr)
            m_FillContainerRect = parent->GetComponent<RectTransform>();
    }
    else
    {
        m_FillRect = nullptr;
        m_FillContainerRect = nullptr;
        m_FillImage = nullptr;
    }
    if (Alive(m_HandleRect))
    {
        m_HandleTransform = m_HandleRect->get_transform();
        Ref<Transform> parent = m_HandleTransform->get_parent();
        if (parent.object() != nullptr)
            m_HandleContainerRect = parent->GetComponent<RectTransform>();
    }
    else
    {
        m_HandleRect = nullptr;
        m_HandleContainerRect = nullptr;
    }
}

void Slider::RefreshVisuals()
{
    m_Tracker.Clear();
    const float nv = get_normalizedValue();
    const int32_t axis = get_axis();
    if (Alive(m_FillContainerRect))
    {
        m_Tracker.Add(Ref<QuellinEngine::Object>(this), m_FillRect, DrivenTransformProperties::Anchors);
        Vector2 anchorMin(0, 0);
        Vector2 anchorMax(1, 1);
        if (Alive(m_FillImage) && m_FillImage->get_type() == ImageType::Filled)
            m_FillImage->set_fillAmount(nv);
        else if (get_reversed())
            anchorMin.set_Item(axis, 1.0f - nv);
        else
            anchorMax.set_Item(axis, nv);
        m_FillRect->set_anchorMin(anchorMin);
        m_FillRect->set_anchorMax(anchorMax);
    }
    if (Alive(m_HandleContainerRect))
    {
        m_Tracker.Add(Ref<QuellinEngine::Object>(this), m_HandleRect, DrivenTransformProperties::Anchors);
        Vector2 anchorMin(0, 0);
        Vector2 anchorMax(1, 1);
        const float at = get_reversed() ? 1.0f - nv : nv;
        anchorMin.set_Item(axis, at);
        anchorMax.set_Item(axis, at);
        m_HandleRect->set_anchorMin(anchorMin);
        m_HandleRect->set_anchorMax(anchorMax);
    }
}

bool Slider::CanDrag(const Ref<PointerEventInfo>& eventInfo)
{
    return IsActive() && IsInteractionAllowed() && eventInfo->get_button() == PointerButton::Left;
}

void Slider::DragTo(Ref<PointerEventInfo> eventInfo, Ref<Camera> camera)
{
    Ref<RectTransform> clickRect = Alive(m_HandleContainerRect) ? m_HandleContainerRect : m_FillContainerRect;
    const int32_t axis = get_axis();
    if (!Alive(clickRect) || clickRect->get_rect().get_size().get_Item(axis) <= 0.0f)
        return;
    Vector2 point;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(clickRect, eventInfo->get_position(), camera, point))
        return;
    const Rect rect = clickRect->get_rect();
    const Vector2 local = point - rect.get_position();
    const float t = Mathf::Clamp01((local - m_Offset).get_Item(axis) / rect.get_size().get_Item(axis));
    set_normalizedValue(get_reversed() ? 1.0f - t : t);
}

void Slider::ReceivePointerDown(Ref<PointerEventInfo> eventInfo)
{
    if (!CanDrag(eventInfo))
        return;
    Selectable::ReceivePointerDown(eventInfo);
    m_Offset = Vector2(0, 0);
    if (Alive(m_HandleContainerRect) && RectTransformUtility::RectangleContainsScreenPoint(
                                            m_HandleRect, eventInfo->get_position(), eventInfo->get_enterEventCamera()))
    {
        Vector2 local;
        if (RectTransformUtility::ScreenPointToLocalPointInRectangle(m_HandleRect, eventInfo->get_position(),
                                                                     eventInfo->get_pressEventCamera(), local))
            m_Offset = local;
    }
    else
    {
        DragTo(eventInfo, eventInfo->get_pressEventCamera());
    }
}

void Slider::ReceiveDrag(Ref<PointerEventInfo> eventInfo)
{
    if (CanDrag(eventInfo))
        DragTo(eventInfo, eventInfo->get_pressEventCamera());
}

void Slider::ReceivePotentialDrag(Ref<PointerEventInfo> eventInfo)
{
    eventInfo->set_applyDragThreshold(false);
}

void Slider::ReceiveMove(Ref<AxisEventInfo> eventInfo)
{
    if (!IsActive() || !IsInteractionAllowed())
    {
        Selectable::ReceiveMove(eventInfo);
        return;
    }
    const bool horizontal = get_axis() == 0;
    const bool reversed = get_reversed();
    switch (eventInfo->get_moveDirection())
    {
        case NavigationDirection::Left:
            if (horizontal && FindNeighbourLeft().object() == nullptr)
                SetValue(reversed ? get_value() + get_keyStep() : get_value() - get_keyStep(), true);
            else
                Selectable::ReceiveMove(eventInfo);
            break;
        case NavigationDirection::Right:
            if (horizontal && FindNeighbourRight().object() == nullptr)
                SetValue(reversed ? get_value() - get_keyStep() : get_value() + get_keyStep(), true);
            else
                Selectable::ReceiveMove(eventInfo);
            break;
        case NavigationDirection::Up:
            if (!horizontal && FindNeighbourUp().object() == nullptr)
                SetValue(reversed ? get_value() - get_keyStep() : get_value() + get_keyStep(), true);
            else
                Selectable::ReceiveMove(eventInfo);
            break;
        case NavigationDirection::Down:
            if (!horizontal && FindNeighbourDown().object() == nullptr)
                SetValue(reversed ? get_value() + get_keyStep() : get_value() - get_keyStep(), true);
            else
                Selectable::ReceiveMove(eventInfo);
            break;
        case NavigationDirection::None: break;
    }
}

Ref<Selectable> Slider::FindNeighbourLeft()
{
    if (get_navigation().get_mode() == NavigationMode::Automatic && get_axis() == 0)
        return nullptr;
    return Selectable::FindNeighbourLeft();
}

Ref<Selectable> Slider::FindNeighbourRight()
{
    if (get_navigation().get_mode() == NavigationMode::Automatic && get_axis() == 0)
        return nullptr;
    return Selectable::FindNeighbourRight();
}

Ref<Selectable> Slider::FindNeighbourUp()
{
    if (get_navigation().get_mode() == NavigationMode::Automatic && get_axis() == 1)
        return nullptr;
    return Selectable::FindNeighbourUp();
}

Ref<Selectable> Slider::FindNeighbourDown()
{
    if (get_navigation().get_mode() == NavigationMode::Automatic && get_axis() == 1)
        return nullptr;
    return Selectable::FindNeighbourDown();
}

void Slider::SetDirection(SliderDirection direction, bool includeRectLayouts)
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

void Slider::OnEnable()
{
    Selectable::OnEnable();
    RefreshCachedRects();
    SetValue(m_Value, false);
    RefreshVisuals();
}

void Slider::OnDisable()
{
    m_Tracker.Clear();
    Selectable::OnDisable();
}

void Slider::OnRectTransformDimensionsChange()
{
    Selectable::OnRectTransformDimensionsChange();
    if (IsActive())
        RefreshVisuals();
}

void Slider::OnDidApplyAnimationProperties()
{
    m_Value = ClampToRange(m_Value);
    float old = get_normalizedValue();
    const int32_t axis = get_axis();
    if (Alive(m_FillContainerRect))
    {
        if (Alive(m_FillImage) && m_FillImage->get_type() == ImageType::Filled)
            old = m_FillImage->get_fillAmount();
        else
            old = get_reversed() ? 1.0f - m_FillRect->get_anchorMin().get_Item(axis)
                                 : m_FillRect->get_anchorMax().get_Item(axis);
    }
    else if (Alive(m_HandleContainerRect))
    {
        old = get_reversed() ? 1.0f - m_HandleRect->get_anchorMin().get_Item(axis)
                             : m_HandleRect->get_anchorMin().get_Item(axis);
    }
    RefreshVisuals();
    if (old != get_normalizedValue() && m_OnValueChanged.object() != nullptr)
        m_OnValueChanged->Invoke(m_Value);
}
} // namespace QuellinEngine::UI

SCRIPT_REFLECT(QuellinEngine::UI::SliderValueEvent, "QuellinEngine.UI", SCRIPT_CTOR(), SCRIPT_SERIALIZABLE,
               SCRIPT_NESTED_IN(QuellinEngine::UI::Slider));
#define UI_SLIDER_FIELD(FIELD) SCRIPT_PRIVATE_FIELD(FIELD, SCRIPT_ATTR(QuellinEngine::SerializeField))
SCRIPT_REFLECT(
    QuellinEngine::UI::Slider, "QuellinEngine.UI", UI_SLIDER_FIELD(m_FillRect), UI_SLIDER_FIELD(m_HandleRect),
    UI_SLIDER_FIELD(m_Direction), UI_SLIDER_FIELD(m_MinValue), UI_SLIDER_FIELD(m_MaxValue),
    UI_SLIDER_FIELD(m_WholeNumbers), UI_SLIDER_FIELD(m_Value), UI_SLIDER_FIELD(m_OnValueChanged),
    SCRIPT_PRIVATE_FIELD(m_FillImage), SCRIPT_PRIVATE_FIELD(m_FillTransform), SCRIPT_PRIVATE_FIELD(m_FillContainerRect),
    SCRIPT_PRIVATE_FIELD(m_HandleTransform), SCRIPT_PRIVATE_FIELD(m_HandleContainerRect),
    SCRIPT_PRIVATE_FIELD(m_Offset), SCRIPT_CTOR(), SCRIPT_IMPLEMENTS(QuellinEngine::EventSystems::IDragReceiver),
    SCRIPT_IMPLEMENTS(QuellinEngine::EventSystems::IPotentialDragReceiver),
    SCRIPT_IMPLEMENTS(QuellinEngine::UI::ICanvasRebuildable), SCRIPT_PROPERTY(fillTransform),
    SCRIPT_PROPERTY(handleTransform), SCRIPT_PROPERTY(direction), SCRIPT_PROPERTY(minValue), SCRIPT_PROPERTY(maxValue),
    SCRIPT_PROPERTY(wholeNumbersOnly), SCRIPT_PROPERTY(value), SCRIPT_PROPERTY(normalizedValue),
    SCRIPT_PROPERTY(onValueChanged), SCRIPT_PROPERTY(keyStep), SCRIPT_PROPERTY(axis), SCRIPT_PROPERTY(reversed),
    SCRIPT_PROPERTY(transform), SCRIPT_METHOD(Rebuild), SCRIPT_METHOD(LayoutRebuildDone),
    SCRIPT_METHOD(GraphicRebuildDone), SCRIPT_METHOD(WasDestroyed), SCRIPT_METHOD(SetValue), SCRIPT_METHOD(ReceiveDrag),
    SCRIPT_METHOD(ReceivePotentialDrag), SCRIPT_METHOD(SetDirection),
    SCRIPT_ATTR(QuellinEngine::RequireComponent, QuellinEngine::TypeObjectOf<QuellinEngine::RectTransform>()),
    SCRIPT_ATTR(QuellinEngine::ComponentMenuPathAttribute, "UI/Slider"_s, 33));
