#include "Game/BattleUnits/AircraftRecords.h"

#include "scriptrt/Reflect.h"

SCRIPT_REFLECT(Game::AircraftObject, "Game", SCRIPT_FIELD(label), SCRIPT_FIELD(aircraftModel),
               SCRIPT_FIELD(pathPrefabs), SCRIPT_FIELD(planeCount), SCRIPT_FIELD(formationOffsets),
               SCRIPT_SERIALIZABLE);
SCRIPT_REFLECT(Game::AircraftData, "Game", SCRIPT_FIELD(bombDamage), SCRIPT_FIELD(approachOffset),
               SCRIPT_FIELD(attackRadius), SCRIPT_FIELD(dropInterval), SCRIPT_FIELD(dropCount),
               SCRIPT_FIELD(payloadKind), SCRIPT_FIELD(torpedoRange), SCRIPT_FIELD(torpedoMinDistance),
               SCRIPT_FIELD(torpedoSpeed), SCRIPT_FIELD(torpedoEvadeChance), SCRIPT_FIELD(cruiseAltitude),
               SCRIPT_FIELD(cameraHeight), SCRIPT_METHOD(DropsTorpedoes), SCRIPT_SERIALIZABLE);
