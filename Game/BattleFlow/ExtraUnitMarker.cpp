#include "Game/BattleFlow/ExtraUnitMarker.h"

#include "scriptrt/Reflect.h"

SCRIPT_REFLECT(Game::ExtraUnitMarker, "Game", SCRIPT_FIELD(kind), SCRIPT_FIELD(ownerIndex), SCRIPT_FIELD(enabled),
               SCRIPT_FIELD(everyBattle));
