#include "Kits/Packages/TouchControls/TouchGestures.h"

#include <algorithm>
#include <cmath>

#include "ScriptAPI/Camera.h"
#include "ScriptAPI/Collider.h"
#include "ScriptAPI/Input.h"
#include "ScriptAPI/Physics.h"
#include "ScriptAPI/RaycastHit.h"
#include "ScriptAPI/Screen.h"
#include "ScriptAPI/Time.h"
#include "ScriptAPI/Touch.h"
#include "ScriptUI/EventSystems/EventInfo.h"
#include "ScriptUI/EventSystems/EventSystem.h"
#include "ScriptUI/EventSystems/InputModules.h"
#include "ScriptUI/EventSystems/RaycasterBase.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

namespace TouchControls
{
using QuellinEngine::TouchPhase;
using QuellinEngine::Vector2;

// A touch as this frame gives it.
struct TouchRead
{
    int32_t id;
    Vector2 position;
    TouchPhase phase;
    bool Lifting() const { return phase == TouchPhase::Ended || phase == TouchPhase::Canceled; }
};

namespace
{
constexpr int32_t kMostTouches = 10;

float Distance(Vector2 a, Vector2 b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

const TouchRead* FindTouch(const TouchRead* touches, int32_t count, int32_t id)
{
    for (int32_t i = 0; i < count; ++i)
        if (touches[i].id == id)
            return &touches[i];
    return nullptr;
}
} // namespace

void TouchGestures::Add(Ref<GestureHandler>& event, Ref<GestureHandler> handler)
{
    if (handler == nullptr)
        return;
    event = GestureHandler::Combine(event, handler);
    Ensure();
}

void TouchGestures::Remove(Ref<GestureHandler>& event, Ref<GestureHandler> handler)
{
    event = GestureHandler::Remove(event, handler);
}

void TouchGestures::add_OnTap(Ref<GestureHandler> handler)
{
    Add(S().onTap, handler);
}
void TouchGestures::remove_OnTap(Ref<GestureHandler> handler)
{
    Remove(S().onTap, handler);
}
void TouchGestures::add_OnDrag(Ref<GestureHandler> handler)
{
    Add(S().onDrag, handler);
}
void TouchGestures::remove_OnDrag(Ref<GestureHandler> handler)
{
    Remove(S().onDrag, handler);
}
void TouchGestures::add_OnSwipe(Ref<GestureHandler> handler)
{
    Add(S().onSwipe, handler);
}
void TouchGestures::remove_OnSwipe(Ref<GestureHandler> handler)
{
    Remove(S().onSwipe, handler);
}
void TouchGestures::add_OnPinchIn(Ref<GestureHandler> handler)
{
    Add(S().onPinchIn, handler);
}
void TouchGestures::remove_OnPinchIn(Ref<GestureHandler> handler)
{
    Remove(S().onPinchIn, handler);
}
void TouchGestures::add_OnPinchOut(Ref<GestureHandler> handler)
{
    Add(S().onPinchOut, handler);
}
void TouchGestures::remove_OnPinchOut(Ref<GestureHandler> handler)
{
    Remove(S().onPinchOut, handler);
}
void TouchGestures::add_OnPinchEnd(Ref<GestureHandler> handler)
{
    Add(S().onPinchEnd, handler);
}
void TouchGestures::remove_OnPinchEnd(Ref<GestureHandler> handler)
{
    Remove(S().onPinchEnd, handler);
}

Ref<TouchGestures> TouchGestures::Ensure()
{
    Statics& s = S();
    if (s.driver == nullptr)
    {
        s.driver = QuellinEngine::GameObject::New("[TouchGestures]"_s);
        QuellinEngine::Object::DontDestroyOnLoad(s.driver);
        return s.driver->AddComponent<TouchGestures>();
    }
    Ref<TouchGestures> driver = s.driver->GetComponent<TouchGestures>();
    return driver != nullptr ? driver : s.driver->AddComponent<TouchGestures>();
}

void TouchGestures::ResetState()
{
    Statics& s = S();
    for (Finger& finger : s.fingers)
        finger = Finger{};
    s.pinching = false;
    s.waitForRelease = false;
    s.pinchDistance = 0.0f;
    s.lastTapTime = -1e9f;
    s.lastTapPosition = Vector2{0, 0};
    s.lastTapCount = 0;
    s.lastFrame = -1;
}

float TouchGestures::TapRadiusPixels()
{
    float perPoint = S().pixelsPerPoint;
    if (!(perPoint > 0.0f))
    {
        const float dpi = QuellinEngine::Screen::get_dpi();
        perPoint = dpi > 0.0f ? std::max(1.0f, dpi / kPointDensity) : 1.0f;
    }
    return kTapRadiusPoints * perPoint;
}

void TouchGestures::Tell(const Ref<GestureHandler>& event, Ref<Gesture> gesture)
{
    if (event != nullptr)
        event->Invoke(gesture);
}

Ref<Gesture> TouchGestures::Record(const Finger& finger, Vector2 position, int32_t touchCount, float now)
{
    Ref<Gesture> g = Gesture::New();
    g->position = position;
    g->startPosition = finger.start;
    g->deltaPosition = Vector2{0, 0};
    g->pickedObject = finger.picked;
    g->touchCount = touchCount;
    g->duration = now - finger.startTime;
    return g;
}

bool TouchGestures::OverInterface(Vector2 position, int32_t fingerId)
{
    using namespace QuellinEngine::EventSystems;
    Ref<EventSystem> system = EventSystem::get_current();
    if (system == nullptr || !system->get_isActiveAndEnabled())
        return false;
    Ref<PointerEventInfo> pointer = PointerEventInfo::New(system);
    pointer->set_position(position);
    pointer->set_pointerId(fingerId);
    auto results = EventSystem::ResultList::New();
    system->RaycastAll(pointer, results);
    // World objects found by a physics raycaster are the world's, not the interface's.
    for (int32_t i = 0; i < results->get_Count(); ++i)
        if (!scriptrt::Is<PhysicsRaycaster>(results->get_Item(i).module))
            return true;
    return false;
}

Ref<QuellinEngine::GameObject> TouchGestures::Pick(Vector2 position)
{
    Ref<QuellinEngine::Camera> camera = QuellinEngine::Camera::get_main();
    if (camera == nullptr)
        return nullptr;
    const QuellinEngine::Ray ray = camera->ScreenPointToRay(QuellinEngine::Vector3{position.x, position.y, 0.0f});
    QuellinEngine::RaycastHit hit{};
    if (!QuellinEngine::Physics::Raycast(ray, hit, S().pickDistance, S().pickLayers))
        return nullptr;
    Ref<QuellinEngine::Collider> collider = hit.get_collider();
    return collider != nullptr ? collider->get_gameObject() : nullptr;
}

void TouchGestures::OneFinger(Finger& finger, const TouchRead& touch, int32_t touchCount, float now)
{
    Statics& s = S();
    const Vector2 position = touch.position;
    if (!finger.dragging && Distance(position, finger.start) > TapRadiusPixels())
        finger.dragging = true;
    if (!finger.overInterface && finger.dragging && !touch.Lifting() &&
        (position.x != finger.last.x || position.y != finger.last.y))
    {
        Ref<Gesture> g = Record(finger, position, touchCount, now);
        g->deltaPosition = Vector2{position.x - finger.last.x, position.y - finger.last.y};
        Tell(s.onDrag, g);
    }
    finger.last = position;
    if (!touch.Lifting())
        return;
    const Finger ended = finger;
    finger = Finger{};
    if (ended.overInterface)
        return;
    if (ended.dragging)
    {
        if (touch.phase == TouchPhase::Ended)
        {
            Ref<Gesture> g = Record(ended, position, touchCount, now);
            g->deltaPosition = Vector2{position.x - ended.start.x, position.y - ended.start.y};
            Tell(s.onSwipe, g);
        }
        return;
    }
    if (touch.phase != TouchPhase::Ended || now - ended.startTime > kTapSeconds)
        return;
    const bool follows =
        now - s.lastTapTime <= kTapSeconds && Distance(position, s.lastTapPosition) <= TapRadiusPixels();
    s.lastTapCount = follows ? s.lastTapCount + 1 : 1;
    s.lastTapTime = now;
    s.lastTapPosition = position;
    Ref<Gesture> g = Record(ended, position, touchCount, now);
    g->tapCount = s.lastTapCount;
    Tell(s.onTap, g);
}

void TouchGestures::TwoFingers(const TouchRead& a, const TouchRead& b, int32_t touchCount, float now)
{
    Statics& s = S();
    const float distance = Distance(a.position, b.position);
    const float change = distance - s.pinchDistance;
    s.pinchDistance = distance;
    s.fingers[0].last = a.position;
    s.fingers[1].last = b.position;
    if (change == 0.0f)
        return;
    Ref<Gesture> g = Record(s.fingers[0], a.position, touchCount, now);
    g->pinchDelta = std::fabs(change);
    Tell(change < 0.0f ? s.onPinchIn : s.onPinchOut, g);
}

void TouchGestures::Update()
{
    Statics& s = S();
    const int32_t frame = QuellinEngine::Time::get_frameCount();
    if (frame == s.lastFrame)
        return;
    s.lastFrame = frame;
    const float now = QuellinEngine::Time::get_unscaledTime();

    TouchRead touches[kMostTouches];
    const int32_t available =
        s.inputOverride != nullptr ? s.inputOverride->get_touchCount() : QuellinEngine::Input::get_touchCount();
    const int32_t count = std::clamp(available, 0, kMostTouches);
    int32_t down = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        const QuellinEngine::Touch t =
            s.inputOverride != nullptr ? s.inputOverride->GetTouch(i) : QuellinEngine::Input::GetTouch(i);
        touches[i] = TouchRead{t.get_fingerId(), t.get_position(), t.get_phase()};
        if (!touches[i].Lifting())
            ++down;
    }

