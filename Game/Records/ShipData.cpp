#include "Game/Records/ShipData.h"

#include "scriptrt/Reflect.h"

namespace Game
{
float ShipData::GetHealthFraction()
{
    if (maxHealth == 0)
        return 0.0f;
    return float(health) / float(maxHealth);
}
} // namespace Game

SCRIPT_REFLECT(Game::ShipData, "Game", SCRIPT_FIELD(kind), SCRIPT_FIELD(addedBySideId), SCRIPT_FIELD(unitId),
               SCRIPT_FIELD(owner), SCRIPT_FIELD(name), SCRIPT_FIELD(maxHealth), SCRIPT_FIELD(health),
               SCRIPT_FIELD(isVisible), SCRIPT_FIELD(scoreValue), SCRIPT_FIELD(maxAircraftLaunches),
               SCRIPT_FIELD(revealRadius), SCRIPT_FIELD(hasExtraData), SCRIPT_FIELD(extra), SCRIPT_FIELD(linkId),
               SCRIPT_FIELD(linkedObjectIds), SCRIPT_FIELD(routeObjectName), SCRIPT_FIELD(startSlot),
               SCRIPT_FIELD(canDive), SCRIPT_FIELD(detectsDeep), SCRIPT_FIELD(weaponTypes), SCRIPT_FIELD(mountClasses),
               SCRIPT_FIELD(mountAngles), SCRIPT_FIELD(mountIconPositions), SCRIPT_FIELD(aircraftIconPositions),
               SCRIPT_FIELD(aircraftTypes), SCRIPT_FIELD(typeId), SCRIPT_FIELD(variant), SCRIPT_FIELD(initialMaxSpeed),
               SCRIPT_FIELD(maxSpeed), SCRIPT_FIELD(initialTurningArc), SCRIPT_FIELD(turningArc),
               SCRIPT_FIELD(refitted), SCRIPT_FIELD(prefersMarkedSlot), SCRIPT_FIELD(rangeGrid),
               SCRIPT_FIELD(targetClass), SCRIPT_FIELD(location), SCRIPT_FIELD(movedThisTurn),
               SCRIPT_METHOD(GetHealthFraction), SCRIPT_SERIALIZABLE);
