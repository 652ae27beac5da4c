#include "Game/Records/ShipNameData.h"

#include "scriptrt/Reflect.h"

SCRIPT_REFLECT(Game::ShipNameData, "Game", SCRIPT_FIELD(nation), SCRIPT_FIELD(shipTypeId), SCRIPT_FIELD(shipName),
               SCRIPT_SERIALIZABLE);
