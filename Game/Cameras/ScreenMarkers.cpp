#include "Game/Cameras/ScreenMarkers.h"

#include <vector>

#include "Game/Cameras/CameraController.h"
#include "Game/Foundation/PlatformFlags.h"
#include "ScriptAPI/Behaviour.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Mathf.h"
#include "ScriptAPI/Renderer.h"
#include "ScriptAPI/RectTransformUtility.h"
#include "ScriptAPI/Time.h"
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

namespace
{
// The screen rects of the markers kept apart that were placed in the current frame.
struct PlacedMarkers
{
    int32_t frame = -1;
    struct Box
    {
        float x0, y0, x1, y1;
    };
    std::vector<Box> boxes;
};
PlacedMarkers& Placed()
{
    static PlacedMarkers placed;
    return placed;
}
} // namespace

void ScreenMarker::Place()
{
    if (target == nullptr || PlatformFlags::get_Instance()->IsVrBuild())
        return;
    const Vector2 p = QuellinEngine::RectTransformUtility::WorldToScreenPoint(uiCamera, target->get_position());
    Vector3 at{p.x + screenOffset.x, p.y + screenOffset.y, 0.0f};
    if (keepApart && rectTransform != nullptr)
    {
        PlacedMarkers& placed = Placed();
        const int32_t frame = QuellinEngine::Time::get_frameCount();
        if (placed.frame != frame)
        {
            placed.frame = frame;
            placed.boxes.clear();
        }
        const QuellinEngine::Rect r = rectTransform->get_rect();
        const Vector3 scale = get_transform()->get_lossyScale();
        const float w = r.get_width() * scale.x, h = r.get_height() * scale.y;
        const float x0 = at.x + r.get_xMin() * scale.x;
        float y0 = at.y + r.get_yMin() * scale.y;
        // Up past every box it meets; a box it then meets is checked again.
        for (bool moved = w > 0 && h > 0; moved;)
        {
            moved = false;
            for (const PlacedMarkers::Box& b : placed.boxes)
                if (x0 < b.x1 && b.x0 < x0 + w && y0 < b.y1 && b.y0 < y0 + h)
                {
                    at.y += b.y1 - y0;
                    y0 = b.y1;
                    moved = true;
                }
        }
        placed.boxes.push_back({x0, y0, x0 + w, y0 + h});
    }
    get_transform()->set_position(at);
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

void OffscreenIndicator::ctor()
{
    visibleMaxY = 1.0f;
    visibleMaxX = 1.0f;
    edgeMinY = 0.35f;
    edgeMaxY = 0.8f;
    edgeMinX = 0.2f;
    edgeMaxX = 0.2f;
    enabledFlag = true;
}

void OffscreenIndicator::Start()
{
    ownTransform = get_transform();
    Ref<GameObject> cameraObject = GameObject::Find(ScreenMarker::InterfaceCameraName());
    viewCamera = cameraObject == nullptr ? nullptr : cameraObject->GetComponent<QuellinEngine::Camera>();
    placementCamera = viewCamera;
    viewCameraTransform = viewCamera == nullptr ? nullptr : viewCamera->get_transform();
    Ref<System::Type> kind = String::IsNullOrEmpty(toggledKind) ? nullptr : System::Type::GetType(toggledKind);
    if (!String::IsNullOrEmpty(toggledKind) && kind == nullptr)
        QuellinEngine::Debug::LogWarning(String::Concat(
            String::Concat("Offscreen indicator on "_s, get_gameObject()->get_name()),
            String::Concat(": no type is named "_s, toggledKind, "; nothing is switched with the view"_s)));
    toggled =
        kind == nullptr ? scriptrt::Array<Ref<QuellinEngine::Component>>::New(0) : GetComponentsInChildren(kind, true);
}

void OffscreenIndicator::Update()
{
    Place();
}

void OffscreenIndicator::Place()
{
    if (target == nullptr || !enabledFlag || viewCamera == nullptr || ownTransform == nullptr)
        return;
    const Vector3 v = viewCamera->WorldToViewportPoint(target->get_position());
    viewportPoint = v;
    const bool visible = v.z > 0.0f && visibleMinX < v.x && v.x < visibleMaxX && visibleMinY < v.y && v.y < visibleMaxY;
    if (visible != onScreen)
    {
        onScreen = visible;
        const int32_t n = toggled == nullptr ? 0 : toggled->get_Length();
        for (int32_t i = 0; i < n; ++i)
        {
            Ref<QuellinEngine::Component> component = (*toggled)[i];
            // The indicator itself keeps running: only what it shows goes on and off.
            if (component == nullptr || component.object() == static_cast<System::Object*>(this))
                continue;
            if (Ref<QuellinEngine::Behaviour> behaviour = scriptrt::Cast<QuellinEngine::Behaviour>(component))
                behaviour->set_enabled(visible);
            else if (Ref<QuellinEngine::Renderer> renderer = scriptrt::Cast<QuellinEngine::Renderer>(component))
                renderer->set_enabled(visible);
        }
    }
    if (visible)
    {
        const Vector3 w = placementCamera->ViewportToWorldPoint(v);
        ownTransform->set_position(Vector3{w.x, w.y, 0.0f});
        return;
    }
    if (!showWhenOffscreen || viewCameraTransform == nullptr)
        return;
    // A target behind the camera is brought in front before it is projected.
    Vector3 local = viewCameraTransform->InverseTransformPoint(target->get_position());
    local.z = QuellinEngine::Mathf::Max(local.z, 1.0f);
    const Vector3 e = viewCamera->WorldToViewportPoint(viewCameraTransform->TransformPoint(local));
    edgePoint = Vector3{QuellinEngine::Mathf::Clamp(e.x, edgeMinX, edgeMaxX),
                        QuellinEngine::Mathf::Clamp(e.y, edgeMinY, edgeMaxY), e.z};
    const Vector3 w = placementCamera->ViewportToWorldPoint(edgePoint);
    ownTransform->set_position(Vector3{w.x, w.y, 0.0f});
}
} // namespace Game

