#include "Game/Records/AppBootstrap.h"

#include "scriptrt/Reflect.h"

SCRIPT_REFLECT(Game::AppBootstrap, "Game", SCRIPT_FIELD(captainPool), SCRIPT_FIELD(shipNames), SCRIPT_FIELD(levels));
