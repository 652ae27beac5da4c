#pragma once
// IBattleRelay: where the battle manager hands what its local player did in an online battle, so
// that the other device can replay it. The match's network side registers one
// (`BattleManager::S().relay`); the manager calls it only while the online turn is this device's
// (`BattleManager::IsLocalTurn`), so a replayed action, run without the turn, is never sent back.
// With none registered an online battle runs here alone.
//
//     BattleManager::S().relay = Ref<IBattleRelay>(matchManager);
//     ...  // the local player fires -> relay->SendShot(order)
//
// Indices are into the manager's lists (`units`, `crates`, the current player's power-ups), which
// both devices build in the same order.
#include <cstdint>

#include "Game/BattleFlow/OrderPackage.h"
#include "Game/BattleUnits/BattleRecords.h"
#include "scriptrt/Object.h"

namespace Game
{
class IBattleRelay : public scriptrt::Interface
{
    SCRIPT_INTERFACE(IBattleRelay);

public:
    // The turn hand-over: the whole state first, then the turn change, both before the turn
    // counters change here.
    virtual void SendBattleState() = 0;
    virtual void SendNextTurn() = 0;
    // The order as it is fired (aim point and shell offsets already drawn).
    virtual void SendShot(OrderPackage order) = 0;
    // A hit already applied here.
    virtual void SendDamage(DamagePackage package) = 0;
    virtual void SendSelectTurret(int32_t index) = 0;
    virtual void SendSelectSecondary(int32_t index) = 0;
    virtual void SendSelectPowerUp(int32_t index) = 0;
    virtual void SendPickUp(int32_t crateIndex) = 0;
    // The launcher commands 1, 2 and 3.
    virtual void SendSelectionAction(int32_t which) = 0;
};
} // namespace Game
