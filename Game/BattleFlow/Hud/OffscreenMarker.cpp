#include "Game/BattleFlow/Hud/OffscreenMarker.h"

#include <algorithm>

#include "Game/BattleFlow/Hud/BattleHudController.h"
#include "Game/Cameras/ScreenMarkers.h"
#include "Game/Foundation/PlatformFlags.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/RectTransformUtility.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using QuellinEngine::Vector2;
using QuellinEngine::Vector3;

void OffscreenMarker::ctor()
{
    minY = 0.35f;
    maxY = 0.8f;
    minX = 0.2f;
    maxX = 0.2f;
}

void OffscreenMarker::Start()
{
    if (PlatformFlags::get_Instance()->IsVrBuild())
        return;
    if (Ref<QuellinEngine::GameObject> eye = QuellinEngine::GameObject::Find(ScreenMarker::InterfaceCameraName()))
    {
        viewCamera = eye->GetComponent<QuellinEngine::Camera>();
        viewCameraTransform = eye->get_transform();
    }
    effectiveMinY = minY;
    if (marker)
        markerRect = marker->get_gameObject()->GetComponent<QuellinEngine::RectTransform>();
}

void OffscreenMarker::SetShown(bool value)
{
    if (PlatformFlags::get_Instance()->IsVrBuild())
        return;
    shown = value;
}

bool OffscreenMarker::InCentre(Vector3 v)
{
    return v.z > 0.0f && v.x > 0.1f && v.x < 0.9f && v.y > 0.3f && v.y < 0.8f;
}

void OffscreenMarker::LateUpdate()
{
    if (PlatformFlags::get_Instance()->IsVrBuild())
        return;
    Place();
}

void OffscreenMarker::Place()
{
    if (target == nullptr || !shown || !viewCamera || !viewCameraTransform || !marker)
        return;
    const Vector3 position = target->get_position();
    viewportPosition = viewCamera->WorldToViewportPoint(position);
    onScreen = InCentre(viewportPosition);
    if (onScreen)
    {
        const Vector2 screen = QuellinEngine::RectTransformUtility::WorldToScreenPoint(viewCamera, position);
        marker->set_position(Vector3{screen.x, screen.y, 0.0f});
        return;
    }
    Vector3 local = viewCameraTransform->InverseTransformPoint(position);
    local.z = std::max(local.z, 1.0f);
    const Vector3 p = viewCamera->WorldToViewportPoint(viewCameraTransform->TransformPoint(local));
    Ref<BattleHudController> hud = BattleHudController::get_Instance();
    const bool layoutFlag = hud && hud->unitListCompact;
    effectiveMinY = minY + (layoutFlag ? 0.0f : 0.1f);
    // Clamp(value, low, high) as the engine's: the low bound wins when the band is empty.
    const auto clamp = [](float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); };
    pinnedPosition = Vector3{clamp(p.x, minX, maxX), clamp(p.y, effectiveMinY, maxY), 0.0f};
    if (!markerRect)
        return;
    Vector2 size{float(viewCamera->get_pixelWidth()), float(viewCamera->get_pixelHeight())};
    if (hud && hud->canvasRect)
    {
        const QuellinEngine::Rect r = hud->canvasRect->get_rect();
        size = Vector2{r.m_Width, r.m_Height};
    }
    markerRect->set_anchoredPosition(Vector2{pinnedPosition.x * size.x, pinnedPosition.y * size.y});
}
} // namespace Game

SCRIPT_REFLECT(Game::OffscreenMarker, "Game", SCRIPT_FIELD(target), SCRIPT_FIELD(marker), SCRIPT_FIELD(minY),
               SCRIPT_FIELD(maxY), SCRIPT_FIELD(minX), SCRIPT_FIELD(maxX), SCRIPT_FIELD(effectiveMinY),
               SCRIPT_FIELD(viewCamera), SCRIPT_FIELD(viewCameraTransform), SCRIPT_FIELD(viewportPosition),
               SCRIPT_FIELD(onScreen), SCRIPT_FIELD(pinnedPosition), SCRIPT_FIELD(shown), SCRIPT_FIELD(markerRect),
               SCRIPT_METHOD(ctor), SCRIPT_METHOD(Start), SCRIPT_METHOD(LateUpdate), SCRIPT_METHOD(SetShown),
               SCRIPT_METHOD(Place), SCRIPT_METHOD(InCentre));
