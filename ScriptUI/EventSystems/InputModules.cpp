#include "ScriptUI/EventSystems/InputModules.h"

#include <cmath>
#include <string>

#include "ScriptAPI/ComponentAttributes.h"
#include "ScriptAPI/Cursor.h"
#include "ScriptAPI/RequireComponent.h"
#include "ScriptAPI/Mathf.h"
#include "ScriptAPI/SerializeField.h"
#include "ScriptAPI/Serialization/FormerlySerializedAsAttribute.h"
#include "ScriptAPI/Time.h"
#include "ScriptUI/EventSystems/EventDispatch.h"
#include "scriptrt/Embedding.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

namespace QuellinEngine::EventSystems
{
namespace
{

bool Same(const Ref<GameObject>& a, const Ref<GameObject>& b)
{
    return QuellinEngine::Object::op_Equality(a, b);
}

// A locked pointer sends no move, enter, exit or drag.
bool CursorLocked()
{
    return Cursor::get_lockState() == CursorLockMode::Locked;
}

float SquaredLength(Vector2 v)
{
    return v.x * v.x + v.y * v.y;
}

Vector2 Minus(Vector2 a, Vector2 b)
{
    return Vector2{a.x - b.x, a.y - b.y};
}

using ED = EventDispatch;
} // namespace

Vector2 InputSource::get_mousePosition()
{
    const Vector3 p = Input::get_mousePosition();
    return Vector2{p.x, p.y};
}

// ---- InputModuleBase -------------------------------------------------------------------------

Ref<AxisEventInfo> InputModuleBase::GetAxisEventInfo(float x, float y, float moveDeadZone)
{
    if (m_AxisEventData.object() == nullptr)
        m_AxisEventData = AxisEventInfo::New(m_EventSystem);
    m_AxisEventData->Reset();
    m_AxisEventData->set_moveVector(Vector2{x, y});
    m_AxisEventData->set_moveDirection(ClassifyMoveDirection(x, y, moveDeadZone));
    return m_AxisEventData;
}

Ref<UIEventInfo> InputModuleBase::GetBaseEventInfo()
{
    if (m_BaseEventData.object() == nullptr)
        m_BaseEventData = UIEventInfo::New(m_EventSystem);
    m_BaseEventData->Reset();
    return m_BaseEventData;
}

bool InputModuleBase::WantsActivation()
{
    return get_enabled() && get_gameObject()->get_activeInHierarchy();
}

void InputModuleBase::OnEnable()
{
    UIComponentBase::OnEnable();
    m_EventSystem = GetComponent<EventSystem>();
    m_EventSystem->RefreshModules();
}

void InputModuleBase::OnDisable()
{
    if (Alive(m_EventSystem))
        m_EventSystem->RefreshModules();
    UIComponentBase::OnDisable();
}

Ref<InputSource> InputModuleBase::get_inputSource()
{
    if (Alive(m_InputOverride))
        return m_InputOverride;
    if (m_DefaultInput.object() == nullptr)
    {
        Ref<scriptrt::Array<Ref<InputSource>>> sources = GetComponents<InputSource>();
        for (int32_t i = 0; i < sources->get_Length(); ++i)
        {
            Ref<InputSource> source = sources->data()[i];
            if (Alive(source) && scriptrt::ObjectGetClass(source.object()) == InputSource::Class())
            {
                m_DefaultInput = source;
                break;
            }
        }
        if (m_DefaultInput.object() == nullptr)
            m_DefaultInput = get_gameObject()->AddComponent<InputSource>();
    }
    return m_DefaultInput;
}

RaycastResult InputModuleBase::FirstValidRaycast(Ref<ResultList> candidates)
{
    for (int32_t i = 0; i < candidates->get_Count(); ++i)
    {
        const RaycastResult& result = candidates->get_Item(i);
        if (Alive(result.m_GameObject))
            return result;
    }
    return RaycastResult{};
}

NavigationDirection InputModuleBase::ClassifyMoveDirection(float x, float y, float deadZone)
{
    // Inside the dead zone on both axes: (0.5, 0.5) is no move with the 0.6 default, as a
    // diagonal of half-pushed sticks should be; a squared-length test would call it Up.
    if (std::fabs(x) < deadZone && std::fabs(y) < deadZone)
        return NavigationDirection::None;
    if (std::fabs(x) > std::fabs(y))
        return x > 0 ? NavigationDirection::Right : NavigationDirection::Left;
    return y > 0 ? NavigationDirection::Up : NavigationDirection::Down;
}

Ref<GameObject> InputModuleBase::FindSharedAncestor(Ref<GameObject> a, Ref<GameObject> b)
{
    if (!Alive(a) || !Alive(b))
        return nullptr;
    for (Ref<Transform> ta = a->get_transform(); Alive(ta); ta = ta->get_parent())
        for (Ref<Transform> tb = b->get_transform(); Alive(tb); tb = tb->get_parent())
            if (ta.object() == tb.object())
                return ta->get_gameObject();
    return nullptr;
}

void InputModuleBase::HandlePointerExitAndEnter(Ref<PointerEventInfo> record, Ref<GameObject> newEnterTarget)
{
    Ref<PointerEventInfo::ObjectList> hovered = record->get_hoveredObjects();
    if (!Alive(newEnterTarget) || !Alive(record->get_pointerEnter()))
    {
        for (int32_t i = 0; i < hovered->get_Count(); ++i)
            ED::Execute<IPointerExitReceiver>(hovered->get_Item(i), record, ED::get_pointerExitDispatch());
        hovered->Clear();
        if (!Alive(newEnterTarget))
        {
            record->set_pointerEnter(nullptr);
            return;
        }
    }
    if (Same(record->get_pointerEnter(), newEnterTarget))
        return;
    Ref<GameObject> commonRoot = FindSharedAncestor(record->get_pointerEnter(), newEnterTarget);
    Ref<Transform> rootTransform = Alive(commonRoot) ? commonRoot->get_transform() : Ref<Transform>();
    if (Alive(record->get_pointerEnter()))
    {
        for (Ref<Transform> t = record->get_pointerEnter()->get_transform(); Alive(t); t = t->get_parent())
        {
            if (rootTransform.object() != nullptr && t.object() == rootTransform.object())
                break;
            Ref<GameObject> object = t->get_gameObject();
            ED::Execute<IPointerExitReceiver>(object, record, ED::get_pointerExitDispatch());
            hovered->Remove(object);
        }
    }
    record->set_pointerEnter(newEnterTarget);
    for (Ref<Transform> t = newEnterTarget->get_transform(); Alive(t) && !Same(t->get_gameObject(), commonRoot);
         t = t->get_parent())
    {
        Ref<GameObject> object = t->get_gameObject();
        ED::Execute<IPointerEnterReceiver>(object, record, ED::get_pointerEnterDispatch());
        hovered->Add(object);
    }
}

// ---- mouse state ---------------------------------------------------------------------------

bool MouseStateSet::AnyPressStartedThisFrame()
{
    for (int32_t i = 0; i < entries->get_Count(); ++i)
        if (entries->get_Item(i)->get_frame()->PressStartedThisFrame())
            return true;
    return false;
}

bool MouseStateSet::AnyPressEndedThisFrame()
{
    for (int32_t i = 0; i < entries->get_Count(); ++i)
        if (entries->get_Item(i)->get_frame()->PressEndedThisFrame())
            return true;
    return false;
}

Ref<MouseButtonEntry> MouseStateSet::GetEntry(PointerButton button)
{
    for (int32_t i = 0; i < entries->get_Count(); ++i)
        if (entries->get_Item(i)->get_button() == button)
            return entries->get_Item(i);
    Ref<MouseButtonEntry> entry = MouseButtonEntry::New();
    entry->set_button(button);
    entry->set_frame(MouseButtonFrame::New());
    entries->Add(entry);
    return entry;
}

void MouseStateSet::SetEntry(PointerButton button, PressState stateForMouseButton, Ref<PointerEventInfo> record)
{
    Ref<MouseButtonFrame> frame = GetEntry(button)->get_frame();
    frame->set_state(stateForMouseButton);
    frame->set_record(record);
}

// ---- PointerModuleBase ---------------------------------------------------------------------

void PointerModuleBase::ctor()
{
    InputModuleBase::ctor();
    m_PointerData = RecordMap::New();
    m_MouseState = MouseStateSet::New();
}

bool PointerModuleBase::LookupPointerRecord(int32_t id, Ref<PointerEventInfo>& data, bool create)
{
    if (m_PointerData->TryGetValue(id, data))
        return false;
    data = nullptr;
    if (!create)
        return false;
    data = PointerEventInfo::New(m_EventSystem);
    data->set_pointerId(id);
    m_PointerData->Add(id, data);
    return true;
}

void PointerModuleBase::ForgetPointerRecord(Ref<PointerEventInfo> data)
{
    m_PointerData->Remove(data->get_pointerId());
}

Ref<PointerEventInfo> PointerModuleBase::GetLastPointerRecord(int32_t id)
{
    Ref<PointerEventInfo> data;
    LookupPointerRecord(id, data, false);
    return data;
}

Ref<PointerEventInfo> PointerModuleBase::PrepareTouchPointer(Touch input, bool& pressed, bool& released)
{
    Ref<PointerEventInfo> record;
    const bool created = LookupPointerRecord(input.get_fingerId(), record, true);
    record->Reset();
    pressed = created || input.get_phase() == TouchPhase::Began;
    released = input.get_phase() == TouchPhase::Canceled || input.get_phase() == TouchPhase::Ended;
    if (created)
        record->set_position(input.get_position());
    record->set_delta(pressed ? Vector2{0, 0} : Minus(input.get_position(), record->get_position()));
    record->set_position(input.get_position());
    record->set_button(PointerButton::Left);
    m_EventSystem->RaycastAll(record, m_RaycastResultCache);
    record->set_pointerCurrentRaycast(FirstValidRaycast(m_RaycastResultCache));
    m_RaycastResultCache->Clear();
    return record;
}

void PointerModuleBase::CopyPointerState(Ref<PointerEventInfo> from, Ref<PointerEventInfo> to)
{
    to->set_position(from->get_position());
    to->set_delta(from->get_delta());
    to->set_scrollDelta(from->get_scrollDelta());
    to->set_pointerCurrentRaycast(from->get_pointerCurrentRaycast());
    to->set_pointerEnter(from->get_pointerEnter());
}

PressState PointerModuleBase::PressStateOfMouseButton(int32_t buttonId)
{
    Ref<InputSource> source = get_inputSource();
    const bool down = source->GetMouseButtonDown(buttonId);
    const bool up = source->GetMouseButtonUp(buttonId);
    if (down && up)
        return PressState::PressedAndReleased;
    if (down)
        return PressState::Pressed;
    if (up)
        return PressState::Released;
    return PressState::Unchanged;
}

Ref<MouseStateSet> PointerModuleBase::PrepareMouseState(int32_t)
{
    Ref<InputSource> source = get_inputSource();
    Ref<PointerEventInfo> left;
    if (LookupPointerRecord(kMouseLeftId, left, true))
    {
        left->Reset();
        left->set_position(source->get_mousePosition());
    }
    else
        left->Reset();
    const Vector2 position = source->get_mousePosition();
    if (CursorLocked())
    {
        left->set_position(Vector2{-1, -1});
        left->set_delta(Vector2{0, 0});
    }
    else
    {
        left->set_delta(Minus(position, left->get_position()));
        left->set_position(position);
    }
    left->set_scrollDelta(source->get_mouseScrollDelta());
    left->set_button(PointerButton::Left);
    m_EventSystem->RaycastAll(left, m_RaycastResultCache);
    left->set_pointerCurrentRaycast(FirstValidRaycast(m_RaycastResultCache));
    m_RaycastResultCache->Clear();

    Ref<PointerEventInfo> right, middle;
    LookupPointerRecord(kMouseRightId, right, true);
    CopyPointerState(left, right);
    right->set_button(PointerButton::Right);
    LookupPointerRecord(kMouseMiddleId, middle, true);
    CopyPointerState(left, middle);
    middle->set_button(PointerButton::Middle);

    m_MouseState->SetEntry(PointerButton::Left, PressStateOfMouseButton(0), left);
    m_MouseState->SetEntry(PointerButton::Right, PressStateOfMouseButton(1), right);
    m_MouseState->SetEntry(PointerButton::Middle, PressStateOfMouseButton(2), middle);
    return m_MouseState;
}

bool PointerModuleBase::DragThresholdPassed(Vector2 pressPos, Vector2 currentPos, float threshold,
                                            bool useDragThreshold)
{
    if (!useDragThreshold)
        return true;
    return SquaredLength(Minus(pressPos, currentPos)) >= threshold * threshold;
}

void PointerModuleBase::ProcessPointerMove(Ref<PointerEventInfo> pointerEvent)
{
    Ref<GameObject> target =
        CursorLocked() ? Ref<GameObject>() : pointerEvent->get_pointerCurrentRaycast().m_GameObject;
    HandlePointerExitAndEnter(pointerEvent, target);
}

void PointerModuleBase::ProcessPointerDrag(Ref<PointerEventInfo> pointerEvent)
{
    if (!pointerEvent->IsMoving() || CursorLocked() || !Alive(pointerEvent->get_pointerDrag()))
        return;
    if (!pointerEvent->get_isDragging() &&
        DragThresholdPassed(pointerEvent->get_pressPosition(), pointerEvent->get_position(),
                            float(m_EventSystem->get_dragThreshold()), pointerEvent->get_applyDragThreshold()))
    {
        ED::Execute<IBeginDragReceiver>(pointerEvent->get_pointerDrag(), pointerEvent, ED::get_beginDragDispatch());
        pointerEvent->set_isDragging(true);
    }
    if (pointerEvent->get_isDragging())
    {
        if (!Same(pointerEvent->get_pointerPress(), pointerEvent->get_pointerDrag()))
        {
            ED::Execute<IPointerUpReceiver>(pointerEvent->get_pointerPress(), pointerEvent,
                                            ED::get_pointerUpDispatch());
            pointerEvent->set_clickEligible(false);
            pointerEvent->set_pointerPress(nullptr);
            pointerEvent->set_rawPointerPress(nullptr);
        }
        ED::Execute<IDragReceiver>(pointerEvent->get_pointerDrag(), pointerEvent, ED::get_dragDispatch());
    }
}

bool PointerModuleBase::IsPointerOverObject(int32_t pointerId)
{
    Ref<PointerEventInfo> record = GetLastPointerRecord(pointerId);
    return record.object() != nullptr && Alive(record->get_pointerEnter());
}

void PointerModuleBase::ClearPointersAndSelection()
{
    Ref<UIEventInfo> base = GetBaseEventInfo();
    for (auto pair : *m_PointerData)
        HandlePointerExitAndEnter(pair.Value, nullptr);
    m_PointerData->Clear();
    m_EventSystem->SetSelectedGameObject(nullptr, base);
}

void PointerModuleBase::DeselectIfPressedElsewhere(Ref<GameObject> currentOverGo, Ref<UIEventInfo> pointerEvent)
{
    Ref<GameObject> selectHandler = ED::GetEventHandler<ISelectReceiver>(currentOverGo);
    if (!Same(selectHandler, m_EventSystem->get_currentSelectedGameObject()))
        m_EventSystem->SetSelectedGameObject(nullptr, pointerEvent);
}

void PointerModuleBase::ProcessPress(const Ref<PointerEventInfo>& record, bool sendEnterExit)
{
    Ref<GameObject> over = record->get_pointerCurrentRaycast().m_GameObject;
    record->set_clickEligible(true);
    record->set_delta(Vector2{0, 0});
    record->set_isDragging(false);
    record->set_applyDragThreshold(true);
    record->set_pressPosition(record->get_position());
    record->set_pointerPressRaycast(record->get_pointerCurrentRaycast());
    DeselectIfPressedElsewhere(over, record);
    if (sendEnterExit && !Same(record->get_pointerEnter(), over))
    {
        HandlePointerExitAndEnter(record, over);
        record->set_pointerEnter(over);
    }
    Ref<GameObject> newPressed =
        ED::ExecuteHierarchy<IPointerDownReceiver>(over, record, ED::get_pointerDownDispatch());
    if (newPressed.object() == nullptr)
        newPressed = ED::GetEventHandler<IPointerClickReceiver>(over);
    const float now = Time::get_unscaledTime();
    if (Same(newPressed, record->get_previousPress()))
    {
        const float sincePress = now - record->get_lastClickTime();
        record->set_clickCount(sincePress < 0.3f ? record->get_clickCount() + 1 : 1);
        record->set_lastClickTime(now);
    }
    else
        record->set_clickCount(1);
    record->set_pointerPress(newPressed);
    record->set_rawPointerPress(over);
    record->set_lastClickTime(now);
    record->set_pointerDrag(ED::GetEventHandler<IDragReceiver>(over));
    if (Alive(record->get_pointerDrag()))
        ED::Execute<IPotentialDragReceiver>(record->get_pointerDrag(), record, ED::get_potentialDragDispatch());
}

void PointerModuleBase::ProcessRelease(const Ref<PointerEventInfo>& record)
{
    Ref<GameObject> over = record->get_pointerCurrentRaycast().m_GameObject;
    ED::Execute<IPointerUpReceiver>(record->get_pointerPress(), record, ED::get_pointerUpDispatch());
    Ref<GameObject> clickHandler = ED::GetEventHandler<IPointerClickReceiver>(over);
    const bool dragging = Alive(record->get_pointerDrag()) && record->get_isDragging();
    if (Same(record->get_pointerPress(), clickHandler) && record->get_clickEligible())
        ED::Execute<IPointerClickReceiver>(record->get_pointerPress(), record, ED::get_pointerClickDispatch());
    else if (dragging)
        ED::ExecuteHierarchy<IDropReceiver>(over, record, ED::get_dropDispatch());
    record->set_clickEligible(false);
    record->set_pointerPress(nullptr);
    record->set_rawPointerPress(nullptr);
    if (dragging)
        ED::Execute<IEndDragReceiver>(record->get_pointerDrag(), record, ED::get_endDragDispatch());
    record->set_isDragging(false);
    record->set_pointerDrag(nullptr);
}

void PointerModuleBase::ProcessPressAndRelease(Ref<PointerEventInfo> record, bool pressed, bool released)
{
    if (pressed)
        ProcessPress(record, true);
    if (released)
    {
        ProcessRelease(record);
        ED::ExecuteHierarchy<IPointerExitReceiver>(record->get_pointerEnter(), record, ED::get_pointerExitDispatch());
        record->set_pointerEnter(nullptr);
    }
}

bool PointerModuleBase::ProcessTouches()
{
    Ref<InputSource> source = get_inputSource();
    for (int32_t i = 0; i < source->get_touchCount(); ++i)
    {
        Touch touch = source->GetTouch(i);
        if (touch.get_type() == TouchType::Indirect)
            continue;
        bool pressed = false, released = false;
        Ref<PointerEventInfo> record = PrepareTouchPointer(touch, pressed, released);
        ProcessPressAndRelease(record, pressed, released);
        if (!released)
        {
            ProcessPointerMove(record);
            ProcessPointerDrag(record);
        }
        else
            ForgetPointerRecord(record);
    }
    return source->get_touchCount() > 0;
}

Ref<System::String> PointerModuleBase::ToString()
{
    std::string text = std::string("<b>Pointer Input Module of type: </b>") +
                       scriptrt::ClassGetFullName(scriptrt::ObjectGetClass(this)) + "\n";
    for (auto pair : *m_PointerData)
    {
        if (pair.Value.object() == nullptr)
            continue;
        text += "<B>Pointer:</b> " + std::to_string(pair.Key) + "\n" + pair.Value->ToString()->ToUTF8() + "\n";
    }
    return System::String::FromUTF8(text);
}

// ---- StandaloneInputModule -----------------------------------------------------------------

void StandaloneInputModule::ctor()
{
    PointerModuleBase::ctor();
    m_HorizontalAxis = "Horizontal"_s;
    m_VerticalAxis = "Vertical"_s;
    m_SubmitButton = "Submit"_s;
    m_CancelButton = "Cancel"_s;
    m_InputActionsPerSecond = 10;
    m_RepeatDelay = 0.5f;
    m_ForceModuleActive = false;
}

void StandaloneInputModule::Tick()
{
    m_LastMousePosition = m_MousePosition;
    m_MousePosition = get_inputSource()->get_mousePosition();
}

bool StandaloneInputModule::IsSupported()
{
    Ref<InputSource> source = get_inputSource();
    return m_ForceModuleActive || source->get_mousePresent() || source->get_touchSupported();
}

bool StandaloneInputModule::WantsActivation()
{
    if (!PointerModuleBase::WantsActivation())
        return false;
    Ref<InputSource> source = get_inputSource();
    bool should = m_ForceModuleActive;
    should |= source->GetButtonDown(m_SubmitButton);
    should |= source->GetButtonDown(m_CancelButton);
    should |= !Mathf::Approximately(source->GetAxisRaw(m_HorizontalAxis), 0.0f);
    should |= !Mathf::Approximately(source->GetAxisRaw(m_VerticalAxis), 0.0f);
    should |= SquaredLength(Minus(m_MousePosition, m_LastMousePosition)) > 0.0f;
    should |= source->GetMouseButtonDown(0);
    should |= source->get_touchCount() > 0;
    return should;
}

void StandaloneInputModule::Activate()
{
    PointerModuleBase::Activate();
    m_MousePosition = get_inputSource()->get_mousePosition();
    m_LastMousePosition = m_MousePosition;
    Ref<GameObject> toSelect = m_EventSystem->get_currentSelectedGameObject();
    if (!Alive(toSelect))
        toSelect = m_EventSystem->get_initialSelection();
    m_EventSystem->SetSelectedGameObject(toSelect, GetBaseEventInfo());
}

void StandaloneInputModule::Deactivate()
{
    PointerModuleBase::Deactivate();
    ClearPointersAndSelection();
}

void StandaloneInputModule::Process()
{
    bool used = SendUpdateToSelection();
    if (m_EventSystem->get_navigationEventsEnabled())
    {
        if (!used)
            used = SendMoveToSelection();
        if (!used)
            SendSubmitToSelection();
    }
    if (!ProcessTouches() && get_inputSource()->get_mousePresent())
        ProcessMouse(0);
}

bool StandaloneInputModule::SendUpdateToSelection()
{
    Ref<GameObject> selected = m_EventSystem->get_currentSelectedGameObject();
    if (!Alive(selected))
        return false;
    Ref<UIEventInfo> record = GetBaseEventInfo();
    ED::Execute<IUpdateSelectedReceiver>(selected, record, ED::get_updateSelectedDispatch());
    return record->IsUsed();
}

Vector2 StandaloneInputModule::ReadMoveVector()
{
    Ref<InputSource> source = get_inputSource();
    Vector2 move{source->GetAxisRaw(m_HorizontalAxis), source->GetAxisRaw(m_VerticalAxis)};
    if (source->GetButtonDown(m_HorizontalAxis))
        move.x = move.x < 0 ? -1.0f : (move.x > 0 ? 1.0f : move.x);
    if (source->GetButtonDown(m_VerticalAxis))
        move.y = move.y < 0 ? -1.0f : (move.y > 0 ? 1.0f : move.y);
    return move;
}

bool StandaloneInputModule::SendMoveToSelection()
{
    const float now = Time::get_unscaledTime();
    const Vector2 move = ReadMoveVector();
    if (Mathf::Approximately(move.x, 0.0f) && Mathf::Approximately(move.y, 0.0f))
    {
        m_ConsecutiveMoveCount = 0;
        return false;
    }
    Ref<InputSource> source = get_inputSource();
    bool allow = source->GetButtonDown(m_HorizontalAxis) || source->GetButtonDown(m_VerticalAxis);
    const bool similarDir = move.x * m_LastMoveVector.x + move.y * m_LastMoveVector.y > 0;
    if (!allow)
    {
        if (similarDir && m_ConsecutiveMoveCount == 1)
            allow = now > m_PrevActionTime + m_RepeatDelay;
        else
            allow = now > m_PrevActionTime + 1.0f / m_InputActionsPerSecond;
    }
    if (!allow)
        return false;
    Ref<AxisEventInfo> record = GetAxisEventInfo(move.x, move.y, 0.6f);
    if (record->get_moveDirection() != NavigationDirection::None)
    {
        ED::Execute<IMoveReceiver>(m_EventSystem->get_currentSelectedGameObject(), record, ED::get_moveDispatch());
        if (!similarDir)
            m_ConsecutiveMoveCount = 0;
        ++m_ConsecutiveMoveCount;
        m_PrevActionTime = now;
        m_LastMoveVector = move;
    }
    else
        m_ConsecutiveMoveCount = 0;
    return record->IsUsed();
}

bool StandaloneInputModule::SendSubmitToSelection()
{
    if (!Alive(m_EventSystem->get_currentSelectedGameObject()))
        return false;
    Ref<UIEventInfo> record = GetBaseEventInfo();
    Ref<InputSource> source = get_inputSource();
    if (source->GetButtonDown(m_SubmitButton))
        ED::Execute<ISubmitReceiver>(m_EventSystem->get_currentSelectedGameObject(), record, ED::get_submitDispatch());
    if (source->GetButtonDown(m_CancelButton))
        ED::Execute<ICancelReceiver>(m_EventSystem->get_currentSelectedGameObject(), record, ED::get_cancelDispatch());
    return record->IsUsed();
}

void StandaloneInputModule::ProcessMouseButton(Ref<MouseButtonFrame> frame)
{
    Ref<PointerEventInfo> record = frame->get_record();
    Ref<GameObject> over = record->get_pointerCurrentRaycast().m_GameObject;
    if (frame->PressStartedThisFrame())
        ProcessPress(record, false);
    if (frame->PressEndedThisFrame())
    {
        ProcessRelease(record);
        if (!Same(over, record->get_pointerEnter()))
        {
            HandlePointerExitAndEnter(record, nullptr);
            HandlePointerExitAndEnter(record, over);
        }
    }
}

void StandaloneInputModule::ProcessMouse(int32_t id)
{
    Ref<MouseStateSet> state = PrepareMouseState(id);
    Ref<MouseButtonFrame> left = state->GetEntry(PointerButton::Left)->get_frame();
    Ref<PointerEventInfo> leftRecord = left->get_record();
    if (AutoSelectOnPress())
        m_EventSystem->SetSelectedGameObject(leftRecord->get_pointerCurrentRaycast().m_GameObject, leftRecord);
    ProcessMouseButton(left);
    ProcessPointerMove(leftRecord);
    ProcessPointerDrag(leftRecord);
    Ref<MouseButtonFrame> right = state->GetEntry(PointerButton::Right)->get_frame();
    ProcessMouseButton(right);
    ProcessPointerDrag(right->get_record());
    Ref<MouseButtonFrame> middle = state->GetEntry(PointerButton::Middle)->get_frame();
    ProcessMouseButton(middle);
    ProcessPointerDrag(middle->get_record());
    if (!Mathf::Approximately(SquaredLength(leftRecord->get_scrollDelta()), 0.0f))
    {
        Ref<GameObject> target =
            ED::GetEventHandler<IScrollReceiver>(leftRecord->get_pointerCurrentRaycast().m_GameObject);
        ED::ExecuteHierarchy<IScrollReceiver>(target, leftRecord, ED::get_scrollDispatch());
    }
}

// ---- TouchInputModule ----------------------------------------------------------------------

bool TouchInputModule::UsesMouseAsTouch()
{
    return !get_inputSource()->get_touchSupported();
}

void TouchInputModule::Tick()
{
    m_LastMousePosition = m_MousePosition;
    m_MousePosition = get_inputSource()->get_mousePosition();
}

bool TouchInputModule::IsSupported()
{
    return m_ForceModuleActive || get_inputSource()->get_touchSupported();
}

bool TouchInputModule::WantsActivation()
{
    if (!PointerModuleBase::WantsActivation())
        return false;
    if (m_ForceModuleActive)
        return true;
    Ref<InputSource> source = get_inputSource();
    if (UsesMouseAsTouch())
        return source->GetMouseButtonDown(0) || SquaredLength(Minus(m_MousePosition, m_LastMousePosition)) > 0.0f;
    return source->get_touchCount() > 0;
}

void TouchInputModule::Process()
{
    if (UsesMouseAsTouch())
        ProcessMouseAsTouch();
    else
        ProcessTouches();
}

void TouchInputModule::ProcessMouseAsTouch()
{
    Ref<MouseStateSet> state = PrepareMouseState(0);
    Ref<MouseButtonFrame> left = state->GetEntry(PointerButton::Left)->get_frame();
    Ref<PointerEventInfo> record = left->get_record();
    if (left->PressStartedThisFrame())
        record->set_delta(Vector2{0, 0});
    ProcessPressAndRelease(record, left->PressStartedThisFrame(), left->PressEndedThisFrame());
    if (get_inputSource()->GetMouseButton(0))
    {
        ProcessPointerMove(record);
        ProcessPointerDrag(record);
    }
}

Ref<System::String> TouchInputModule::ToString()
{
    std::string text = UsesMouseAsTouch() ? "Input: the mouse stands in for touch\n" : "Input: touch\n";
    if (UsesMouseAsTouch())
    {
        Ref<PointerEventInfo> record = GetLastPointerRecord(kMouseLeftId);
        if (record.object() != nullptr)
            text += record->ToString()->ToUTF8();
    }
    else
    {
        for (auto pair : *m_PointerData)
            if (pair.Value.object() != nullptr)
                text += pair.Value->ToString()->ToUTF8() + "\n";
    }
    return System::String::FromUTF8(text);
}
} // namespace QuellinEngine::EventSystems

