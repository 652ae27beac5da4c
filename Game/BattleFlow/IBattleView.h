#pragma once
// IBattleView: what shows a battle to the player (the battle HUD, the camera rig, sounds, the
// loading indicator) as seen from the battle manager. The manager calls its views, in the order
// they were added, for every step of a turn or an order that the player should see or hear; with
// no view added the battle runs unseen. Every method has an empty default so that a view takes
// only the calls it cares about.
//
//     class TurnLog : public System::Object, public IBattleView { ... void ShowTurnBanner(...) override; };
//     BattleManager::get_Instance()->AddView(Ref<IBattleView>(TurnLog::New()));
//
// Texts shown to the player are the view's to compose (and localize) from the parts it is given.
#include <cstdint>

#include "Game/BattleFlow/OrderPackage.h"
#include "Game/BattleUnits/BattleRecords.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Vector2.h"
#include "ScriptAPI/Vector3.h"
#include "scriptrt/Array.h"
#include "scriptrt/Collections.h"
#include "scriptrt/String.h"
#include "scriptrt/SystemDelegates.h"

namespace Game
{
class IBattleView : public scriptrt::Interface
{
    SCRIPT_INTERFACE(IBattleView);

public:
    using GameObject = QuellinEngine::GameObject;
    using Vector3 = QuellinEngine::Vector3;

    // ---- Order controls ----
    virtual void ResetOrderControls() {}
    virtual void HideOrderControls() {}
    virtual void ShowShipControls() {}
    virtual void ShowTurretPanel(Ref<GameObject> turret) {}
    virtual void ShowLauncherPanel(Ref<GameObject> launcher) {}
    // The first launcher display (launcher command 1).
    virtual void ShowLauncherDisplay() {}
    // The panel of a kind-4 launcher (launcher command 2).
    virtual void ShowLauncherKind4Panel() {}
    // The launch controls in variant 0 or 1 (launcher command 2).
    virtual void ShowLauncherSelector(int32_t variant) {}
    // The third launcher display (launcher command 3).
    virtual void ShowLauncherControls(int32_t variant) {}
    virtual void ShowAllTurrets(bool on) {}
    virtual void ResetOverviewControl() {}
    virtual void SetPowerSlider(float value) {}
    virtual void SetPowerDisplay(float value) {}
    virtual void SetHeadingDisplay(float value) {}
    // The refusals of a confirmed order.
    virtual void ShowChooseTurretMessage() {}
    // Also draws the player's eye to the power control.
    virtual void ShowSetPowerMessage() {}

    // ---- Power-ups ----
    // The player chose the manager's `selectedPowerUp` from the list (on this device's turn).
    virtual void ShowPowerUpPanel() {}
    // The player's confirmed power-up was refused (`term`: why); the power-up is still held.
    virtual void ShowPowerUpRefused(int32_t powerUpKind, Ref<System::String> term) {}
    // The player put the chosen power-up back before using it.
    virtual void ShowPowerUpCancelled(int32_t powerUpKind) {}
    virtual void ShowPowerUpList(Ref<System::Collections::Generic::List<Ref<QuellinEngine::CodeBehaviour>>> powerUps) {}
    virtual void SetPowerUpButton(bool shown) {}
    virtual void ShowPickUpNotice(int32_t powerUpKind) {}

    // ---- Sound ----
    // One of the game's named sound groups, at full volume and without a position.
    virtual void PlaySound(Ref<System::String> soundGroup) {}
    // Fades every playing sound of the group out.
    virtual void FadeSound(Ref<System::String> soundGroup) {}

    // ---- Camera ----
    virtual void SetCameraMode(int32_t mode) {}
    virtual void ShowFocusView() {}
    virtual void ShowOverview() {}
    virtual void MoveCameraTo(Vector3 position) {}
    // A unit under way keeps the camera on it: its world position, each frame of its move. A
    // flight would start over every frame and never get going; this takes one look step instead.
    virtual void TrackUnit(Vector3 position) {}
    virtual void ShakeCamera(float strength) {}
    // The camera rig's world position; false when this view has no camera rig.
    virtual bool TryGetCameraRigPosition(Vector3& position) { return false; }

    // ---- Turns ----
    // The battle set-up has registered every unit: the list of units can be built.
    virtual void BuildUnitList() {}
    // `playerNumber` is 1-based, `round` 1-based; `faction` gives the banner its colour.
    virtual void ShowTurnBanner(int32_t playerNumber, Ref<System::String> unitName, int32_t round, int32_t roundLimit,
                                int32_t faction)
    {
    }
    virtual void HideTurnBanner() {}
    virtual void ShowCommandPanel(bool shown) {}
    virtual void RefreshPlayerList() {}
    virtual void RefreshTurnDisplay() {}
    // The battle set-up: the battle area's bounds (half extents on x and z) and the turn timer.
    virtual void ShowBattleArea(QuellinEngine::Vector2 halfExtents) {}
    virtual void SetTurnTimerVisible(bool shown) {}