SCRIPT_REFLECT(Game::ScreenMarker, "Game", SCRIPT_FIELD(screenOffset), SCRIPT_FIELD(target),
               SCRIPT_FIELD(rectTransform), SCRIPT_FIELD(uiCamera), SCRIPT_FIELD(keepApart),
               SCRIPT_METHOD(InterfaceCameraName), SCRIPT_METHOD(VrCameraName), SCRIPT_METHOD(set_Target),
               SCRIPT_METHOD(get_Target), SCRIPT_METHOD(Awake), SCRIPT_METHOD(Update), SCRIPT_METHOD(Place));
SCRIPT_REFLECT(Game::FollowMarker, "Game", SCRIPT_FIELD(target), SCRIPT_FIELD(ownTransform), SCRIPT_FIELD(offset),
               SCRIPT_METHOD(set_Target), SCRIPT_METHOD(SetOffset), SCRIPT_METHOD(SetVerticalOffset),
               SCRIPT_METHOD(Awake), SCRIPT_METHOD(Update), SCRIPT_METHOD(Place));
SCRIPT_REFLECT(Game::OffscreenIndicator, "Game", SCRIPT_FIELD(target), SCRIPT_FIELD(visibleMaxY),
               SCRIPT_FIELD(visibleMinY), SCRIPT_FIELD(visibleMinX), SCRIPT_FIELD(visibleMaxX), SCRIPT_FIELD(edgeMinY),
               SCRIPT_FIELD(edgeMaxY), SCRIPT_FIELD(edgeMinX), SCRIPT_FIELD(edgeMaxX), SCRIPT_FIELD(showWhenOffscreen),
               SCRIPT_FIELD(ownTransform), SCRIPT_FIELD(viewCamera), SCRIPT_FIELD(viewCameraTransform),
               SCRIPT_FIELD(placementCamera), SCRIPT_FIELD(viewportPoint), SCRIPT_FIELD(onScreen),
               SCRIPT_FIELD(edgePoint), SCRIPT_FIELD(enabledFlag), SCRIPT_FIELD(toggled), SCRIPT_FIELD(toggledKind),
               SCRIPT_METHOD(ctor), SCRIPT_METHOD(set_Target), SCRIPT_METHOD(set_Visible), SCRIPT_METHOD(Start),
               SCRIPT_METHOD(Update), SCRIPT_METHOD(Place));
