#include "Game/BattleFlow/Hud/HudMarkerController.h"

#include <algorithm>
#include <cmath>

#include "Game/BattleFlow/BattleManager.h"
#include "Game/BattleFlow/Hud/BattleHudController.h"
#include "Game/BattleUnits/Hud/BattleControls.h"
#include "Game/Cameras/ScreenMarkers.h"
#include "Game/Cameras/Vr/VrRigController.h"
#include "Game/Foundation/PlatformFlags.h"
#include "ScriptAPI/Canvas.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/Quaternion.h"
#include "ScriptAPI/Terrain.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using QuellinEngine::Debug;
using QuellinEngine::Quaternion;
using QuellinEngine::Terrain;

namespace
{
// The scene's VR rig, in VR builds only: a flat scene has none, and asking the scene singleton
// would make an empty one.
Ref<VrRigController> MarkerRig()
{
    if (!PlatformFlags::get_Instance()->IsVrBuild())
        return nullptr;
    return VrRigController::get_Instance();
}

Ref<BattleControls> MarkerControls()
{
    return BattleControls::get_Instance();
}
} // namespace

void HudMarkerController::ctor()
{
    panelBaseHeight = 250.0f;
    panelHeightPerScale = 1100.0f;
    panelMinHeight = 1.0f;
    minRigScaleA = 0.25f;
    minRigScaleB = 0.25f;
    markerHeightOffset = 1.0f;
    panelDistance = 5000.0f;
}

void HudMarkerController::Start()
{
    // The HUD's wake-up has run by now (its Awake precedes every Start).
    if (Ref<BattleHudController> hud = BattleHudController::get_Instance())
    {
        sharedMessageWindow = hud->messageWindow;
        sharedOptionsWindow = hud->optionsWindow;
        sharedRulesPanel = hud->rulesPanel;
        sharedUnitListPanel = hud->unitListPanel;
        sharedControlsPanel = hud->controlsPanel;
    }
    if (cursorObject != nullptr)
        cursorObject->SetActive(false);
    // Nothing to float over before the ray has picked a point (unless one was placed already).
    Ref<FollowMarker> follow = markerIcon != nullptr ? markerIcon->GetComponent<FollowMarker>() : nullptr;
    if (follow == nullptr || follow->target == nullptr)
        ShowMarkerIcon(false);
}

void HudMarkerController::ShowMarkerIcon(bool shown)
{
    if (markerIcon == nullptr)
        return;
    if (Ref<QuellinEngine::Canvas> canvas = markerIcon->GetComponent<QuellinEngine::Canvas>())
        canvas->set_enabled(shown);
}

void HudMarkerController::OnEnable()
{
    VrRigController::add_ScaleChanged(scriptrt::Bind<&HudMarkerController::OnRigScaleChanged>(this));
}

void HudMarkerController::OnDisable()
{
    VrRigController::remove_ScaleChanged(scriptrt::Bind<&HudMarkerController::OnRigScaleChanged>(this));
}

bool HudMarkerController::UsableScale(float value, const char* what)
{
    if (std::isfinite(value) && value > 0)
        return true;
    if (!warnedBadScale)
    {
        warnedBadScale = true;
        Debug::LogWarning(
            System::String::Concat("HudMarkerController: the VR rig's "_s, System::String::FromUTF8(what),
                                   " is 0 or not finite; the panels and markers keep their last placement and scale"_s),
            this);
    }
    return false;
}

void HudMarkerController::OnRigScaleChanged(float newScale)
{
    Ref<VrRigController> rig = VrRigController::get_Instance();
    const float reference = rig->ReferenceScale();
    const float f = newScale / reference;
    if (!UsableScale(newScale, "scale") || !UsableScale(f, "reference scale"))
        return;
    if (scaledObjectA != nullptr)
    {
        const float a = std::max(f, minRigScaleA);
        scaledObjectA->set_localScale(Vector3{a, a, a});
    }
    if (scaledObjectB != nullptr)
    {
        const float b = std::max(f, minRigScaleB);
        scaledObjectB->set_localScale(Vector3{b, b, b});
    }
}

void HudMarkerController::SetCursorActive(bool active)
{
    if (cursorObject != nullptr)
        cursorObject->SetActive(active);
}

