#pragma once
// QuellinEngine.EventSystems event records: what travels with every UI event. EventInfoBase has
// the used flag; UIEventInfo (select, deselect, update-selected, submit, cancel) names its event
// system; AxisEventInfo carries a navigation move; PointerEventInfo is the record an input module
// keeps for one pointer from frame to frame. RaycastResult is one raycaster hit, copied by value.
//
//     Ref<PointerEventInfo> record = PointerEventInfo::New(EventSystem::get_current());
//     record->set_pointerPress(button);      // the old press object moves into previousPress
//     if (record->get_pointerCurrentRaycast().IsValid()) ...
#include <cstdint>

#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Vector2.h"
#include "ScriptAPI/Vector3.h"
#include "scriptrt/Collections.h"
#include "scriptrt/Enum.h"

namespace QuellinEngine
{
class Camera;
}

namespace QuellinEngine::EventSystems
{
using scriptrt::Ref;
class EventSystem;
class InputModuleBase;
class RaycasterBase;

// Present and not destroyed: the engine's object equality with none, without the call.
template<class T>
bool Alive(const Ref<T>& object)
{
    return object.object() != nullptr && QuellinEngine::Object::ScriptIsAlive(object.get());
}

enum class NavigationDirection : int32_t
{
    Left = 0,
    Up = 1,
    Right = 2,
    Down = 3,
    None = 4,
};
SCRIPT_ENUM(NavigationDirection, "QuellinEngine.EventSystems", Left, Up, Right, Down, None);

enum class PointerButton : int32_t
{
    Left = 0,
    Right = 1,
    Middle = 2,
};
SCRIPT_ENUM(PointerButton, "QuellinEngine.EventSystems", Left, Right, Middle);

// The state of one mouse button in one frame.
enum class PressState : int32_t
{
    Pressed = 0,
    Released = 1,
    PressedAndReleased = 2,
    Unchanged = 3,
};
SCRIPT_ENUM(PressState, "QuellinEngine.EventSystems", Pressed, Released, PressedAndReleased, Unchanged);

struct RaycastResult
{
    SCRIPT_STRUCT(RaycastResult);
    Ref<GameObject> m_GameObject;
    Ref<RaycasterBase> module;
    float distance;
    float index;
    int32_t depth;
    int32_t sortingLayer;
    int32_t sortingOrder;
    Vector3 worldPosition;
    Vector3 worldNormal;
    Vector2 screenPosition;

    Ref<GameObject> get_gameObject() const { return m_GameObject; }
    void set_gameObject(Ref<GameObject> value) { m_GameObject = value; }
    // Both the object and the raycaster alive.
    bool IsValid() const;
    // Everything null and zero, but the normal points up.
    void Clear();
    // Empty for an invalid result.
    Ref<System::String> ToString() const;
};

class EventInfoBase : public System::Object
{
    SCRIPT_CLASS(EventInfoBase, System::Object);

public:
    virtual void Reset() { m_Used = false; }
    virtual void Use() { m_Used = true; }
    virtual bool IsUsed() { return m_Used; }
    bool get_used() { return IsUsed(); }

protected:
    friend struct scriptrt::Reflect<EventInfoBase>;
    bool m_Used = false;
};

class UIEventInfo : public EventInfoBase
{
    SCRIPT_CLASS(UIEventInfo, EventInfoBase);

public:
    void ctor(Ref<EventSystem> eventSystem) { m_EventSystem = eventSystem; }

