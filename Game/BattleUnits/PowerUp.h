#pragma once
// PowerUp: a power-up crate. It lies in the battle area until a ship of the acting player touches
// it (`collectedBy` then holds that player's index); the player later activates it from the list,
// picks a target (a unit or a point) and confirms, and the power-up does one of six things:
//
//     1 attack strike   AirStrikeController::LaunchStrike with aircraft kind 1
//     2 drop object     `dropPrefab` placed at the order's target point
//     3 sabotage        the selected unit is put out of action ("Disable")
//     4 radar           the selected unit shows its range grid ("EnableRangeGrid")
//     5 repair          the selected unit is repaired by the repair amount ("Repair")
//     6 flyover         AirStrikeController::LaunchFlyover with aircraft kind 2
//
// Whatever happens, the power-up is used up afterwards (also a kind outside 1-6, or a kind 3-5
// without a target, which logs a warning). The battle manager calls the four hooks:
//
//     crate->Activate();                 // chosen from the list: it becomes the special object
//     crate->OnSelection(package);       // a target was picked
//     crate->SetOrder(order);            // the heading shown
//     crate->Execute(order);             // confirmed: Use(order)
//
// Main thread only.
#include <cstdint>

#include "Game/BattleFlow/OrderPackage.h"
#include "Game/BattleUnits/BattleRecords.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/Collider.h"
#include "ScriptAPI/GameObject.h"

namespace Game
{
class AirStrikeController;

class PowerUp : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(PowerUp, QuellinEngine::CodeBehaviour);

public:
    static constexpr int32_t kNone = 0;
    static constexpr int32_t kAirStrike = 1;
    static constexpr int32_t kDropObject = 2;
    static constexpr int32_t kSabotage = 3;
    static constexpr int32_t kRadar = 4;
    static constexpr int32_t kRepair = 5;
    static constexpr int32_t kFlyover = 6;
    // The number of kind values (0-6) the random choice walks over.
    static constexpr int32_t kKindCount = 7;

    int32_t collectedBy; // player index, -1 while lying in the scene
    int32_t kind;
    bool randomKind;        // the power-up picks its own kind (scattered pickups); carried ones are given theirs
    bool active;            // activated and not yet used up
    OrderPackage lastOrder; // the last order shown or carried out
    Ref<QuellinEngine::GameObject> dropPrefab; // what kind 2 places
    Ref<AirStrikeController> airStrikes;       // the scene's strike launcher, found in Start

    // The messages kinds 3-5 send, their sound groups and the views' terms.
    static Ref<System::String> SabotageMessage();
    static Ref<System::String> RadarMessage();
    static Ref<System::String> RepairMessage();
    static Ref<System::String> SoundFor(int32_t kind);
    static Ref<System::String> InstructionTerm(int32_t kind);
    static Ref<System::String> UsedTerm(int32_t kind);
    // The kind a crate that picks its own gets: the kinds whose unlocks are held, at random.
    static int32_t ChooseRandomKind();

    void ctor() { collectedBy = -1; }
    void Start();
    // A ship touching the crate collects it for the acting player, once.
    void OnTriggerEnter(Ref<QuellinEngine::Collider> other);

    // The player chose the power-up from the list.
    virtual void Activate();
    // The order being composed changed (heading, target): show it.
    virtual void SetOrder(OrderPackage order);
    // The player confirmed the order.
    virtual void Execute(OrderPackage order);
    // An object was selected while the power-up is in use.
    virtual void OnSelection(ObjectSelectionPackage package);
    // Carries out the confirmed order and uses the power-up up.
    void Use(OrderPackage order);
    // Why the player's order for this power-up at `point` (the kinds that aim at a place) or at
    // the manager's selected object (the kinds that aim at a unit) cannot be carried out, as the
    // term the player is shown, or null: a place outside the battle area, a sabotage without an
    // enemy unit in play chosen, a radar or a repair without one of the player's own.
    Ref<System::String> RefusalFor(QuellinEngine::Vector3 point);
    static Ref<System::String> OutsideAreaTerm();
    static Ref<System::String> EnemyTargetTerm();
    static Ref<System::String> OwnTargetTerm();

private:
    // Counts the use (the player's own turn) or shows `notice` on the views.
    void Announce(Ref<System::String> notice);
    Ref<AirStrikeController> Strikes();
};
} // namespace Game
