#pragma once
// IVrSceneActions: what the VR rig and the VR pointer input module ask of the scene's HUD and
// menu controllers (the battle HUD, its marker and panel controllers, the main scene, the fleet
// menu, the hand-item panels). Those controllers implement it and register one object per
// scene (`IVrSceneActions::S().actions`); with none registered the calls do nothing and the
// queries answer "not shown" / "not present" / null, so a VR scene without them only moves its
// rig and its beam.
//
//     IVrSceneActions::S().actions = Ref<IVrSceneActions>(hud);
//     if (IVrSceneActions::Get() != nullptr) IVrSceneActions::Get()->OpenMenu();
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Vector3.h"
#include "scriptrt/Object.h"

namespace Game
{
using scriptrt::Ref;

class IVrSceneActions : public scriptrt::Interface
{
    SCRIPT_INTERFACE(IVrSceneActions);

public:
    // ---- Battle HUD markers and panels ----
    // The target marker at `point`, never below the marker controller's minimum height.
    virtual void PlaceTargetMarker(bool keepHeight, QuellinEngine::Vector3 point) = 0;
    virtual void SetTeleportMarkerVisible(bool visible) = 0;
    // The teleport marker to (x, its height, z).
    virtual void MoveTeleportMarker(float x, float z) = 0;
    // The rig's local position to (x, unchanged y, z).
    virtual void MoveRigTo(float x, float z) = 0;
    virtual void OpenVrOptions() = 0;
    // Moves the HUD list's scrollbar (while its list panel is shown).
    virtual void ScrollList(float amount) = 0;
    // The battle HUD's heading panel is active (aiming then measures from the target marker).
    virtual bool HeadingPanelShown() = 0;
    // The marker controller's marker object is active (aiming then also places the target marker).
    virtual bool MarkerShown() = 0;
    // The battle HUD's list panel is shown.
    virtual bool ListPanelShown() = 0;
    // The battle's directional-command receiver (press-and-hold messages go to it); null with none.
    virtual Ref<QuellinEngine::GameObject> DirectionalReceiver() = 0;

    // ---- Main scene and fleet screens ----
    virtual void OpenMenu() = 0;
    virtual void ScrollFleetList(float distance) = 0;
    // The fleet slot whose object name is its slot number.
    virtual void SelectSlotObject(Ref<QuellinEngine::GameObject> slot) = 0;
    // The fleet menu controller's instance exists.
    virtual bool FleetMenuPresent() = 0;
    // The scene holds the fleet screen's component.
    virtual bool FleetScreenPresent() = 0;

    // ---- Hand items ----
    virtual void SetHandItemSide(Ref<QuellinEngine::GameObject> item, bool right) = 0;
    virtual void ToggleHandItem(Ref<QuellinEngine::GameObject> item) = 0;
    virtual void HideHandItem(Ref<QuellinEngine::GameObject> item) = 0;

    struct Statics
    {
        Ref<IVrSceneActions> actions;
    };
    static Statics& S()
    {
        static Statics s;
        return s;
    }
    // The registered actions; null when none are registered.
    static Ref<IVrSceneActions> Get() { return S().actions; }
};
} // namespace Game
