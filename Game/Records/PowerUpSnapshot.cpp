#include "Game/Records/PowerUpSnapshot.h"

#include "scriptrt/Reflect.h"

SCRIPT_REFLECT(Game::PowerUpSnapshot, "Game", SCRIPT_FIELD(kind), SCRIPT_FIELD(position), SCRIPT_FIELD(collectedBy),
               SCRIPT_SERIALIZABLE);
SCRIPT_REFLECT(Game::PlayerUnitIndexes, "Game", SCRIPT_FIELD(playerIndex), SCRIPT_FIELD(unitIndexes),
               SCRIPT_SERIALIZABLE);
