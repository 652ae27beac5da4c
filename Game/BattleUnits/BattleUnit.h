#pragma once
// BattleUnit: the behaviour on the root object of every unit in a battle, as far as the battle
// manager's turn flow needs it: the unit's data (owner, kind, name, health, captain), its play
// state, whether it still awaits its turn in this round, and its weapons and aircraft launchers by
// index. It joins the manager's round event while enabled, so a new round makes it await a turn
// again. Movement, firing, damage and sinking build on this class.
//
//     Ref<BattleUnit> unit = ship->AddComponent<BattleUnit>();
//     unit->data = ShipFactory::get_Instance()->CreateShipData(2, false, 1);
//     if (unit->IsOutOfPlay()) ...
#include <cstdint>

#include "Game/BattleUnits/Turret.h"
#include "Game/Records/ShipData.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/GameObject.h"
#include "scriptrt/Array.h"

namespace Game
{
class BattleUnit : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(BattleUnit, QuellinEngine::CodeBehaviour);

public:
    // Play states (`state`).
    static constexpr int32_t kNormal = 0;
    static constexpr int32_t kCommandLost = 1; // passes its turn
    static constexpr int32_t kOutOfAction = 2; // passes its turn
    static constexpr int32_t kDestroyed = 3;
    static constexpr int32_t kLeftBattle = 4;

    int32_t state;
    int32_t outOfActionTurns; // turns left before a unit in state 1 or 2 returns to state 0
    bool awaitingTurn;        // not yet had its turn in this round
    Ref<scriptrt::Array<Ref<Turret>>> weapons;
    Ref<scriptrt::Array<Ref<AircraftLauncher>>> aircraftLaunchers;
    Ref<ShipData> data;

    void Awake();
    void OnEnable();
    void OnDisable();

    bool IsOutOfPlay() const { return state == kDestroyed || state == kLeftBattle; }
    bool PassesTurn() const { return state == kCommandLost || state == kOutOfAction; }
    // The captain's level, which is also the unit's initiative; 0 without a captain.
    int32_t Initiative() const;

    int32_t WeaponCount() const;
    int32_t AircraftLauncherCount() const;
    // The game object of weapon `index` (launcher `index`), or null outside the array.
    virtual Ref<QuellinEngine::GameObject> SelectWeapon(int32_t index);
    virtual Ref<QuellinEngine::GameObject> SelectAircraft(int32_t index);

    // The round handler: the unit awaits a turn again.
    virtual void ResetTurn(bool newRound);
    // The manager passed over the unit's turn: one out-of-action turn has gone by; at none left
    // the unit is back in play.
    virtual void TurnTick();
};
} // namespace Game
