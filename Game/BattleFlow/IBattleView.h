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
#include "ScriptAPI/Vector3.h"
#include "scriptrt/Array.h"
#include "scriptrt/Collections.h"
#include "scriptrt/String.h"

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
    virtual void ShowPowerUpPanel() {}
    virtual void ShowPowerUpList(Ref<System::Collections::Generic::List<Ref<QuellinEngine::CodeBehaviour>>> powerUps) {}
    virtual void SetPowerUpButton(bool shown) {}
    virtual void ShowPickUpNotice(int32_t powerUpKind) {}

    // ---- Sound ----
    // One of the game's named sound groups, at full volume and without a position.
    virtual void PlaySound(Ref<System::String> soundGroup) {}

    // ---- Camera ----
    virtual void SetCameraMode(int32_t mode) {}
    virtual void ShowFocusView() {}
    virtual void ShowOverview() {}
    virtual void MoveCameraTo(Vector3 position) {}
    // The camera rig's world position; false when this view has no camera rig.
    virtual bool TryGetCameraRigPosition(Vector3& position) { return false; }

    // ---- Turns ----
    // `playerNumber` is 1-based, `round` 1-based; `faction` gives the banner its colour.
    virtual void ShowTurnBanner(int32_t playerNumber, Ref<System::String> unitName, int32_t round, int32_t roundLimit,
                                int32_t faction)
    {
    }
    virtual void HideTurnBanner() {}
    virtual void ShowCommandPanel(bool shown) {}
    virtual void RefreshPlayerList() {}
    virtual void RefreshTurnDisplay() {}

    // ---- Battle end ----
    virtual void ShowGameOver(int32_t winnerSide, Ref<scriptrt::Array<int32_t>> scoresAtEnd) {}
    virtual void ShowLevelUp(int32_t oldLevel, int32_t newLevel) {}
    virtual void AdvanceLevelUp() {}
    virtual void ShowLoadingIndicator() {}
    // The game speed cannot change in an online battle.
    virtual void ShowSpeedLocked() {}

    // ---- What passes through the manager ----
    virtual void OrderIssued(OrderPackage order) {}
    virtual void DamageRelayed(DamagePackage package) {}
};
} // namespace Game