SCRIPT_REFLECT(QuellinEngine::EventSystems::InputSource, "QuellinEngine.EventSystems",
               SCRIPT_PROPERTY(compositionString), SCRIPT_PROPERTY(imeCompositionMode),
               SCRIPT_PROPERTY(compositionCursorPos), SCRIPT_PROPERTY(mousePresent), SCRIPT_METHOD(GetMouseButtonDown),
               SCRIPT_METHOD(GetMouseButtonUp), SCRIPT_METHOD(GetMouseButton), SCRIPT_PROPERTY(mousePosition),
               SCRIPT_PROPERTY(mouseScrollDelta), SCRIPT_PROPERTY(touchSupported), SCRIPT_PROPERTY(touchCount),
               SCRIPT_METHOD(GetTouch), SCRIPT_METHOD(GetAxisRaw), SCRIPT_METHOD(GetButtonDown));
SCRIPT_REFLECT(QuellinEngine::EventSystems::InputModuleBase, "QuellinEngine.EventSystems",
               SCRIPT_PROTECTED_FIELD(m_RaycastResultCache), SCRIPT_PRIVATE_FIELD(m_AxisEventData),
               SCRIPT_PRIVATE_FIELD(m_EventSystem), SCRIPT_PRIVATE_FIELD(m_BaseEventData),
               SCRIPT_PROTECTED_FIELD(m_InputOverride), SCRIPT_PRIVATE_FIELD(m_DefaultInput), SCRIPT_METHOD(Process),
               SCRIPT_METHOD(GetAxisEventInfo), SCRIPT_METHOD(GetBaseEventInfo), SCRIPT_METHOD(IsPointerOverObject),
               SCRIPT_METHOD(WantsActivation), SCRIPT_METHOD(Deactivate), SCRIPT_METHOD(Activate), SCRIPT_METHOD(Tick),
               SCRIPT_METHOD(IsSupported), SCRIPT_PROPERTY(inputSource), SCRIPT_PROPERTY(eventSystem),
               SCRIPT_METHOD(FirstValidRaycast),
               SCRIPT_METHOD_SIG(ClassifyMoveDirection, QuellinEngine::EventSystems::NavigationDirection(float, float)),
               SCRIPT_METHOD_SIG(ClassifyMoveDirection,
                                 QuellinEngine::EventSystems::NavigationDirection(float, float, float)),
               SCRIPT_METHOD(FindSharedAncestor), SCRIPT_METHOD(HandlePointerExitAndEnter),
               SCRIPT_ATTR(QuellinEngine::RequireComponent,
                           QuellinEngine::TypeObjectOf<QuellinEngine::EventSystems::EventSystem>()));
