#pragma once
// QuellinEngine.EventSystems input modules: InputSource is the component every module reads
// device input through (a derived source can stand in for the engine's input); InputModuleBase
// is the contract with the event system (activation, Process, shared records and the
// exit-and-enter walk); PointerModuleBase keeps one PointerEventInfo per pointer across frames
// and shares the touch and mouse preparation and the drag logic; StandaloneInputModule
// ("Event/Standalone Input Module") turns touches, the mouse and the named navigation axes and
// buttons into UI events.
//
//     Ref<GameObject> ui = GameObject::New("EventSystem"_s);
//     ui->AddComponent<EventSystem>();
//     ui->AddComponent<StandaloneInputModule>()->set_forceModuleActive(true);
#include <cstdint>

#include "ScriptAPI/Input.h"
#include "ScriptAPI/Touch.h"
#include "ScriptUI/EventSystems/EventSystem.h"

namespace QuellinEngine::EventSystems
{
class InputSource : public UIComponentBase
{
    SCRIPT_CLASS(InputSource, UIComponentBase);

public:
    virtual Ref<System::String> get_compositionString() { return Input::get_compositionString(); }
    virtual IMECompositionMode get_imeCompositionMode() { return Input::get_imeCompositionMode(); }
    virtual void set_imeCompositionMode(IMECompositionMode value) { Input::set_imeCompositionMode(value); }
    virtual Vector2 get_compositionCursorPos() { return Input::get_compositionCursorPos(); }
    virtual void set_compositionCursorPos(Vector2 value) { Input::set_compositionCursorPos(value); }
    virtual bool get_mousePresent() { return Input::get_mousePresent(); }
    virtual bool GetMouseButtonDown(int32_t button) { return Input::GetMouseButtonDown(button); }
    virtual bool GetMouseButtonUp(int32_t button) { return Input::GetMouseButtonUp(button); }
    virtual bool GetMouseButton(int32_t button) { return Input::GetMouseButton(button); }
    virtual Vector2 get_mousePosition();
    virtual Vector2 get_mouseScrollDelta() { return Input::get_mouseScrollDelta(); }
    virtual bool get_touchSupported() { return Input::get_touchSupported(); }
    virtual int32_t get_touchCount() { return Input::get_touchCount(); }
    virtual Touch GetTouch(int32_t index) { return Input::GetTouch(index); }
    virtual float GetAxisRaw(Ref<System::String> axisName) { return Input::GetAxisRaw(axisName); }
    virtual bool GetButtonDown(Ref<System::String> buttonName) { return Input::GetButtonDown(buttonName); }
};

class InputModuleBase : public UIComponentBase
{
    SCRIPT_CLASS(InputModuleBase, UIComponentBase);

public:
    using ResultList = System::Collections::Generic::List<RaycastResult>;
    void ctor() { m_RaycastResultCache = ResultList::New(); }

    virtual void Process() = 0;
    virtual Ref<AxisEventInfo> GetAxisEventInfo(float x, float y, float moveDeadZone);
    virtual Ref<UIEventInfo> GetBaseEventInfo();
    virtual bool IsPointerOverObject(int32_t pointerId) { return false; }
    virtual bool WantsActivation();
    virtual void Deactivate() {}
    virtual void Activate() {}
    virtual void Tick() {}
    virtual bool IsSupported() { return true; }

    void OnEnable() override;
    void OnDisable() override;

    Ref<InputSource> get_inputSource();
    Ref<InputSource> get_inputOverride() { return m_InputOverride; }
    void set_inputOverride(Ref<InputSource> value) { m_InputOverride = value; }
    Ref<EventSystem> get_eventSystem() { return m_EventSystem; }
    Ref<ResultList> get_raycastCache() { return m_RaycastResultCache; }

