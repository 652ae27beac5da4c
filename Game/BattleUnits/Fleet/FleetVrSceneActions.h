#pragma once
// FleetVrSceneActions: what the VR rig and the VR pointer ask of the menu scene, answered by its
// fleet menu: the grip's drag scrolls the fleet's slot row, a slot model the ray passes is
// selected in the builder, and the fleet screen counts as present while a builder is open. The
// fleet menu registers one at its VR wake-up and takes it back when it goes.
//
// The menu scene has no battle: the marker, panel and list calls do nothing and their queries
// answer "not shown"; the menu button has no main-scene menu to open here. Hand items go to their
// own `HandItemPanel`.
#include "Game/Cameras/Vr/IVrSceneActions.h"
#include "scriptrt/Object.h"

namespace Game
{
class FleetMenuController;

class FleetVrSceneActions : public System::Object, public IVrSceneActions
{
    SCRIPT_CLASS(FleetVrSceneActions, System::Object);

public:
    Ref<FleetMenuController> menu;

    static Ref<FleetVrSceneActions> Register(Ref<FleetMenuController> menu);
    // Only while they are still the registered ones.
    static void Unregister(Ref<FleetMenuController> menu);

    void PlaceTargetMarker(bool, QuellinEngine::Vector3) override {}
    void SetTeleportMarkerVisible(bool) override {}
    void MoveTeleportMarker(float, float) override {}
    void MoveRigTo(float, float) override {}
    void OpenVrOptions() override {}
    void ScrollList(float) override {}
    bool HeadingPanelShown() override { return false; }
    bool MarkerShown() override { return false; }
    bool ListPanelShown() override { return false; }
    Ref<QuellinEngine::GameObject> DirectionalReceiver() override { return nullptr; }
    void OpenMenu() override {}
    void ScrollFleetList(float distance) override;
    void SelectSlotObject(Ref<QuellinEngine::GameObject> slot) override;
    bool FleetMenuPresent() override;
    bool FleetScreenPresent() override;
    void SetHandItemSide(Ref<QuellinEngine::GameObject> item, bool right) override;
    void ToggleHandItem(Ref<QuellinEngine::GameObject> item) override;
    void HideHandItem(Ref<QuellinEngine::GameObject> item) override;
};
} // namespace Game
