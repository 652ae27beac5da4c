#pragma once
// PowerUp: the behaviour of a power-up crate, as far as the battle manager needs it: which player
// collected it (-1 none), its kind, and the four hooks the manager calls while the power-up is
// chosen and used. The base hooks keep the last order they were handed; the power-ups themselves
// (air strikes and the others) derive from this class and do their work in them.
//
//     Ref<PowerUp> crate = crateObject->AddComponent<PowerUp>();
//     crate->kind = 2;
//     BattleManager::get_Instance()->CollectPowerUp(crate);
#include <cstdint>

#include "Game/BattleFlow/OrderPackage.h"
#include "Game/BattleUnits/BattleRecords.h"
#include "ScriptAPI/CodeBehaviour.h"

namespace Game
{
class PowerUp : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(PowerUp, QuellinEngine::CodeBehaviour);

public:
    int32_t collectedBy; // player index, -1 while lying in the scene
    int32_t kind;
    bool randomKind;        // the power-up picks its own kind (scattered pickups); carried ones are given theirs
    bool active;            // activated and not yet used up
    OrderPackage lastOrder; // the last order shown or carried out

    void ctor() { collectedBy = -1; }

    // The player chose the power-up from the list.
    virtual void Activate();
    // The order being composed changed (heading, target): show it.
    virtual void SetOrder(OrderPackage order);
    // The player confirmed the order.
    virtual void Execute(OrderPackage order);
    // An object was selected while the power-up is in use.
    virtual void OnSelection(ObjectSelectionPackage package);
};
} // namespace Game