    static RaycastResult FirstValidRaycast(Ref<ResultList> candidates);
    static NavigationDirection ClassifyMoveDirection(float x, float y) { return ClassifyMoveDirection(x, y, 0.6f); }
    static NavigationDirection ClassifyMoveDirection(float x, float y, float deadZone);
    static Ref<GameObject> FindSharedAncestor(Ref<GameObject> a, Ref<GameObject> b);
    void HandlePointerExitAndEnter(Ref<PointerEventInfo> currentPointerData, Ref<GameObject> newEnterTarget);

protected:
    friend struct scriptrt::Reflect<InputModuleBase>;
    Ref<ResultList> m_RaycastResultCache;
    Ref<AxisEventInfo> m_AxisEventData;
    Ref<EventSystem> m_EventSystem;
    Ref<UIEventInfo> m_BaseEventData;
    Ref<InputSource> m_InputOverride;
    Ref<InputSource> m_DefaultInput;
};

class MouseButtonFrame : public System::Object
{
    SCRIPT_CLASS(MouseButtonFrame, System::Object);

public:
    PressState get_state() { return state; }
    void set_state(PressState value) { state = value; }
    Ref<PointerEventInfo> get_record() { return record; }
    void set_record(Ref<PointerEventInfo> value) { record = value; }
    bool PressStartedThisFrame() { return state == PressState::Pressed || state == PressState::PressedAndReleased; }
    bool PressEndedThisFrame() { return state == PressState::Released || state == PressState::PressedAndReleased; }

private:
    friend struct scriptrt::Reflect<MouseButtonFrame>;
    PressState state = PressState::Pressed;
    Ref<PointerEventInfo> record;
};

class MouseButtonEntry : public System::Object
{
    SCRIPT_CLASS(MouseButtonEntry, System::Object);

public:
    PointerButton get_button() { return button; }
    void set_button(PointerButton value) { button = value; }
    Ref<MouseButtonFrame> get_frame() { return frame; }
    void set_frame(Ref<MouseButtonFrame> value) { frame = value; }

private:
    friend struct scriptrt::Reflect<MouseButtonEntry>;
    PointerButton button = PointerButton::Left;
    Ref<MouseButtonFrame> frame;
};

class MouseStateSet : public System::Object
{
    SCRIPT_CLASS(MouseStateSet, System::Object);

public:
    using EntryList = System::Collections::Generic::List<Ref<MouseButtonEntry>>;
    void ctor() { entries = EntryList::New(); }
    bool AnyPressStartedThisFrame();
    bool AnyPressEndedThisFrame();
    Ref<MouseButtonEntry> GetEntry(PointerButton button);
    void SetEntry(PointerButton button, PressState stateForMouseButton, Ref<PointerEventInfo> record);

private:
    friend struct scriptrt::Reflect<MouseStateSet>;
    Ref<EntryList> entries;
};

class PointerModuleBase : public InputModuleBase
{
    SCRIPT_CLASS(PointerModuleBase, InputModuleBase);

public:
    static constexpr int32_t kMouseLeftId = -1;
    static constexpr int32_t kMouseRightId = -2;
    static constexpr int32_t kMouseMiddleId = -3;
    using RecordMap = System::Collections::Generic::Dictionary<int32_t, Ref<PointerEventInfo>>;

    void ctor();

    virtual Ref<MouseStateSet> PrepareMouseState() { return PrepareMouseState(0); }
    virtual Ref<MouseStateSet> PrepareMouseState(int32_t id);
    virtual void ProcessPointerMove(Ref<PointerEventInfo> pointerEvent);
    virtual void ProcessPointerDrag(Ref<PointerEventInfo> pointerEvent);
    bool IsPointerOverObject(int32_t pointerId) override;
    Ref<System::String> ToString() override;

    bool LookupPointerRecord(int32_t id, Ref<PointerEventInfo>& data, bool create);
    void ForgetPointerRecord(Ref<PointerEventInfo> data);
    Ref<PointerEventInfo> GetLastPointerRecord(int32_t id);
    Ref<PointerEventInfo> PrepareTouchPointer(Touch input, bool& pressed, bool& released);
    static void CopyPointerState(Ref<PointerEventInfo> from, Ref<PointerEventInfo> to);
    PressState PressStateOfMouseButton(int32_t buttonId);
    static bool DragThresholdPassed(Vector2 pressPos, Vector2 currentPos, float threshold, bool useDragThreshold);
    void ClearPointersAndSelection();
    void DeselectIfPressedElsewhere(Ref<GameObject> currentOverGo, Ref<UIEventInfo> pointerEvent);
    Ref<RecordMap> get_pointerRecords() { return m_PointerData; }

protected:
    // The press and release bookkeeping both pointer modules share; `sendEnterExit` is off for
    // the mouse, whose enter and exit come from its move.
    void ProcessPress(const Ref<PointerEventInfo>& record, bool sendEnterExit);
    void ProcessRelease(const Ref<PointerEventInfo>& record);
    void ProcessPressAndRelease(Ref<PointerEventInfo> record, bool pressed, bool released);
    bool ProcessTouches();