    Ref<EventSystem> get_eventSystem() { return m_EventSystem; }
    Ref<InputModuleBase> get_currentModule();
    Ref<GameObject> get_selectedObject();
    void set_selectedObject(Ref<GameObject> value);

private:
    friend struct scriptrt::Reflect<UIEventInfo>;
    Ref<EventSystem> m_EventSystem;
};

class AxisEventInfo : public UIEventInfo
{
    SCRIPT_CLASS(AxisEventInfo, UIEventInfo);

public:
    void ctor(Ref<EventSystem> eventSystem)
    {
        UIEventInfo::ctor(eventSystem);
        moveVector = Vector2{0, 0};
        moveDirection = NavigationDirection::None;
    }
    Vector2 get_moveVector() { return moveVector; }
    void set_moveVector(Vector2 value) { moveVector = value; }
    NavigationDirection get_moveDirection() { return moveDirection; }
    void set_moveDirection(NavigationDirection value) { moveDirection = value; }

private:
    friend struct scriptrt::Reflect<AxisEventInfo>;
    Vector2 moveVector;
    NavigationDirection moveDirection;
};

#define QUELLIN_POINTER_FIELD(TYPE, NAME) \
    TYPE get_##NAME()                     \
    {                                     \
        return NAME;                      \
    }                                     \
    void set_##NAME(TYPE value)           \
    {                                     \
        NAME = value;                     \
    }

class PointerEventInfo : public UIEventInfo
{
    SCRIPT_CLASS(PointerEventInfo, UIEventInfo);

public:
    using ObjectList = System::Collections::Generic::List<Ref<GameObject>>;
    void ctor(Ref<EventSystem> eventSystem);

    QUELLIN_POINTER_FIELD(Ref<GameObject>, pointerEnter)
    Ref<GameObject> get_pointerPress() { return m_PointerPress; }
    // Unchanged for the object it holds (a destroyed object equals none); otherwise the held
    // object moves into previousPress.
    void set_pointerPress(Ref<GameObject> value);
    QUELLIN_POINTER_FIELD(Ref<GameObject>, previousPress)
    QUELLIN_POINTER_FIELD(Ref<GameObject>, rawPointerPress)
    QUELLIN_POINTER_FIELD(Ref<GameObject>, pointerDrag)
    QUELLIN_POINTER_FIELD(RaycastResult, pointerCurrentRaycast)
    QUELLIN_POINTER_FIELD(RaycastResult, pointerPressRaycast)
    Ref<ObjectList> get_hoveredObjects() { return hovered; }
    QUELLIN_POINTER_FIELD(bool, clickEligible)
    QUELLIN_POINTER_FIELD(int32_t, pointerId)
    QUELLIN_POINTER_FIELD(Vector2, position)
    QUELLIN_POINTER_FIELD(Vector2, delta)
    QUELLIN_POINTER_FIELD(Vector2, pressPosition)
    // Obsolete: stored and returned, never written by the library.
    QUELLIN_POINTER_FIELD(Vector3, worldPosition)
    QUELLIN_POINTER_FIELD(Vector3, worldNormal)
    QUELLIN_POINTER_FIELD(float, lastClickTime)
    QUELLIN_POINTER_FIELD(int32_t, clickCount)
    QUELLIN_POINTER_FIELD(Vector2, scrollDelta)
    QUELLIN_POINTER_FIELD(bool, applyDragThreshold)
    QUELLIN_POINTER_FIELD(bool, isDragging)
    QUELLIN_POINTER_FIELD(PointerButton, button)

    bool IsMoving() { return delta.x * delta.x + delta.y * delta.y > 0; }
    bool HasScrollDelta() { return scrollDelta.x * scrollDelta.x + scrollDelta.y * scrollDelta.y > 0; }
    Ref<Camera> get_enterEventCamera();
    Ref<Camera> get_pressEventCamera();
    Ref<System::String> ToString() override;

private:
    friend struct scriptrt::Reflect<PointerEventInfo>;
    Ref<GameObject> pointerEnter;
    Ref<GameObject> m_PointerPress;
    Ref<GameObject> previousPress;
    Ref<GameObject> rawPointerPress;
    Ref<GameObject> pointerDrag;
    RaycastResult pointerCurrentRaycast;
    RaycastResult pointerPressRaycast;
    Ref<ObjectList> hovered;
    bool clickEligible;
    int32_t pointerId;
    Vector2 position;
    Vector2 delta;
    Vector2 pressPosition;
    Vector3 worldPosition;
    Vector3 worldNormal;
    float lastClickTime;
    int32_t clickCount;
    Vector2 scrollDelta;
    bool applyDragThreshold;
    bool isDragging;
    PointerButton button;
};
#undef QUELLIN_POINTER_FIELD
} // namespace QuellinEngine::EventSystems
