#pragma once
// Turret and AircraftLauncher: the weapons a battle unit carries on its child objects, each a
// WeaponBase with the weapon record (WeaponData) the ship factory built for its mount. The battle
// manager reads a turret's record to aim a salvo (its `range`, its calibre class `sizeClass` and
// its `kind`) and a launcher's record to choose the launch controls (its `kind`). Aiming, firing
// and launching themselves build on these classes.
//
//     Ref<Turret> gun = turretObject->AddComponent<Turret>();
//     gun->data = ShipFactory::CreateWeaponData(2);
#include "Game/BattleUnits/WeaponBase.h"

namespace Game
{
class Turret : public WeaponBase
{
    SCRIPT_CLASS(Turret, WeaponBase);

public:
    bool outOfAmmunition; // every salvo of the weapon is spent until it has reloaded
};

class AircraftLauncher : public WeaponBase
{
    SCRIPT_CLASS(AircraftLauncher, WeaponBase);
};
} // namespace Game
