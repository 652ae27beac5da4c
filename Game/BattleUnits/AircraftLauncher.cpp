// The aircraft launcher declared beside the turrets (Turret.h).
#include "Game/BattleFlow/BattleManager.h"
#include "Game/BattleUnits/AirStrikeController.h"
#include "Game/BattleUnits/BattleUnit.h"
#include "Game/BattleUnits/ShipFactory.h"
#include "Game/BattleUnits/Turret.h"
#include "ScriptAPI/Debug.h"
#include "scriptrt/Reflect.h"

namespace Game
{
void AircraftLauncher::CancelLaunch()
{
    launchMode = kNoLaunch;
}

void AircraftLauncher::OnNewCycle(bool)
{
    if (launchMode == kPatrol)
        launchMode = kNoLaunch;
    reloadTurns = 0;
}

void AircraftLauncher::Fire(OrderPackage order)
{
    if (!IsIntact() || launchMode == kNoLaunch)
        return;
    Ref<BattleUnit> unit = Carrier()->GetComponent<BattleUnit>();
    if (unit != nullptr)
        unit->CountAircraftLaunch();
    Ref<AirStrikeController> strikes = AirStrikeController::Find();
    if (launchMode == kPatrol || strikes == nullptr)
    {
        // A patrol stays over its carrier: nothing flies now and the action is over.
        if (launchMode != kPatrol)
            QuellinEngine::Debug::LogError("Aircraft launch: the scene has no AirStrikeController"_s, get_gameObject());
        AirStrikeController::FinishStrike();
        return;
    }
    if (launchMode == kFlyover)
    {
        if (flyoverData == nullptr || flyoverData->kind != kFlyoverKind)
            flyoverData = ShipFactory::CreateAircraftData(kFlyoverKind);
        strikes->LaunchFlyover(get_gameObject(), flyoverData, order);
        return;
    }
    strikes->LaunchStrike(get_gameObject(), Aircraft(), order);
}
} // namespace Game

SCRIPT_REFLECT(Game::AircraftLauncher, "Game", SCRIPT_FIELD(launchMode), SCRIPT_FIELD(reloadTurns),
               SCRIPT_FIELD(flyoverData), SCRIPT_METHOD(get_condition), SCRIPT_METHOD(LauncherCommand1),
               SCRIPT_METHOD(LauncherCommand2), SCRIPT_METHOD(LauncherCommand3), SCRIPT_METHOD(CancelLaunch),
               SCRIPT_METHOD(Fire), SCRIPT_METHOD(TakeDamage), SCRIPT_METHOD(OnNewCycle));