    friend struct scriptrt::Reflect<PointerModuleBase>;
    Ref<RecordMap> m_PointerData;
    Ref<MouseStateSet> m_MouseState;
};

// Obsolete: the standalone module handles mouse and keys together.
enum class InputMode : int32_t
{
    Mouse = 0,
    Buttons = 1,
};
SCRIPT_ENUM(InputMode, "QuellinEngine.EventSystems", Mouse, Buttons);

class StandaloneInputModule : public PointerModuleBase
{
    SCRIPT_CLASS(StandaloneInputModule, PointerModuleBase);

public:
    void ctor();

    Ref<System::String> get_horizontalAxisName() { return m_HorizontalAxis; }
    void set_horizontalAxisName(Ref<System::String> value) { m_HorizontalAxis = value; }
    Ref<System::String> get_verticalAxisName() { return m_VerticalAxis; }
    void set_verticalAxisName(Ref<System::String> value) { m_VerticalAxis = value; }
    Ref<System::String> get_submitButtonName() { return m_SubmitButton; }
    void set_submitButtonName(Ref<System::String> value) { m_SubmitButton = value; }
    Ref<System::String> get_cancelButtonName() { return m_CancelButton; }
    void set_cancelButtonName(Ref<System::String> value) { m_CancelButton = value; }
    float get_navigationRepeatRate() { return m_InputActionsPerSecond; }
    void set_navigationRepeatRate(float value) { m_InputActionsPerSecond = value; }
    float get_navigationRepeatDelay() { return m_RepeatDelay; }
    void set_navigationRepeatDelay(float value) { m_RepeatDelay = value; }
    bool get_forceModuleActive() { return m_ForceModuleActive; }
    void set_forceModuleActive(bool value) { m_ForceModuleActive = value; }
    // Obsolete alias of forceModuleActive.
    bool get_allowActivationOnMobileDevice() { return m_ForceModuleActive; }
    void set_allowActivationOnMobileDevice(bool value) { m_ForceModuleActive = value; }
    // Obsolete: always Mouse.
    InputMode get_legacyInputMode() { return InputMode::Mouse; }

    virtual bool AutoSelectOnPress() { return false; }
    void Tick() override;
    bool IsSupported() override;
    bool WantsActivation() override;
    void Activate() override;
    void Deactivate() override;
    void Process() override;

    bool SendUpdateToSelection();
    bool SendMoveToSelection();
    bool SendSubmitToSelection();
    void ProcessMouse(int32_t id);
    void ProcessMouseButton(Ref<MouseButtonFrame> frame);

private:
    friend struct scriptrt::Reflect<StandaloneInputModule>;
    Vector2 ReadMoveVector();

    float m_PrevActionTime;
    Vector2 m_LastMoveVector;
    int32_t m_ConsecutiveMoveCount;
    Vector2 m_LastMousePosition;
    Vector2 m_MousePosition;
    Ref<System::String> m_HorizontalAxis;
    Ref<System::String> m_VerticalAxis;
    Ref<System::String> m_SubmitButton;
    Ref<System::String> m_CancelButton;
    float m_InputActionsPerSecond;
    float m_RepeatDelay;
    bool m_ForceModuleActive;
};

class TouchInputModule : public PointerModuleBase
{
    SCRIPT_CLASS(TouchInputModule, PointerModuleBase);

public:
    bool get_forceModuleActive() { return m_ForceModuleActive; }
    void set_forceModuleActive(bool value) { m_ForceModuleActive = value; }
    bool get_allowActivationOnStandalone() { return m_ForceModuleActive; }
    void set_allowActivationOnStandalone(bool value) { m_ForceModuleActive = value; }

    bool UsesMouseAsTouch();
    void Tick() override;
    bool IsSupported() override;
    bool WantsActivation() override;
    void Deactivate() override { ClearPointersAndSelection(); }
    void Process() override;
    Ref<System::String> ToString() override;

private:
    friend struct scriptrt::Reflect<TouchInputModule>;
    void ProcessMouseAsTouch();

    Vector2 m_LastMousePosition;
    Vector2 m_MousePosition;
    bool m_ForceModuleActive = false;
};
} // namespace QuellinEngine::EventSystems