    Finger& first = s.fingers[0];
    Finger& second = s.fingers[1];
    if (s.pinching)
    {
        const TouchRead* a = FindTouch(touches, count, first.id);
        const TouchRead* b = FindTouch(touches, count, second.id);
        if (a != nullptr && b != nullptr && !a->Lifting() && !b->Lifting())
        {
            TwoFingers(*a, *b, down, now);
            return;
        }
        Ref<Gesture> g = Record(first, a != nullptr ? a->position : first.last, down, now);
        first = Finger{};
        second = Finger{};
        s.pinching = false;
        s.waitForRelease = down > 0;
        Tell(s.onPinchEnd, g);
        return;
    }
    if (s.waitForRelease)
    {
        s.waitForRelease = down > 0;
        return;
    }

    if (first.active)
    {
        const TouchRead* own = FindTouch(touches, count, first.id);
        if (own == nullptr)
        {
            // Gone without an end (the input was reset): no gesture.
            first = Finger{};
            return;
        }
        const TouchRead* other = nullptr;
        for (int32_t i = 0; i < count && other == nullptr; ++i)
            if (touches[i].id != first.id && !touches[i].Lifting())
                other = &touches[i];
        if (other != nullptr && !own->Lifting())
        {
            // A second finger: the one-finger gesture gives way to a pinch, unless either finger
            // belongs to the interface.
            const bool otherOverInterface = OverInterface(other->position, other->id);
            if (first.overInterface || otherOverInterface)
            {
                first = Finger{};
                s.waitForRelease = true;
                return;
            }
            second = Finger{other->id, other->position, other->position, now, true, false, false, nullptr};
            s.pinching = true;
            s.pinchDistance = Distance(own->position, other->position);
            first.last = own->position;
            return;
        }
        OneFinger(first, *own, down, now);
        return;
    }