SCRIPT_REFLECT(QuellinEngine::EventSystems::MouseButtonFrame, "QuellinEngine.EventSystems", SCRIPT_PRIVATE_FIELD(state),
               SCRIPT_PRIVATE_FIELD(record), SCRIPT_PROPERTY(state), SCRIPT_PROPERTY(record),
               SCRIPT_METHOD(PressStartedThisFrame), SCRIPT_METHOD(PressEndedThisFrame));
SCRIPT_REFLECT(QuellinEngine::EventSystems::MouseButtonEntry, "QuellinEngine.EventSystems",
               SCRIPT_PRIVATE_FIELD(button), SCRIPT_PRIVATE_FIELD(frame), SCRIPT_PROPERTY(button),
               SCRIPT_PROPERTY(frame));
SCRIPT_REFLECT(QuellinEngine::EventSystems::MouseStateSet, "QuellinEngine.EventSystems", SCRIPT_PRIVATE_FIELD(entries),
               SCRIPT_METHOD(AnyPressStartedThisFrame), SCRIPT_METHOD(AnyPressEndedThisFrame), SCRIPT_METHOD(GetEntry),
               SCRIPT_METHOD(SetEntry));
SCRIPT_REFLECT(QuellinEngine::EventSystems::PointerModuleBase, "QuellinEngine.EventSystems",
               SCRIPT_PROTECTED_FIELD(m_PointerData), SCRIPT_PRIVATE_FIELD(m_MouseState),
               SCRIPT_METHOD_SIG(PrepareMouseState, scriptrt::Ref<QuellinEngine::EventSystems::MouseStateSet>()),
               SCRIPT_METHOD_SIG(PrepareMouseState, scriptrt::Ref<QuellinEngine::EventSystems::MouseStateSet>(int32_t)),
               SCRIPT_METHOD(ProcessPointerMove), SCRIPT_METHOD(ProcessPointerDrag), SCRIPT_METHOD(ForgetPointerRecord),
               SCRIPT_METHOD(GetLastPointerRecord), SCRIPT_METHOD(CopyPointerState),
               SCRIPT_METHOD(PressStateOfMouseButton), SCRIPT_METHOD(DragThresholdPassed),
               SCRIPT_METHOD(ClearPointersAndSelection), SCRIPT_METHOD(DeselectIfPressedElsewhere));