    // ---- Battle end ----
    virtual void ShowGameOver(int32_t winnerSide, Ref<scriptrt::Array<int32_t>> scoresAtEnd) {}
    virtual void ShowLevelUp(int32_t oldLevel, int32_t newLevel) {}
    virtual void AdvanceLevelUp() {}
    virtual void ShowLoadingIndicator() {}
    // The game speed cannot change in an online battle.
    virtual void ShowSpeedLocked() {}

    // ---- Units ----
    // A short message to the player, by its term (a unit's refusals and hints).
    virtual void ShowUnitMessage(Ref<System::String> term) {}
    // The HUD's message window: shows `message` as it is (a scripted scene's text), or hides it.
    virtual void ShowMessage(Ref<System::String> message, bool show) {}
    // The selection changed (an unselected record clears it).
    virtual void ShowSelection(ObjectSelectionPackage selection) {}
    virtual void ShowOrderValues(float heading, float speed) {}
    // The marker under the selected unit, red for a computer unit, green otherwise.
    virtual void ShowSelectionMarker(Vector3 position, bool computerUnit) {}
    // Floated above `unit`: the damage of a hit, a term (destroyed, command lost), or a weapon's
    // hit or destruction.
    virtual void ShowDamageText(Ref<GameObject> unit, int32_t damage) {}
    virtual void ShowUnitText(Ref<GameObject> unit, Ref<System::String> term) {}
    virtual void ShowWeaponHitText(Ref<GameObject> unit, int32_t weaponKind, int32_t nameCode, bool destroyed) {}
    // A unit's health for its entry in the unit list, as a fraction of its maximum.
    virtual void SetUnitHealth(int32_t unitId, float fraction) {}
    virtual void RefreshUnitList() {}
    virtual void ShowCurrentScore(int32_t player, int32_t score) {}
    // The weapons panel of the selected unit, and its aircraft buttons (`enabled`: one may launch).
    virtual void ShowWeaponButtons(Ref<GameObject> unit) {}
    virtual void ShowAircraftButtons(Ref<GameObject> unit, bool enabled) {}
    // The labels of a selected unit's damageable parts: one per part, with its kind and health.
    virtual void ShowPartLabels(Ref<GameObject> unit) {}
    virtual void ShowPartLabel(Ref<GameObject> part, int32_t partKind, int32_t health, int32_t maxHealth) {}
    virtual void HidePartLabels() {}
    // The battle area (half extents on x and z around the origin); false when this view cannot tell.
    virtual bool TryGetBattleArea(QuellinEngine::Vector2& halfExtents) { return false; }
    // A ship neared the edge of the battle area (`warned`), or came back from it.
    virtual void ShowAreaWarning(Ref<GameObject> unit, bool warned) {}

    // ---- Online ----
    // The panel shown while the peer is not heard (`title` and `text` already localized), or hidden.
    virtual void ShowConnectionPanel(bool shown, Ref<System::String> title, Ref<System::String> text) {}
    // A short notice of the match (the peer surrendered, a room could not be joined).
    virtual void ShowNotice(Ref<System::String> text) {}

    // ---- What passes through the manager ----
    virtual void OrderIssued(OrderPackage order) {}
    virtual void DamageRelayed(DamagePackage package) {}

    // ---- Gunnery ----
    // The camera follows the shell the player aimed, and looks at it (world position) each frame
    // of its flight.
    virtual void FollowShell(Ref<GameObject> shell) {}
    virtual void LookAtShell(Vector3 position) {}
    // Where the aimed shell came down: the marker's world position, its radius and the distance
    // the shell was sent (world units).
    virtual void ShowImpactMarker(Vector3 position, float radius, float distance) {}
    // Whether the player may move the camera by hand (a salvo frees it).
    virtual void SetCameraInputLocked(bool locked) {}
    // After a salvo: moves the camera toward `position` (world) once `delay` seconds have passed
    // and invokes `done` when it is there. False when this view has no camera to move; `done` is
    // then never invoked.
    virtual bool MoveCameraAfterSalvo(Vector3 position, float delay, Ref<System::Action> done) { return false; }
};

// Calls `call` on every view of `views` in the order they were added. A view may add or remove
// views while it is called; those changes apply from the next call.
template<class F>
void ForEachView(const Ref<System::Collections::Generic::List<Ref<IBattleView>>>& views, F&& call)
{
    if (views == nullptr || views->get_Count() == 0)
        return;
    Ref<scriptrt::Array<Ref<IBattleView>>> snapshot = views->ToArray();
    for (const Ref<IBattleView>& view : *snapshot)
        if (view != nullptr)
            call(view);
}
} // namespace Game
