#include "Game/Records/ShipData.h"

#include "scriptrt/Reflect.h"

SCRIPT_REFLECT(Game::ShipData, "Game", SCRIPT_SERIALIZABLE);
