#pragma once
// WeaponData: the plain record of one weapon or damageable part of a unit, built by the ship
// factory from a weapon-table row (a weapon) or from the part kind (a part). TurretWeaponData is
// the record of a turret weapon; it adds nothing, so the turret code can tell its records apart.
//
//     Ref<WeaponData> gun = ShipFactory::CreateWeaponData(2);   // a TurretWeaponData
//     if (gun->condition == WeaponData::kDestroyed) ...
#include <cstdint>

#include "ScriptAPI/Vector2.h"
#include "scriptrt/Object.h"
#include "scriptrt/String.h"

namespace Game
{
using scriptrt::Ref;

class WeaponData : public System::Object
{
    SCRIPT_CLASS(WeaponData, System::Object);

public:
    static constexpr int32_t kIntact = 1;
    static constexpr int32_t kDestroyed = 2;

    int32_t nameCode;  // 0: the name comes from `kind`; a part kind for a part; 7 for an aircraft
    int32_t condition; // kIntact or kDestroyed
    int32_t health;
    int32_t maxHealth;
    int32_t destructionDamage;           // done to the carrying ship when destroyed; 0 none
    QuellinEngine::Vector2 slotPosition; // the icon on the ship schematic
    int32_t kind;                        // weapon kind (the weapon type)
    int32_t mountIndex;
    int32_t mountAngle; // 0 bow, 90 starboard, 180 stern, 270 port, 360 both beams
    int32_t shellKind;  // 2 runs at water level, 3 doubles damage
    int32_t damage;
    float range;
    int32_t barrels;
    bool autoFire;
    float blastRadius;
    float firingArc; // degrees
    int32_t shotsPerTurn;
    int32_t reloadTurns;
    float shellSpeed;  // 0: derived from the distance
    int32_t sizeClass; // compared with a mount's class in the fleet builder
    bool extraFlag1;
    bool extraFlag2;
    Ref<System::String> displayName;

    void ctor() {}
};

class TurretWeaponData : public WeaponData
{
    SCRIPT_CLASS(TurretWeaponData, WeaponData);

public:
    void ctor() {}
};
} // namespace Game