void HudMarkerController::SetCursorXZ(Vector3 point)
{
    if (cursorObject == nullptr)
        return;
    Ref<Transform> place = cursorObject->get_transform();
    place->set_position(Vector3{point.x, place->get_position().y, point.z});
}

void HudMarkerController::PlaceTargetAtHit(QuellinEngine::RaycastHit hit, bool sampleTerrain)
{
    const Vector3 point = hit.get_point();
    Ref<Transform> hitObject = hit.get_transform();
    Vector3 p{point.x, hitObject != nullptr ? hitObject->get_position().y : point.y, point.z};
    if (sampleTerrain)
    {
        Ref<scriptrt::Array<Ref<Terrain>>> terrains = Terrain::get_activeTerrains();
        for (int32_t i = 0; terrains != nullptr && i < terrains->get_Length(); ++i)
        {
            Ref<Terrain> terrain = (*terrains)[i];
            const float h = terrain->get_transform()->get_position().y + terrain->SampleHeight(point);
            if (h >= 0)
            {
                p.y = h + 3 * markerHeightOffset;
                break;
            }
        }
    }
    else
    {
        p.y = p.y > 0 ? p.y + markerHeightOffset : markerHeightOffset;
    }
    FinishTargetPlacement(p);
}

void HudMarkerController::PlaceTargetAt(bool heightIsFinal, Vector3 point)
{
    Vector3 p = point;
    if (!heightIsFinal)
        p.y = p.y > 0 ? p.y + markerHeightOffset : markerHeightOffset;
    FinishTargetPlacement(p);
}

void HudMarkerController::FinishTargetPlacement(Vector3 p)
{
    p.y = std::max(p.y, markerHeightOffset);
    Ref<BattleManager> manager = BattleManager::Existing();
    if (manager == nullptr || manager->aimMarker == nullptr)
    {
        Debug::LogWarning("HudMarkerController: no battle manager with a target marker; the aim point is not placed"_s,
                          this);
        return;
    }
    manager->aimMarker->set_position(p);
    if (markerIcon != nullptr)
        if (Ref<FollowMarker> follow = markerIcon->GetComponent<FollowMarker>())
            follow->set_Target(manager->aimMarker);
    ShowMarkerIcon(true);
}

QuellinEngine::Vector3 HudMarkerController::get_MarkerPosition()
{
    return markerIcon->get_transform()->get_position();
}

void HudMarkerController::PlaceInFrontOfViewer(Ref<GameObject> panel)
{
    if (panel == nullptr)
        return;
    Ref<VrRigController> rig = VrRigController::get_Instance();
    const float rigScale = rig->rig->get_transform()->get_localScale().x;
    const float k = rig->ReferenceScale() / rigScale;
    if (!UsableScale(rigScale, "scale") || !UsableScale(k, "reference scale"))
        return;
    Ref<Transform> head = rig->headCamera->get_transform();
    const Vector3 headPosition = head->get_position();
    Ref<Transform> place = panel->get_transform();
    place->set_position(headPosition);
    place->set_rotation(Quaternion::get_identity());
    const Vector3 forward = head->get_forward();
    Vector3 at = headPosition + forward * (panelDistance / k);
    panelMinHeight = panelBaseHeight + panelHeightPerScale / k;
    at.y = std::max(panelMinHeight, at.y);
    place->set_position(at);
    place->LookAt(headPosition, Vector3{0, 1, 0});
    const float s = 2 / k;
    place->set_localScale(Vector3{s, s, s});
}

void HudMarkerController::OpenVrOptionsPanel()
{
    if (vrOptionsObject != nullptr)
        vrOptionsObject->SetActive(true);
    if (Ref<BattleHudController> hud = BattleHudController::get_Instance())
        hud->ToggleOptionsWindow();
    PlaceInFrontOfViewer(vrPanel);
    VrRigController::get_Instance()->ToggleControllerHints();
}

void HudMarkerController::RecenterRig()
{
    if (Ref<VrRigController> rig = MarkerRig())
        rig->UpdateRigScale();
}

