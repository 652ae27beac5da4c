#include "Game/Cameras/Effects/PointerMovers.h"

#include <limits>

#include "Game/Cameras/Effects/EffectNames.h"
#include "Game/Foundation/EventMessenger.h"
#include "ScriptAPI/Camera.h"
#include "ScriptAPI/Collider.h"
#include "ScriptAPI/Input.h"
#include "ScriptAPI/Physics.h"
#include "ScriptAPI/RaycastHit.h"
#include "ScriptAPI/Time.h"
#include "ScriptAPI/Transform.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using QuellinEngine::Time;
using QuellinEngine::Transform;
using QuellinEngine::Vector3;

bool RayHitsSurface(QuellinEngine::Ray ray, const Ref<System::String>& surfaceTag, Vector3& point)
{
    QuellinEngine::RaycastHit hit{};
    if (!QuellinEngine::Physics::Raycast(ray, hit))
        return false;
    Ref<QuellinEngine::Collider> collider = hit.get_collider();
    if (collider == nullptr || !System::String::Equals(collider->get_tag(), surfaceTag))
        return false;
    point = hit.get_point();
    return true;
}

bool PointerPressOn(const Ref<System::String>& surfaceTag, Vector3& point)
{
    if (!QuellinEngine::Input::GetMouseButtonDown(0))
        return false;
    Ref<QuellinEngine::Camera> camera = QuellinEngine::Camera::get_main();
    if (camera == nullptr)
        return false;
    return RayHitsSurface(camera->ScreenPointToRay(QuellinEngine::Input::get_mousePosition()), surfaceTag, point);
}

// ---- ClickMoveTowards ----

void ClickMoveTowards::ctor()
{
    speed = 5.0f;
    surfaceTag = EffectNames::SurfaceTag();
}

void ClickMoveTowards::Start()
{
    target = get_transform()->get_position();
}

void ClickMoveTowards::Update()
{
    Vector3 point{};
    if (PointerPressOn(surfaceTag, point))
        Command(point);
    Ref<Transform> t = get_transform();
    t->set_position(Vector3::MoveTowards(t->get_position(), target, speed * Time::get_deltaTime()));
}

// ---- ClickGlide ----

void ClickGlide::ctor()
{
    smoothing = 5.0f;
    surfaceTag = EffectNames::SurfaceTag();
    stopDistance = 2.0f;
}

void ClickGlide::Update()
{
    Vector3 point{};
    if (PointerPressOn(surfaceTag, point))
        Command(point);
}

void ClickGlide::Command(Vector3 point)
{
    distance = Vector3::Distance(get_transform()->get_position(), point);
    if (moving)
        return;
    moving = true;
    StartCoroutine(GlideTo(point));
}

Ref<System::Collections::IEnumerator> ClickGlide::GlideTo(Vector3 point)
{
    const Vector3 target{point.x, 0.0f, point.z};
    Ref<Transform> t = get_transform();
    while (distance > stopDistance)
    {
        const float dt = Time::get_deltaTime();
        Vector3 velocity{};
        t->set_position(Vector3::SmoothDamp(t->get_position(), target, velocity, smoothing * dt,
                                            std::numeric_limits<float>::infinity(), dt));
        distance = Vector3::Distance(t->get_position(), target);
        co_yield nullptr;
    }
    moving = false;
}

// ---- SelectionMarker ----

void SelectionMarker::Start()
{
    if (marker != nullptr)
        marker->SetActive(false);
}

void SelectionMarker::OnEnable()
{
    Ref<MessengerCallback1<ObjectSelectionPackage>> callback = scriptrt::Bind<&SelectionMarker::ShowAtSelection>(this);
    handler = callback;
    EventMessenger1<ObjectSelectionPackage>::AddListener(EffectNames::SelectionEvent(), callback);
}

void SelectionMarker::OnDisable()
{
    if (handler == nullptr)
        return;
    Ref<MessengerCallback1<ObjectSelectionPackage>> callback =
        scriptrt::Cast<MessengerCallback1<ObjectSelectionPackage>>(handler);
    handler = nullptr;
    EventMessenger1<ObjectSelectionPackage>::RemoveListener(EffectNames::SelectionEvent(), callback);
}

void SelectionMarker::ShowAtSelection(ObjectSelectionPackage package)
{
    if (marker == nullptr)
        return;
    if (!package.isSelected || package.selectedObject == nullptr)
    {
        marker->SetActive(false);
        return;
    }
    marker->get_transform()->set_position(package.selectedObject->get_transform()->get_position());
    marker->SetActive(true);
}
} // namespace Game

SCRIPT_REFLECT(Game::ClickMoveTowards, "Game", SCRIPT_FIELD(speed), SCRIPT_FIELD(surfaceTag), SCRIPT_FIELD(target),
               SCRIPT_METHOD(ctor), SCRIPT_METHOD(Start), SCRIPT_METHOD(Update), SCRIPT_METHOD(Command));
SCRIPT_REFLECT(Game::ClickGlide, "Game", SCRIPT_FIELD(smoothing), SCRIPT_FIELD(surfaceTag), SCRIPT_FIELD(stopDistance),
               SCRIPT_FIELD(distance), SCRIPT_FIELD(moving), SCRIPT_METHOD(ctor), SCRIPT_METHOD(Update),
               SCRIPT_METHOD(Command), SCRIPT_METHOD(GlideTo));
SCRIPT_REFLECT(Game::SelectionMarker, "Game", SCRIPT_FIELD(marker), SCRIPT_FIELD(handler), SCRIPT_METHOD(Start),
               SCRIPT_METHOD(OnEnable), SCRIPT_METHOD(OnDisable), SCRIPT_METHOD(ShowAtSelection));