    // Nothing tracked: a finger that goes down starts a gesture; two at once start a pinch.
    const TouchRead* began[2] = {nullptr, nullptr};
    for (int32_t i = 0; i < count; ++i)
        if (touches[i].phase == TouchPhase::Began)
        {
            if (began[0] == nullptr)
                began[0] = &touches[i];
            else if (began[1] == nullptr)
                began[1] = &touches[i];
        }
    if (began[0] == nullptr)
        return;
    const bool overInterface = OverInterface(began[0]->position, began[0]->id);
    first = Finger{began[0]->id,
                   began[0]->position,
                   began[0]->position,
                   now,
                   true,
                   overInterface,
                   false,
                   overInterface ? nullptr : Pick(began[0]->position)};
    if (began[1] != nullptr)
    {
        if (overInterface || OverInterface(began[1]->position, began[1]->id))
        {
            first = Finger{};
            s.waitForRelease = true;
            return;
        }
        second = Finger{began[1]->id, began[1]->position, began[1]->position, now, true, false, false, nullptr};
        s.pinching = true;
        s.pinchDistance = Distance(began[0]->position, began[1]->position);
    }
}
} // namespace TouchControls

SCRIPT_REFLECT(TouchControls::Gesture, "TouchControls", SCRIPT_FIELD(position), SCRIPT_FIELD(startPosition),
               SCRIPT_FIELD(deltaPosition), SCRIPT_FIELD(pinchDelta), SCRIPT_FIELD(pickedObject),
               SCRIPT_FIELD(touchCount), SCRIPT_FIELD(tapCount), SCRIPT_FIELD(duration));
SCRIPT_REFLECT(TouchControls::TouchGestures, "TouchControls", SCRIPT_METHOD(Update));