void HudMarkerController::RelayUnitListSize()
{
    MarkerControls()->ToggleUnitListSize();
}
void HudMarkerController::RelayLeaveToMenu()
{
    MarkerControls()->LeaveToMenu();
}
void HudMarkerController::RelayAskConcede()
{
    MarkerControls()->AskConcede();
}
void HudMarkerController::RelayExitBattle()
{
    MarkerControls()->ExitBattle();
}
void HudMarkerController::RelayOpenRulesPanel()
{
    MarkerControls()->OpenRulesPanel();
}
void HudMarkerController::RelayCloseRulesPanel()
{
    MarkerControls()->CloseRulesPanel();
}
void HudMarkerController::RelayConfirmConcede()
{
    MarkerControls()->ConfirmConcede();
}
void HudMarkerController::RelayDismissConcede()
{
    MarkerControls()->CloseTextPanel();
}
void HudMarkerController::RelayOptionToggle(Ref<QuellinEngine::UI::Toggle> toggle)
{
    MarkerControls()->ApplyOptionToggle(toggle);
}
void HudMarkerController::RelayMusicSlider()
{
    MarkerControls()->SetMusicVolume(musicSlider);
}
} // namespace Game

SCRIPT_REFLECT(Game::HudMarkerController, "Game", SCRIPT_FIELD(scaledObjectA), SCRIPT_FIELD(scaledObjectB),
               SCRIPT_FIELD(markerIcon), SCRIPT_FIELD(cursorObject), SCRIPT_FIELD(vrPanel), SCRIPT_FIELD(musicSlider),
               SCRIPT_FIELD(vrOptionsObject), SCRIPT_FIELD(panelBaseHeight), SCRIPT_FIELD(panelHeightPerScale),
               SCRIPT_FIELD(panelMinHeight), SCRIPT_FIELD(markerContainer), SCRIPT_FIELD(statusDisplayPrefab),
               SCRIPT_FIELD(minRigScaleA), SCRIPT_FIELD(minRigScaleB), SCRIPT_FIELD(markerHeightOffset),
               SCRIPT_FIELD(panelDistance), SCRIPT_FIELD(sharedMessageWindow), SCRIPT_FIELD(sharedOptionsWindow),
               SCRIPT_FIELD(sharedRulesPanel), SCRIPT_FIELD(sharedUnitListPanel), SCRIPT_FIELD(sharedControlsPanel),
               SCRIPT_FIELD(messageWindow), SCRIPT_FIELD(messageText), SCRIPT_FIELD(textPanel),
               SCRIPT_FIELD(textPanelText), SCRIPT_FIELD(dialogPanel), SCRIPT_FIELD(dialogTitleText),
               SCRIPT_FIELD(dialogBodyText), SCRIPT_FIELD(optionsWindow), SCRIPT_FIELD(rulesPanel),
               SCRIPT_FIELD(rulesScrollbar), SCRIPT_FIELD(rulesContainer),
               SCRIPT_FIELD(warnedBadScale, SCRIPT_NONSERIALIZED), SCRIPT_METHOD(Start), SCRIPT_METHOD(OnEnable),
               SCRIPT_METHOD(OnDisable), SCRIPT_METHOD(OnRigScaleChanged), SCRIPT_METHOD(SetCursorActive),
               SCRIPT_METHOD(SetCursorXZ), SCRIPT_METHOD(PlaceTargetAtHit), SCRIPT_METHOD(PlaceTargetAt),
               SCRIPT_PROPERTY(MarkerPosition), SCRIPT_METHOD(PlaceInFrontOfViewer),
               SCRIPT_METHOD(PlaceOwnPanelInFrontOfViewer), SCRIPT_METHOD(OpenVrOptionsPanel),
               SCRIPT_METHOD(RecenterRig), SCRIPT_METHOD(RelayUnitListSize), SCRIPT_METHOD(RelayLeaveToMenu),
               SCRIPT_METHOD(RelayAskConcede), SCRIPT_METHOD(RelayExitBattle), SCRIPT_METHOD(RelayOpenRulesPanel),
               SCRIPT_METHOD(RelayCloseRulesPanel), SCRIPT_METHOD(RelayConfirmConcede),
               SCRIPT_METHOD(RelayDismissConcede), SCRIPT_METHOD(RelayOptionToggle), SCRIPT_METHOD(RelayMusicSlider));
