#include "Game/BattleFlow/UnitPlaceholder.h"

#include "scriptrt/Reflect.h"

SCRIPT_REFLECT(Game::UnitPlaceholder, "Game", SCRIPT_FIELD(kind), SCRIPT_FIELD(typeId), SCRIPT_FIELD(ownerIndex),
               SCRIPT_FIELD(useGivenData), SCRIPT_FIELD(data), SCRIPT_FIELD(enabled), SCRIPT_FIELD(preferredSlot));
