#pragma once
// Turret and AircraftLauncher: the weapon behaviours a battle unit carries on its child objects,
// each with the weapon record (WeaponData) the ship factory built for its mount. The battle
// manager reads a turret's record to aim a salvo (its `range`, its calibre class `sizeClass` and
// its `kind`) and a launcher's record to choose the launch controls (its `kind`). Aiming, firing
// and launching themselves are the units' own work and build on these classes.
//
//     Ref<Turret> gun = turretObject->AddComponent<Turret>();
//     gun->data = ShipFactory::CreateWeaponData(2);
#include "Game/BattleUnits/WeaponData.h"
#include "ScriptAPI/CodeBehaviour.h"

namespace Game
{
class Turret : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(Turret, QuellinEngine::CodeBehaviour);

public:
    Ref<WeaponData> data;
};

class AircraftLauncher : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(AircraftLauncher, QuellinEngine::CodeBehaviour);

public:
    Ref<WeaponData> data;
};
} // namespace Game
