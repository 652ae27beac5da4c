#include "Game/Cameras/ScreenMarkers.h"

#include "Game/Cameras/CameraController.h"
#include "Game/Foundation/PlatformFlags.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/RectTransformUtility.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using QuellinEngine::GameObject;
using QuellinEngine::Vector2;
using QuellinEngine::Vector3;
using System::String;

Ref<String> ScreenMarker::InterfaceCameraName()
{
    return CameraController::CameraName();
}
Ref<String> ScreenMarker::VrCameraName()
{
    return "VrCamera"_s;
}

void ScreenMarker::Awake()
{
    const bool vr = PlatformFlags::get_Instance()->IsVrBuild();
    Ref<GameObject> cameraObject = GameObject::Find(vr ? VrCameraName() : InterfaceCameraName());
    uiCamera = cameraObject == nullptr ? nullptr : cameraObject->GetComponent<QuellinEngine::Camera>();
    rectTransform = GetComponent<QuellinEngine::RectTransform>();
}

void ScreenMarker::Update()
{
    Place();
}

void ScreenMarker::Place()
{
    if (target == nullptr || PlatformFlags::get_Instance()->IsVrBuild())
        return;
    const Vector2 p = QuellinEngine::RectTransformUtility::WorldToScreenPoint(uiCamera, target->get_position());
    get_transform()->set_position(Vector3{p.x + screenOffset.x, p.y + screenOffset.y, 0.0f});
}

void FollowMarker::Awake()
{
    ownTransform = get_transform();
}

void FollowMarker::Update()
{
    Place();
}

void FollowMarker::Place()
{
    if (!get_gameObject()->get_activeInHierarchy() || target == nullptr || ownTransform == nullptr)
        return;
    ownTransform->set_position(target->get_position() + offset);
}
} // namespace Game

SCRIPT_REFLECT(Game::ScreenMarker, "Game", SCRIPT_FIELD(screenOffset), SCRIPT_FIELD(target),
               SCRIPT_FIELD(rectTransform), SCRIPT_FIELD(uiCamera), SCRIPT_METHOD(InterfaceCameraName),
               SCRIPT_METHOD(VrCameraName), SCRIPT_METHOD(set_Target), SCRIPT_METHOD(get_Target), SCRIPT_METHOD(Awake),
               SCRIPT_METHOD(Update), SCRIPT_METHOD(Place));
SCRIPT_REFLECT(Game::FollowMarker, "Game", SCRIPT_FIELD(target), SCRIPT_FIELD(ownTransform), SCRIPT_FIELD(offset),
               SCRIPT_METHOD(set_Target), SCRIPT_METHOD(SetOffset), SCRIPT_METHOD(SetVerticalOffset),
               SCRIPT_METHOD(Awake), SCRIPT_METHOD(Update), SCRIPT_METHOD(Place));
