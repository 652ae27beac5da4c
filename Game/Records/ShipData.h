#pragma once
// ShipData: the data of one battle unit, a plain object with reference semantics (a fleet list, a
// battle unit and a menu entry hold the same object). Created empty by its parameterless
// constructor: every field zero, false or null. The ship factory fills it from the ship table.
//
//     Ref<ShipData> data = ShipData::New();
//     float left = data->GetHealthFraction();   // 0 for a unit without health
//
// The turret-mount arrays (weaponTypes, mountClasses, mountAngles, mountIconPositions) are
// parallel, one element per mount of the model; so are the aircraft-mount arrays. Records that
// only ride on its shape (the ship-name entries) derive from it.
#include <cstdint>

#include "Game/Records/ShipExtraData.h"
#include "ScriptAPI/Vector2.h"
#include "scriptrt/Array.h"
#include "scriptrt/Object.h"
#include "scriptrt/String.h"

namespace Game
{
class ShipData : public System::Object
{
    SCRIPT_CLASS(ShipData, System::Object);

public:
    static constexpr int32_t kBlank = 0;
    static constexpr int32_t kShip = 2;

    int32_t kind;          // 2 a ship of the ship table; 3, 4, 5 the special units; 0 blank
    int32_t addedBySideId; // the side that bought the unit during a battle, else 0
    int32_t unitId;        // slot or spawn index in the battle
    int32_t owner;         // index in the central state's players
    scriptrt::Ref<System::String> name;
    int32_t maxHealth;
    int32_t health;
    bool isVisible; // seen by the other side
    int32_t scoreValue;
    int32_t maxAircraftLaunches; // per turn
    float revealRadius;
    bool hasExtraData; // the details show the captain
    scriptrt::Ref<ShipExtraData> extra;
    int32_t linkId; // authored only
    scriptrt::Ref<scriptrt::Array<int32_t>> linkedObjectIds;
    scriptrt::Ref<System::String> routeObjectName;
    int32_t startSlot; // start position in an online match
    bool canDive;
    bool detectsDeep;
    scriptrt::Ref<scriptrt::Array<int32_t>> weaponTypes; // 0 an empty mount
    scriptrt::Ref<scriptrt::Array<int32_t>> mountClasses;
    scriptrt::Ref<scriptrt::Array<int32_t>> mountAngles; // 0 bow, 90 starboard, 180 stern, 270 port, 360 both
    scriptrt::Ref<scriptrt::Array<QuellinEngine::Vector2>> mountIconPositions;
    scriptrt::Ref<scriptrt::Array<QuellinEngine::Vector2>> aircraftIconPositions;
    scriptrt::Ref<scriptrt::Array<int32_t>> aircraftTypes;
    int32_t typeId;  // 1-based row of the ship table
    int32_t variant; // of a kind-4 unit; 1 the armed one
    int32_t initialMaxSpeed;
    int32_t maxSpeed;
    int32_t initialTurningArc;
    int32_t turningArc; // degrees
    bool refitted;
    bool prefersMarkedSlot;
    bool rangeGrid;
    int32_t targetClass; // which weapon kinds the computer opponent aims at the unit
    int32_t location;    // campaign: the territory id the ship is stationed at
    bool movedThisTurn;  // campaign: moved (or bought) during the current turn

    void ctor() {}

    // health / maxHealth; 0 when the unit has no maximum health (never a NaN).
    float GetHealthFraction();
};
} // namespace Game