SCRIPT_REFLECT(QuellinEngine::EventSystems::StandaloneInputModule, "QuellinEngine.EventSystems",
               SCRIPT_PRIVATE_FIELD(m_PrevActionTime), SCRIPT_PRIVATE_FIELD(m_LastMoveVector),
               SCRIPT_PRIVATE_FIELD(m_ConsecutiveMoveCount), SCRIPT_PRIVATE_FIELD(m_LastMousePosition),
               SCRIPT_PRIVATE_FIELD(m_MousePosition),
               SCRIPT_PRIVATE_FIELD(m_HorizontalAxis, SCRIPT_ATTR(QuellinEngine::SerializeField)),
               SCRIPT_PRIVATE_FIELD(m_VerticalAxis, SCRIPT_ATTR(QuellinEngine::SerializeField)),
               SCRIPT_PRIVATE_FIELD(m_SubmitButton, SCRIPT_ATTR(QuellinEngine::SerializeField)),
               SCRIPT_PRIVATE_FIELD(m_CancelButton, SCRIPT_ATTR(QuellinEngine::SerializeField)),
               SCRIPT_PRIVATE_FIELD(m_InputActionsPerSecond, SCRIPT_ATTR(QuellinEngine::SerializeField)),
               SCRIPT_PRIVATE_FIELD(m_RepeatDelay, SCRIPT_ATTR(QuellinEngine::SerializeField)),
               SCRIPT_PRIVATE_FIELD(m_ForceModuleActive, SCRIPT_ATTR(QuellinEngine::SerializeField),
                                    SCRIPT_ATTR(QuellinEngine::Serialization::FormerlySerializedAsAttribute,
                                                "m_AllowActivationOnMobileDevice"_s)),
               SCRIPT_PROPERTY(horizontalAxisName), SCRIPT_PROPERTY(verticalAxisName),
               SCRIPT_PROPERTY(submitButtonName), SCRIPT_PROPERTY(cancelButtonName),
               SCRIPT_PROPERTY(navigationRepeatRate), SCRIPT_PROPERTY(navigationRepeatDelay),
               SCRIPT_PROPERTY(forceModuleActive), SCRIPT_PROPERTY(allowActivationOnMobileDevice),
               SCRIPT_PROPERTY(legacyInputMode), SCRIPT_METHOD(AutoSelectOnPress), SCRIPT_METHOD(ProcessMouse));
SCRIPT_REFLECT(QuellinEngine::EventSystems::TouchInputModule, "QuellinEngine.EventSystems",
               SCRIPT_PRIVATE_FIELD(m_LastMousePosition), SCRIPT_PRIVATE_FIELD(m_MousePosition),
               SCRIPT_PRIVATE_FIELD(m_ForceModuleActive, SCRIPT_ATTR(QuellinEngine::SerializeField),
                                    SCRIPT_ATTR(QuellinEngine::Serialization::FormerlySerializedAsAttribute,
                                                "m_AllowActivationOnStandalone"_s)),
               SCRIPT_PROPERTY(forceModuleActive), SCRIPT_PROPERTY(allowActivationOnStandalone),
               SCRIPT_METHOD(UsesMouseAsTouch));
