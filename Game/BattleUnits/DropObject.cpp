#include "Game/BattleUnits/DropObject.h"

#include "scriptrt/Reflect.h"

SCRIPT_REFLECT(Game::DropObject, "Game");
