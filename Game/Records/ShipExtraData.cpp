#include "Game/Records/ShipExtraData.h"

#include "scriptrt/Reflect.h"

SCRIPT_REFLECT(Game::ShipExtraData, "Game", SCRIPT_FIELD(nation), SCRIPT_FIELD(name), SCRIPT_FIELD(cost),
               SCRIPT_FIELD(available), SCRIPT_FIELD(items), SCRIPT_SERIALIZABLE);
