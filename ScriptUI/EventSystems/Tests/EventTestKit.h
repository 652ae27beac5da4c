#pragma once
// Shared pieces of the event system tests: a probe that logs every event it receives, a scripted
// input source, a raycaster over screen rectangles and a fixture with an event system.
#include <string>
#include <vector>

#include "ScriptUI/Core/Tests/UITestWorld.h"
#include "ScriptUI/EventSystems/EventDispatch.h"
#include "ScriptUI/EventSystems/InputModules.h"
#include "ScriptUI/EventSystems/RaycasterBase.h"
#include "scriptrt/Array.h"

namespace UITests
{
// "name:Event" for every event any probe received, in order.
extern std::vector<std::string> g_Events;
std::string JoinEvents();

class EventProbe : public QuellinEngine::CodeBehaviour,
                   public QuellinEngine::EventSystems::IPointerEnterReceiver,
                   public QuellinEngine::EventSystems::IPointerExitReceiver,
                   public QuellinEngine::EventSystems::IPointerDownReceiver,
                   public QuellinEngine::EventSystems::IPointerUpReceiver,
                   public QuellinEngine::EventSystems::IPointerClickReceiver,
                   public QuellinEngine::EventSystems::IPotentialDragReceiver,
                   public QuellinEngine::EventSystems::IBeginDragReceiver,
                   public QuellinEngine::EventSystems::IDragReceiver,
                   public QuellinEngine::EventSystems::IEndDragReceiver,
                   public QuellinEngine::EventSystems::IDropReceiver,
                   public QuellinEngine::EventSystems::ISelectReceiver,
                   public QuellinEngine::EventSystems::IDeselectReceiver,
                   public QuellinEngine::EventSystems::IMoveReceiver,
                   public QuellinEngine::EventSystems::ISubmitReceiver
{
    SCRIPT_CLASS(EventProbe, QuellinEngine::CodeBehaviour);

public:
    using PointerRecord = Ref<QuellinEngine::EventSystems::PointerEventInfo>;
    using BaseRecord = Ref<QuellinEngine::EventSystems::UIEventInfo>;
    void Log(const std::string& event);
    void ReceivePointerEnter(PointerRecord) override { Log("Enter"); }
    void ReceivePointerExit(PointerRecord) override { Log("Exit"); }
    void ReceivePointerDown(PointerRecord) override { Log("Down"); }
    void ReceivePointerUp(PointerRecord) override { Log("Up"); }
    void ReceivePointerClick(PointerRecord e) override { Log("Click" + std::to_string(e->get_clickCount())); }
    void ReceivePotentialDrag(PointerRecord e) override
    {
        Log("PotentialDrag");
        if (dragAtOnce)
            e->set_applyDragThreshold(false);
    }
    void ReceiveBeginDrag(PointerRecord) override { Log("BeginDrag"); }
    void ReceiveDrag(PointerRecord) override { Log("Drag"); }
    void ReceiveEndDrag(PointerRecord) override { Log("EndDrag"); }
    void ReceiveDrop(PointerRecord) override { Log("Drop"); }
    void ReceiveSelect(BaseRecord) override { Log("Select"); }
    void ReceiveDeselect(BaseRecord) override { Log("Deselect"); }
    void ReceiveMove(Ref<QuellinEngine::EventSystems::AxisEventInfo> e) override;
    void ReceiveSubmit(BaseRecord) override { Log("Submit"); }

    // When set, a select received re-selects this object (the re-entrant case).
    Ref<QuellinEngine::GameObject> reselect;
    // When set, a pointer-down throws after logging.
    bool throwOnDown;
    // When set, a drag begins on the first movement (no threshold).
    bool dragAtOnce;
};

// Answers down, up and click only (its object's drags go to a parent).
class PressOnly : public QuellinEngine::CodeBehaviour,
                  public QuellinEngine::EventSystems::IPointerDownReceiver,
                  public QuellinEngine::EventSystems::IPointerUpReceiver,
                  public QuellinEngine::EventSystems::IPointerClickReceiver
{
    SCRIPT_CLASS(PressOnly, QuellinEngine::CodeBehaviour);

public:
    using PointerRecord = Ref<QuellinEngine::EventSystems::PointerEventInfo>;
    void Log(const char* event);
    void ReceivePointerDown(PointerRecord) override { Log("Down"); }
    void ReceivePointerUp(PointerRecord) override { Log("Up"); }
    void ReceivePointerClick(PointerRecord) override { Log("Click"); }
};

// What the modules read, set by the test frame by frame.
class ScriptedInput : public QuellinEngine::EventSystems::InputSource
{
    SCRIPT_CLASS(ScriptedInput, QuellinEngine::EventSystems::InputSource);

public:
    bool get_mousePresent() override { return mousePresent; }
    bool GetMouseButtonDown(int32_t b) override { return b == 0 && down; }
    bool GetMouseButtonUp(int32_t b) override { return b == 0 && up; }
    bool GetMouseButton(int32_t b) override { return b == 0 && held; }
    QuellinEngine::Vector2 get_mousePosition() override { return mouse; }
    QuellinEngine::Vector2 get_mouseScrollDelta() override { return QuellinEngine::Vector2{0, 0}; }
    bool get_touchSupported() override { return touchSupported; }
    int32_t get_touchCount() override { return touchCount; }
    QuellinEngine::Touch GetTouch(int32_t i) override { return (*touches)[i]; }
    float GetAxisRaw(Ref<System::String> name) override;
    bool GetButtonDown(Ref<System::String> name) override;

    bool mousePresent = true;
    bool touchSupported = false;
    bool down = false, up = false, held = false;
    QuellinEngine::Vector2 mouse{0, 0};
    Ref<scriptrt::Array<QuellinEngine::Touch>> touches; // four, made by the fixture
    int32_t touchCount = 0;
    float horizontal = 0, vertical = 0;
    bool horizontalDown = false, submitDown = false;
};

// A screen rectangle its object occupies for ScreenRaycaster; larger depth is on top.
class ScreenBox : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(ScreenBox, QuellinEngine::CodeBehaviour);

public:
    float x0, y0, x1, y1;
    int32_t depth;
};

// Hits every ScreenBox of the scene under the pointer.
class ScreenRaycaster : public QuellinEngine::EventSystems::RaycasterBase
{
    SCRIPT_CLASS(ScreenRaycaster, QuellinEngine::EventSystems::RaycasterBase);

public:
    void Raycast(Ref<QuellinEngine::EventSystems::PointerEventInfo> e, Ref<ResultList> results) override;
    Ref<QuellinEngine::Camera> get_eventCamera() override { return camera; }
    Ref<QuellinEngine::Camera> camera;
};

QuellinEngine::Touch MakeTouch(int32_t finger, QuellinEngine::TouchPhase phase, float x, float y,
                               QuellinEngine::TouchType type = QuellinEngine::TouchType::Direct);

class EventWorldTest : public UIWorldTest
{
protected:
    void SetUp() override;
    void TearDown() override;
    // An object with a ScreenBox and an EventProbe under `parent`.
    Ref<QuellinEngine::GameObject> Box(const char* name, float x0, float y0, float x1, float y1, int32_t depth = 0,
                                       Ref<QuellinEngine::GameObject> parent = nullptr);
    // One frame on the virtual clock; the input's one-frame flags are cleared afterwards.
    void Step(double seconds = 0.02);

    Ref<QuellinEngine::GameObject> root;
    Ref<QuellinEngine::EventSystems::EventSystem> system;
    Ref<QuellinEngine::EventSystems::StandaloneInputModule> module;
    Ref<ScriptedInput> input;
};
} // namespace UITests
