#pragma once
// HudVrSceneActions: what the VR rig and the VR pointer ask of a battle scene, answered by the
// battle HUD and its two VR companions. The HUD registers one at its VR wake-up (in place of any
// earlier scene's) and takes it back when it goes.
//
//     the pointer aims at the sea        -> PlaceTargetMarker: the marker controller's target
//     the pad shows the teleport marker  -> SetTeleportMarkerVisible / MoveTeleportMarker: its cursor
//     a teleport                         -> MoveRigTo: the panel controller moves the rig
//     the menu button                    -> OpenVrOptions: the marker controller's VR options
//     the left pad over the unit list    -> ScrollList: the HUD's list
//
// The heading panel is the HUD's compass (shown while a heading is being set: aiming then measures
// from the target marker); the marker is the marker controller's icon; the list panel the HUD's
// unit list. A battle has no main-scene menu and no fleet screen: those calls do nothing and
// their queries answer "not present". Hand items go to their own `HandItemPanel`.
#include "Game/Cameras/Vr/IVrSceneActions.h"
#include "scriptrt/Object.h"

namespace Game
{
class BattleHudController;

class HudVrSceneActions : public System::Object, public IVrSceneActions
{
    SCRIPT_CLASS(HudVrSceneActions, System::Object);

public:
    Ref<BattleHudController> hud;

    // Registers new actions for `hud`; Unregister takes them back only while they are still the
    // registered ones.
    static Ref<HudVrSceneActions> Register(Ref<BattleHudController> hud);
    static void Unregister(Ref<BattleHudController> hud);

    void PlaceTargetMarker(bool keepHeight, QuellinEngine::Vector3 point) override;
    void SetTeleportMarkerVisible(bool visible) override;
    void MoveTeleportMarker(float x, float z) override;
    void MoveRigTo(float x, float z) override;
    void OpenVrOptions() override;
    void ScrollList(float amount) override;
    bool HeadingPanelShown() override;
    bool MarkerShown() override;
    bool ListPanelShown() override;
    Ref<QuellinEngine::GameObject> DirectionalReceiver() override;
    void OpenMenu() override {}
    void ScrollFleetList(float) override {}
    void SelectSlotObject(Ref<QuellinEngine::GameObject>) override {}
    bool FleetMenuPresent() override { return false; }
    bool FleetScreenPresent() override { return false; }
    void SetHandItemSide(Ref<QuellinEngine::GameObject> item, bool right) override;
    void ToggleHandItem(Ref<QuellinEngine::GameObject> item) override;
    void HideHandItem(Ref<QuellinEngine::GameObject> item) override;
};
} // namespace Game
