#include "Game/BattleFlow/FleetGroupMarker.h"

#include "scriptrt/Reflect.h"

SCRIPT_REFLECT(Game::FleetGroupMarker, "Game", SCRIPT_FIELD(preferred), SCRIPT_FIELD(onlineSlots));
